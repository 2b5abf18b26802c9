// The yes/no panel: one question, "OK" and "NO", and the colour sign; shown modally by AskYesNo.
// The dialog's result is the answer: 1 (kAnswerOk) after OK or Enter, 0 (kAnswerNo) after NO, Esc or the close box.
#pragma once

#include "ui/MessagePanelBase.h"

class QPushButton;

class frmSINOpiccola final : public MessagePanelBase {
    Q_OBJECT
public:
    explicit frmSINOpiccola(QWidget* parent = nullptr);

    // Every way of closing leaves its answer in PanelAnswer: 1 for OK, 0 for anything else.
    void done(int result) override;

    QPushButton* btsiNoOk; // btsiNo(0)
    QPushButton* btsiNoNo; // btsiNo(1)

protected:
    void onActivate() override;
    void keyPressEvent(QKeyEvent* event) override;
};
