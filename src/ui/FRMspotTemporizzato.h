// The self-closing notice: one line of text that goes away by itself after its duration (TimerSpot).
#pragma once

#include "ui/PanelSupport.h"

#include <QTimer>

class QLabel;

class FRMspotTemporizzato final : public QoPanel {
    Q_OBJECT
public:
    explicit FRMspotTemporizzato(QWidget* parent = nullptr);

    // Sets the text and starts the timer.
    void start(const QString& text, int durationMs);
    // The timer's action: hide, let pending window events run (repaints of what was behind), close.
    void onTimerSpot();
    // Closes the notice at once, running no events (a new notice replaces this one).
    void finish();

    QLabel* lbMessaggioSpot;
    QTimer TimerSpot;

protected:
    void onActivate() override;
};
