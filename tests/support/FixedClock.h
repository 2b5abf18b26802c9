// A clock that stands still at a set moment, and its installation as the process clock for a scope.
#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <memory>

class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime& moment) : m_moment(moment) {}
    [[nodiscard]] QDateTime now() const override { return m_moment; }
    void set(const QDateTime& moment) { m_moment = moment; }
    void advance(qint64 seconds) { m_moment = m_moment.addSecs(seconds); }

private:
    QDateTime m_moment;
};

// The moment test clocks show unless told otherwise: 07/03/2024 09:05:04.
[[nodiscard]] QDateTime testMoment();

// Installs a fixed clock for the life of the object and restores the previous clock after.
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const QDateTime& moment = testMoment());
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock&) = delete;
    ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;

    FixedClock& operator*() { return *m_clock; }
    FixedClock* operator->() { return m_clock; }

private:
    FixedClock* m_clock;
    std::unique_ptr<Clock> m_previous;
};
