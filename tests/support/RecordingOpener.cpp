// The recording panel opener.
#include "support/RecordingOpener.h"

#include "context/AppContext.h"

#include <QStringList>

// Takes the place of the context's panel opener and notes each request instead of showing a panel.
// Every open method builds an Opening and passes it to record, which stores it and then calls the
// test's onOpening, if set; methods with a result return a value the test can set. The earlier
// opener is remembered on construction and put back on destruction, so the context must outlive
// this object.
RecordingOpener::RecordingOpener(AppContext& context) : m_context(context), m_previous(&context.opener()) {
    m_context.setOpener(this);
}

RecordingOpener::~RecordingOpener() {
    // When the earlier opener was the shared noPanelOpener, the context is given null rather than
    // that object's address.
    m_context.setOpener(m_previous == &noPanelOpener() ? nullptr : m_previous);
}

void RecordingOpener::record(Opening opening) {
    // Stored before the callback runs, so onOpening already finds this opening in the list.
    m_openings.append(opening);
    if (onOpening) {
        onOpening(m_openings.last());
    }
}

int RecordingOpener::openTracing(QWidget& owner, TracingMode mode, const TracingKey& tracing) {
    record({QStringLiteral("tracing"), &owner, mode, {}, tracing, tracing.patientNumber, {}});
    // Read after record returns, so onOpening can still choose the result of this very call.
    return tracingResult;
}

void RecordingOpener::openPatientChart(QWidget& owner, ChartMode mode, qint64 patientNumber) {
    // The fields are filled by position: panel, owner, tracing mode, chart mode, tracing, patient
    // number, surname, then surgery date, title and whether a tracing was given. Empty braces keep
    // the place of a field that does not apply.
    record({QStringLiteral("chart"), &owner, {}, mode, {}, patientNumber, {}});
}

bool RecordingOpener::openFollowUpTrend(QWidget& owner, qint64 patientNumber, const QString& surname) {
    record({QStringLiteral("trend"), &owner, {}, {}, {}, patientNumber, surname});
    return trendShown;
}

void RecordingOpener::openRegistryBrowser(QWidget& owner) {
    // No patient is involved, so the number is recorded as 0.
    record({QStringLiteral("browser"), &owner, {}, {}, {}, 0, {}});
}

void RecordingOpener::openCaseHistory(QWidget& owner, qint64 patientNumber) {
    record({QStringLiteral("history"), &owner, {}, {}, {}, patientNumber, {}});
}

void RecordingOpener::openStatisticsExport(QWidget& owner) {
    record({QStringLiteral("export"), &owner, {}, {}, {}, 0, {}});
}

void RecordingOpener::openMaintenance(QWidget& owner) {
    record({QStringLiteral("maintenance"), &owner, {}, {}, {}, 0, {}});
}

void RecordingOpener::openSurgery(QWidget& owner, const TracingKey& tracing) {
    record({QStringLiteral("surgery"), &owner, {}, {}, tracing, tracing.patientNumber, {}});
}

void RecordingOpener::openStaging(QWidget& owner, const TracingKey& tracing, const QDate& surgeryDate) {
    record({QStringLiteral("staging"), &owner, {}, {}, tracing, tracing.patientNumber, {}, surgeryDate});
}

void RecordingOpener::openAttachedImages(QWidget& owner, const std::optional<TracingKey>& tracing,
                                         const QString& title) {
    // Without a tracing a default key is recorded; the last field, false then, tells that apart
    // from a key really passed.
    const TracingKey key = tracing.value_or(TracingKey{});
    record({QStringLiteral("images"), &owner, {}, {}, key, key.patientNumber, {}, {}, title, tracing.has_value()});
}

void RecordingOpener::openTreatments(QWidget& owner, const TracingKey& tracing) {
    record({QStringLiteral("treatments"), &owner, {}, {}, tracing, tracing.patientNumber, {}});
}

void RecordingOpener::openPainClassification(QWidget& owner, const std::optional<TracingKey>& tracing) {
    const TracingKey key = tracing.value_or(TracingKey{});
    record({QStringLiteral("pain"), &owner, {}, {}, key, key.patientNumber, {}, {}, {}, tracing.has_value()});
}

bool RecordingOpener::openUserProfile(QWidget& owner) {
    record({QStringLiteral("profile"), &owner, {}, {}, {}, 0, {}});
    return profileSaved;
}

void RecordingOpener::openSystemSettings(QWidget* owner) {
    // The owner arrives as a pointer here and is recorded as it is, null included.
    record({QStringLiteral("system settings"), owner, {}, {}, {}, 0, {}});
}

// Names come in the order of opening, and a panel opened twice appears twice.
QStringList RecordingOpener::panels() const {
    QStringList names;
    for (const Opening& opening : m_openings) {
        names << opening.panel;
    }
    return names;
}
