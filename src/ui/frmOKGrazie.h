// The message panel: one text, one "O.K." button and the colour sign; shown modally by ShowOkPanel.
#pragma once

#include "ui/MessagePanelBase.h"

class QPushButton;

class frmOKGrazie final : public MessagePanelBase {
    Q_OBJECT
public:
    explicit frmOKGrazie(QWidget* parent = nullptr);

    QPushButton* btSiNo;

protected:
    void onActivate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeWithOk();
};
