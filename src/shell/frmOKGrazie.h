// The message panel: one text, one "O.K." button and the colour sign; shown modally by ShowOkPanel.
#pragma once

#include "shell/PanelSupport.h"

#include <QFont>

class ColourSign;
class QLabel;
class QPushButton;

class frmOKGrazie final : public QoPanel {
    Q_OBJECT
public:
    explicit frmOKGrazie(QWidget* parent = nullptr);

    // Sign by colour code, caption from the title when one is given, and the text to show.
    void prepare(int colourCode, const QString& message, const QString& title);

    // The label's font for a message of the given length, from the panel's base font.
    [[nodiscard]] static QFont messageFont(QFont base, qsizetype length);

    QLabel* lbMessaggio;
    QPushButton* btSiNo;
    ColourSign* aniRosso;
    ColourSign* aniVerde;

protected:
    void onActivate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeWithOk();

    QString m_message;
};
