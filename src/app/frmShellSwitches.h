// The switch help: the start switches of the program and what they do. Shown alone, then the program ends.
#pragma once

#include "ui/PanelSupport.h"

class QLabel;
class QPushButton;

class frmShellSwitches final : public QoPanel {
    Q_OBJECT
public:
    explicit frmShellSwitches(QWidget* parent = nullptr);

    // The switch table as plain text lines (the help printed on a terminal uses it too).
    [[nodiscard]] static QStringList switchLines();

    QLabel* lbTabella;
    QLabel* lbNota;
    QPushButton* Command1;
    QLabel* Picture1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
