// The process-wide clock and the system's date and time texts.
#include "core/Clock.h"

namespace {

// Answers requests for the current time from one replaceable clock, kept in a static slot that
// starts with the system clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
};

std::unique_ptr<Clock>& clockSlot() {
    static std::unique_ptr<Clock> slot = std::make_unique<SystemClock>();
    return slot;
}

} // namespace

Clock::~Clock() = default;

std::unique_ptr<Clock> setAppClock(std::unique_ptr<Clock> clock) {
    if (!clock) {
        clock = std::make_unique<SystemClock>();
    }
    // After the swap the parameter holds the previous clock, now owned by the caller; a reference
    // taken from appClock() before this lasts only as long as that object.
    clockSlot().swap(clock);
    return clock;
}

const Clock& appClock() {
    return *clockSlot();
}

QDateTime now() {
    return appClock().now();
}

QString shortDateText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd/MM/yyyy"));
}

QString longTimeText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("HH:mm:ss"));
}

QString generalDateText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
