// The error convention of new code: an operation that can fail returns a Status (nothing else to give back) or a
// Result<T> (a value on success), and a failure carries one line of text that says what failed and why, fit to be
// shown to the user or printed by the technician's tool. Nothing throws across a library's edge. The procedures
// whose shapes the system defines (true/false, 0/99, an empty result) keep them, as thin wrappers over these.
//
//     Status storeChart(Database& db, ...) {
//         if (!update.run()) {
//             return Status::failure(QStringLiteral("cannot store the chart: ") + update.errorText());
//         }
//         return Status::success();
//     }
//     Result<qint64> created = createTracing(db, ...);
//     if (!created) { ShowOkPanel(kColourRed, created.error()); return; }
//     use(*created);
#pragma once

#include <QString>
#include <optional>
#include <utility>

class [[nodiscard]] Status {
public:
    [[nodiscard]] static Status success() { return Status(true, {}); }
    [[nodiscard]] static Status failure(QString error) { return Status(false, std::move(error)); }

    [[nodiscard]] bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // Empty on success.
    [[nodiscard]] const QString& error() const { return m_error; }

private:
    Status(bool ok, QString error) : m_ok(ok), m_error(std::move(error)) {}

    bool m_ok;
    QString m_error;
};

template <typename T>
class [[nodiscard]] Result {
public:
    // A success holding the value.
    Result(T value) : m_value(std::move(value)) {}
    // A failed Status passes on as a failed result (a successful one must not: it holds no value).
    Result(const Status& failed) : m_error(failed.error()) {}
    [[nodiscard]] static Result failure(QString error) { return Result(Status::failure(std::move(error))); }

    [[nodiscard]] bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only on success.
    [[nodiscard]] const T& value() const& { return *m_value; }
    [[nodiscard]] T& value() & { return *m_value; }
    [[nodiscard]] T&& value() && { return std::move(*m_value); }
    [[nodiscard]] const T& operator*() const& { return *m_value; }
    [[nodiscard]] T& operator*() & { return *m_value; }
    [[nodiscard]] const T* operator->() const { return &*m_value; }
    [[nodiscard]] T* operator->() { return &*m_value; }
    [[nodiscard]] const QString& error() const { return m_error; }
    // The outcome without the value.
    [[nodiscard]] Status status() const { return ok() ? Status::success() : Status::failure(m_error); }

private:
    std::optional<T> m_value;
    QString m_error;
};
