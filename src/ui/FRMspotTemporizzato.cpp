// The self-closing notice FRMspotTemporizzato.
#include "ui/FRMspotTemporizzato.h"

#include "ui/ControlNames.h"

#include <QCoreApplication>
#include <QLabel>

FRMspotTemporizzato::FRMspotTemporizzato(QWidget* parent)
    : QoPanel(QStringLiteral("FRMspotTemporizzato"), parent), lbMessaggioSpot(new QLabel(this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setSizeTwips(5700, 1350);
    setEscapeMode(EscapeMode::Close);

    nameControl(lbMessaggioSpot, QStringLiteral("lbMessaggioSpot"));
    lbMessaggioSpot->setGeometry(twipsRect(120, 120, 5460, 1110));
    lbMessaggioSpot->setTextFormat(Qt::PlainText);
    lbMessaggioSpot->setWordWrap(true);
    lbMessaggioSpot->setAlignment(Qt::AlignCenter);

    TimerSpot.setObjectName(QStringLiteral("TimerSpot"));
    TimerSpot.setSingleShot(true);
    connect(&TimerSpot, &QTimer::timeout, this, &FRMspotTemporizzato::onTimerSpot);
}

void FRMspotTemporizzato::start(const QString& text, int durationMs) {
    lbMessaggioSpot->setText(displayText(text));
    TimerSpot.setInterval(durationMs);
    TimerSpot.start();
}

void FRMspotTemporizzato::onTimerSpot() {
    TimerSpot.stop();
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    done(QDialog::Accepted);
}

void FRMspotTemporizzato::onActivate() {
    centreOnOwner(*this);
}
