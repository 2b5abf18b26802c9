// The yes/no panel: one question, "OK" and "NO", and the colour sign; shown modally by AskYesNo.
// The dialog's result is the answer: 1 (kAnswerOk) after OK or Enter, 0 (kAnswerNo) after NO, Esc or the close box.
#pragma once

#include "shell/PanelSupport.h"

#include <QFont>

class ColourSign;
class QLabel;
class QPushButton;

class frmSINOpiccola final : public QoPanel {
    Q_OBJECT
public:
    explicit frmSINOpiccola(QWidget* parent = nullptr);

    void prepare(int colourCode, const QString& message, const QString& title);

    [[nodiscard]] static QFont messageFont(QFont base, qsizetype length);

    // Every way of closing leaves its answer in PanelAnswer: 1 for OK, 0 for anything else.
    void done(int result) override;

    QLabel* lbMessaggio;
    QPushButton* btsiNoOk; // btsiNo(0)
    QPushButton* btsiNoNo; // btsiNo(1)
    ColourSign* aniRosso;
    ColourSign* aniVerde;

protected:
    void onActivate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_message;
};
