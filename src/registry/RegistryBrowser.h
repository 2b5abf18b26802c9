// The registry browser without widgets: the patient list and the tracing list of the selected patient as paged
// models over the run's registry connection (PagedListModel.h), the surname search and the filter list, the stored
// charts of a tracing, and the deletion of a whole case. The tracing writes the browser offers (a new follow-up,
// the renumbering of follow-ups by date, the deletion of a tracing) are those of the tracing table
// (TracingTable.h); the surname key it searches is the patient table's (PatientTable.h).
//
// The surname search compares the folded form of the surname (composed and case-folded, so accented letters fold
// too) kept in Pazienti.CognomeRicerca, as a range of that indexed column: the fragment is a bound value
// and a prefix, never a pattern, so "%" and "_" match only themselves.
#pragma once

#include "base/Result.h"
#include "registry/PagedListModel.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/PictureTable.h"
#include "registry/tables/TracingTable.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class Database;

// The entries of the filter list, in the list's order.
enum class PatientFilter {
    None,
    Familiarita,
    Infertilita,
    Over40,
    RegisteredToday,
    RegisteredLastWeek,
    RegisteredLastMonth,
    WithoutFollowUp,
    WithFollowUp,
    CasoControllo,
};
inline constexpr int kPatientFilterCount = 10;

// The ten texts of the filter list on this day.
[[nodiscard]] QStringList patientFilterTexts(const QDate& today);

// The columns of the two grids.
[[nodiscard]] const QList<ListColumn>& patientGridColumns();
[[nodiscard]] const QList<ListColumn>& tracingGridColumns();

// The patient list: newest registration first, or the surname search, narrowed by a filter.
class PatientListModel final : public PagedListModel {
    Q_OBJECT
public:
    explicit PatientListModel(Database& db, QObject* parent = nullptr);

    // Runs the list for the fragment (empty: every case) and the filter; today is the day the date filters count
    // from. False on a failure (lastError).
    bool select(const QString& fragment, PatientFilter filter, const QDate& today);
    // The patient number of a row read; 0 when unknown.
    [[nodiscard]] qint64 patientNumber(int row) const;
    // "N. recs : " + the count, or "N. voci : 0".
    [[nodiscard]] QString countText() const;

protected:
    [[nodiscard]] QVariant displayValue(const QString& column, const QVariant& stored) const override;
};

// How a stored score is written for the eye. The system's form (two decimals and the decimal comma, rounded as the
// tracing panel rounds) belongs to the assessment layer above this one; the panel that shows the list gives it.
using ScoreTextFunction = std::function<QString(double)>;

// The tracings of one patient, by ascending date. The scores' shown values are texts in the form given (stored
// numbers until one is given), so that the grid, its listing and assistive technology read the same text; the
// stored numbers stay in the edit role and in value().
class TracingListModel final : public PagedListModel {
    Q_OBJECT
public:
    explicit TracingListModel(Database& db, QObject* parent = nullptr);

    bool select(qint64 patientNumber);
    [[nodiscard]] qint64 patientNumber() const { return m_patientNumber; }
    void setScoreText(ScoreTextFunction scoreText) { m_scoreText = std::move(scoreText); }

protected:
    [[nodiscard]] QVariant displayValue(const QString& column, const QVariant& stored) const override;

private:
    qint64 m_patientNumber = 0;
    ScoreTextFunction m_scoreText;
};

// The stored charts of a tracing: the bytes of the chart files (SVG or PNG), empty when none is stored.
struct TracingCharts {
    QByteArray grafoBase;
    QByteArray grafoVenn;
    QString tooltip; // trimmed ID + "-" + trimmed CodicePaziente
};
[[nodiscard]] Result<TracingCharts> loadTracingCharts(Database& db, qint64 tracingId);

// Deletes the case with this number: its tracings, its attached images and its chart, in one transaction of its own,
// then the files of its pictures and its chart files.
[[nodiscard]] Status deleteCase(Database& db, const RegistryFiles& files, qint64 patientNumber);
// How many cases the registry holds.
[[nodiscard]] Result<qint64> countCases(Database& db);
