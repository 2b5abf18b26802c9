// The about box opened from the maker credits of the main menu: program, version and purpose.
#pragma once

#include "ui/PanelSupport.h"

class QLabel;
class QPushButton;

class frmLogoCV final : public QoPanel {
    Q_OBJECT
public:
    explicit frmLogoCV(QWidget* parent = nullptr);

    QLabel* lbVersione;
    QPushButton* cmdOK;

protected:
    void paintEvent(QPaintEvent* event) override;
};
