// The fixed test clock.
#include "support/FixedClock.h"

// Stops the process clock at a chosen moment for one scope, holding the replaced clock to put back
// afterwards.
QDateTime testMoment() {
    return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4));
}

ScopedFixedClock::ScopedFixedClock(const QDateTime& moment) {
    auto clock = std::make_unique<FixedClock>(moment);
    m_clock = clock.get();
    m_previous = setAppClock(std::move(clock));
}

ScopedFixedClock::~ScopedFixedClock() {
    setAppClock(std::move(m_previous));
}
