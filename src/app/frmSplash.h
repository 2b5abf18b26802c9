// The splash shown while the settings load: title, version, the distributor's logo when there is one, and a strip
// with the progress bar and the monitor line that narrate the loading.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class frmSplash final : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Sets the monitor line and the progress bar (a negative progress leaves it) and repaints at once.
    void setMonitor(const QString& text, int progress = -1);
    // Loads a picture into ImageLogoCliente and shows it; false (and nothing shown) when it does not load.
    bool showDistributorLogo(const QString& path);

    QLabel* dxLabel1;
    QLabel* lbVersione;
    QLabel* ImageLogoCliente;
    QProgressBar* progress;
    QLabel* lbMonitor;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
};
