// The self-closing notice FRMspotTemporizzato.
#include "ui/FRMspotTemporizzato.h"

#include "ui/ControlNames.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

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
    // The events may run anything, a new notice that closes this one included; this notice itself is only ever
    // deleted from the event loop or by the call that showed it, never from in here.
    const QPointer<FRMspotTemporizzato> self(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (self != nullptr) {
        finish();
    }
}

void FRMspotTemporizzato::finish() {
    TimerSpot.stop();
    hide();
    done(QDialog::Accepted);
}

void FRMspotTemporizzato::onActivate() {
    centreOnOwner(*this);
}
