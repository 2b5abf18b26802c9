// The injectable clock every reader of "now" asks, and the system's date and time texts.
#pragma once

#include <QDateTime>
#include <memory>

class Clock {
public:
    virtual ~Clock();
    [[nodiscard]] virtual QDateTime now() const = 0;
};

// Installs the clock and returns the one it replaces; nullptr restores the system clock.
std::unique_ptr<Clock> setAppClock(std::unique_ptr<Clock> clock);
[[nodiscard]] const Clock& appClock();
// appClock().now()
[[nodiscard]] QDateTime now();

// The system's short date (dd/MM/yyyy), long time (HH:mm:ss) and general date (dd/MM/yyyy HH:mm:ss).
[[nodiscard]] QString shortDateText(const QDateTime& moment);
[[nodiscard]] QString longTimeText(const QDateTime& moment);
[[nodiscard]] QString generalDateText(const QDateTime& moment);
