// The splash frmSplash.
#include "app/frmSplash.h"

#include "core/ProgramVersion.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"
#include "ui/PanelSupport.h"
#include "ui/Skins.h"
#include "ui/WindowHelpers.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

// Shows a frameless window of fixed size over a picture that is made once, in the constructor, and
// drawn again at each paint event. The constructor places the labels and the bottom strip, then
// applies the skin and centres the finished window. Afterwards the caller narrates its work
// through setMonitor, which paints at once, and may reveal the logo label, hidden until
// showDistributorLogo has read a picture.
frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      dxLabel1(new QLabel(QStringLiteral("QO - TARN"), this)), lbVersione(new QLabel(this)),
      ImageLogoCliente(new QLabel(this)), progress(new QProgressBar(this)), lbMonitor(new QLabel(this)) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twips(9930), twips(6615));
    // Must follow setFixedSize: the picture is made for size(), and paintEvent draws it unscaled
    // from the corner.
    m_backdrop = splashBackdrop(size());
    // Light text on the dark picture, also when no skin is found.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    nameControl(dxLabel1, QStringLiteral("dxLabel1"));
    dxLabel1->setGeometry(twipsRect(600, 1500, 6600, 1300));
    QFont title = font();
    title.setPointSize(40);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    dxLabel1->setFont(title);

    nameControl(lbVersione, QStringLiteral("lbVersione"));
    lbVersione->setGeometry(twipsRect(630, 3000, 6000, 400));
    lbVersione->setText(QStringLiteral("Ver. Ed. : ") + programVersionText());

    nameControl(ImageLogoCliente, QStringLiteral("ImageLogoCliente"));
    ImageLogoCliente->setGeometry(twipsRect(630, 3700, 3000, 1100));
    ImageLogoCliente->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ImageLogoCliente->hide();

    // The strip at the bottom.
    auto* strip = new QWidget(this);
    nameControl(strip, QStringLiteral("picStrip"));
    strip->setGeometry(0, height() - twips(900), width(), twips(900));
    strip->setAttribute(Qt::WA_StyledBackground);

    // The line and the bar were created as children of the splash; moved into the strip, their
    // positions count from the strip's corner.
    lbMonitor->setParent(strip);
    nameControl(lbMonitor, QStringLiteral("lbMonitor"));
    lbMonitor->setGeometry(twips(300), twips(120), width() - twips(600), twips(330));
    lbMonitor->setTextFormat(Qt::PlainText);

    progress->setParent(strip);
    nameControl(progress, QStringLiteral("progress"));
    progress->setGeometry(twips(300), twips(510), width() - twips(600), twips(180));
    progress->setRange(0, 100);
    progress->setValue(33);
    progress->setTextVisible(false);

    static_cast<void>(ApplySkin(this));
    CenterForm(this);
}

void frmSplash::setMonitor(const QString& text, int value) {
    lbMonitor->setText(text);
    // Zero is a real position and empties the bar; QProgressBar ignores values above its range of
    // 100.
    if (value >= 0) {
        progress->setValue(value);
    }
    // update() would wait for the event loop, which may not run while the caller is busy loading.
    repaint();
}

bool frmSplash::showDistributorLogo(const QString& path) {
    QImageReader reader(path);
    // The content decides the format, so a picture with a wrong file extension still loads.
    reader.setDecideFormatFromContent(true);
    const QImage logo = reader.read();
    if (logo.isNull()) {
        return false;
    }
    ImageLogoCliente->setPixmap(
        QPixmap::fromImage(logo.scaled(ImageLogoCliente->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    ImageLogoCliente->show();
    return true;
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}
