// The credits splash frmSplashAutore.
#include "app/frmSplashAutore.h"

#include "core/ProgramVersion.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"
#include "ui/PanelSupport.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

frmSplashAutore::frmSplashAutore(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplashAutore"));
    setFixedSize(twips(6600), twips(3900));
    m_backdrop = splashBackdrop(size());
    // The splash opens over a skinned window whose style sheet colours every label of its children; a sheet of its
    // own wins over the inherited one, so the text stays light on the dark picture whatever the skin.
    setStyleSheet(QStringLiteral("QLabel { color: #ffffff; background: transparent; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twips(480), twips(420), twips(480), twips(360));
    layout->setSpacing(twips(90));

    auto addLine = [&](const QString& name, const QString& text, int points, bool bold) {
        auto* label = new QLabel(text, this);
        nameControl(label, name);
        QFont face = font();
        face.setPointSize(points);
        face.setBold(bold);
        label->setFont(face);
        layout->addWidget(label);
    };
    addLine(QStringLiteral("lbTitolo"), QStringLiteral("QO - TARN"), 26, true);
    addLine(QStringLiteral("lbSottotitolo"), QStringLiteral("Registro clinico dell'endometriosi"), 11, false);
    layout->addStretch(1);
    addLine(QStringLiteral("lbIndice"), QStringLiteral("Indice composito di Varenta (QO)"), 10, false);
    addLine(QStringLiteral("lbVersione"), QStringLiteral("Ver. Ed. : ") + programVersionText(), 9, false);
}

void frmSplashAutore::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

void ShowCreditsSplash() {
    frmSplashAutore splash(QApplication::activeWindow());
    CenterForm(&splash);
    splash.show();
    splash.repaint();
    uiPause(kCreditsSplashMs);
    splash.close();
}
