// The about box frmLogoCV.
#include "app/frmLogoCV.h"

#include "core/ProgramVersion.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

// Lays out the about box in twips: the emblem on the left, painted directly on the panel, and the
// title, purpose and version in a column beside it. The OK button is the default, so Enter accepts
// the box, while Escape closes it through the panel's escape mode.
frmLogoCV::frmLogoCV(QWidget* parent)
    : QoPanel(QStringLiteral("frmLogoCV"), parent), lbVersione(new QLabel(this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QStringLiteral("QO-TARN"));
    setSizeTwips(6600, 3300);
    setEscapeMode(EscapeMode::Close);

    auto* title = new QLabel(QStringLiteral("QO - TARN"), this);
    nameControl(title, QStringLiteral("lbTitolo"));
    title->setGeometry(twipsRect(1800, 300, 4500, 600));
    QFont big = font();
    big.setPointSize(20);
    big.setBold(true);
    title->setFont(big);

    auto* purpose = new QLabel(QStringLiteral("Registro clinico per il follow-up dell'endometriosi con l'indice "
                                              "composito di Varenta (QO)."),
                               this);
    nameControl(purpose, QStringLiteral("lbDescrizione"));
    purpose->setGeometry(twipsRect(1800, 960, 4500, 900));
    purpose->setWordWrap(true);

    nameControl(lbVersione, QStringLiteral("lbVersione"));
    lbVersione->setGeometry(twipsRect(1800, 1920, 4500, 360));
    lbVersione->setText(QStringLiteral("Versione : ") + programVersionText());

    nameControl(cmdOK, QStringLiteral("cmdOK"));
    // Ends at 4980 + 1320 = 6300 twips, the right edge of the text column (1800 + 4500), leaving
    // 300 of the 6600 as margin.
    cmdOK->setGeometry(twipsRect(4980, 2640, 1320, 390));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmLogoCV::paintEvent(QPaintEvent* event) {
    // The panel paints first, so that the emblem lies on top of its background. The emblem ends at
    // 1560 twips, clear of the texts that begin at 1800.
    QoPanel::paintEvent(event);
    QPainter painter(this);
    paintEmblem(painter, QRectF(twips(300), twips(300), twips(1260), twips(1260)), QColor(0x1f, 0x5f, 0x8b), 0.3);
}
