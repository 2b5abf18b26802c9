// The information panel frmInfoUser ("USER PROFILE INFORMATION"), opened from the user profile: fixed texts about
// the profile and how the program treats what the physician fills in.
#pragma once

#include "ui/PanelSupport.h"

class AppContext;
class QLabel;
class QPushButton;

class frmInfoUser final : public QoPanel {
    Q_OBJECT
public:
    explicit frmInfoUser(AppContext& context, QWidget* parent = nullptr);

    QPushButton* Command1; // "chiudi"
    QPushButton* Command2; // "stampa"
    QLabel* lbPrivacy;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& m_context;
};
