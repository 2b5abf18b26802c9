// The credits splash of the program's makers, shown for two seconds by ShowCreditsSplash.
#pragma once

#include <QWidget>

class QLabel;

class frmSplashAutore final : public QWidget {
    Q_OBJECT
public:
    explicit frmSplashAutore(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
};

inline constexpr int kCreditsSplashMs = 2000;

// Shows the credits splash for kCreditsSplashMs (through uiPause), then closes it.
void ShowCreditsSplash();
