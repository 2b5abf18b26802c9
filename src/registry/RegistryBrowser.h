// The registry browser without widgets: the patient list and the tracing list of the selected patient as table
// models over the run's registry connection that read their rows page by page as a view shows them, the surname
// search and the filter list, and the writes of the browser (a new follow-up, the renumbering of follow-ups by date,
// the deletion of a tracing or of a whole case), each in one transaction.
//
// The surname search compares the folded form of the surname (composed and case-folded, so accented letters fold
// too) kept in Pazienti.CognomeRicerca, as a range of that indexed column: the fragment is a bound value
// and a prefix, never a pattern, so "%" and "_" match only themselves.
#pragma once

#include "core/Result.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class Database;

// The folded surname column, its index, and the step that fills it.
inline constexpr char kSurnameKeyColumn[] = "CognomeRicerca";
inline constexpr char kSurnameKeyIndex[] = "IX_Pazienti_CognomeRicerca";

// The folded form of a surname (or of a typed fragment) as the search compares it: trimmed, apostrophes as blanks
// (as registration stores them), composed and case-folded like homonymKey.
[[nodiscard]] QString surnameSearchKey(const QString& text);
// Gives a registry made before the folded surname column that column and its index, and fills the column of every
// case that lacks it (rows written by older versions or by other programs), in one transaction.
[[nodiscard]] Status ensureSurnameSearchKeys(Database& db);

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

// How a grid shows a column: plain; red bold (the key of the case); on yellow; centred bold on yellow (the
// follow-up ordinal); bold; centred with the level's sign and text (the view's).
enum class ColumnLook { Plain, Key, Highlight, Ordinal, Bold, Level };

// One column of a browser grid: the table column it shows, its caption, whether it is shown at start, its look, and
// whether it holds a score (the index or a group total), which is shown as the panels show scores.
struct BrowserColumn {
    QString column;
    QString caption;
    bool shown = false;
    ColumnLook look = ColumnLook::Plain;
    bool score = false;
};
[[nodiscard]] const QList<BrowserColumn>& patientGridColumns();
[[nodiscard]] const QList<BrowserColumn>& tracingGridColumns();

// A table model over one ordered query of the registry: it counts the rows at once and reads them a page at a time
// as the view asks (canFetchMore / fetchMore), holding only the pages read.
class LazyQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    LazyQueryModel(Database& db, const QList<BrowserColumn>& columns, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    // All the rows the query gives (also those not read yet).
    [[nodiscard]] int totalRows() const { return m_total; }
    // The ID (key column) of a row read; 0 for a row not read.
    [[nodiscard]] qint64 rowId(int row) const;
    // The stored value of a column (by its table name) in a row read; null when unknown.
    [[nodiscard]] QVariant value(int row, const QString& column) const;
    // The row read with this ID, reading further pages until it is found; nullopt when the query does not give it.
    [[nodiscard]] std::optional<int> findRow(qint64 id);
    // The groups of the rows by the shown value of a column (by its table name), in the order of the values, each
    // with its count of rows.
    [[nodiscard]] Result<QList<std::pair<QString, int>>> groupCounts(const QString& column);
    // The failure of the last count or read; empty after a success.
    [[nodiscard]] const QString& lastError() const { return m_error; }

protected:
    // Runs the query with this condition (may be empty), its bound values and its order, through the index when
    // one is named; false on a failure.
    bool reload(const QString& where, const QVariantList& values, const QString& order, const QString& index = {});
    // The text shown for a stored value of a column; the value itself by default.
    [[nodiscard]] virtual QVariant displayValue(const QString& column, const QVariant& stored) const;

private:
    bool readPage();

    Database& m_db;
    QList<BrowserColumn> m_columns;
    QString m_condition; // " WHERE ..." or empty
    QString m_selectSql; // SELECT ID, <columns> FROM <table> WHERE ... ORDER BY ... LIMIT ? OFFSET ?
    QVariantList m_values;
    QList<QVariantList> m_rows; // ID first, then the columns
    int m_total = 0;
    QString m_error;

protected:
    QString m_table;
};

// The patient list: newest registration first, or the surname search, narrowed by a filter.
class PatientListModel final : public LazyQueryModel {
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
class TracingListModel final : public LazyQueryModel {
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

// What a new follow-up of a case would be: the ordinal after the highest one and the code of the tracing holding it.
struct FollowUpPlan {
    int ordinal = 0;
    QString codicePaziente;
};
// nullopt when the case has no tracing.
[[nodiscard]] Result<std::optional<FollowUpPlan>> planFollowUp(Database& db, qint64 patientNumber);
// The age held by the speaking code: its last two characters as a number (ROMAR-35 gives 35, a code ending in -7
// gives -7); 0 when they are no number.
[[nodiscard]] int ageOfSpeakingCode(const QString& code);

struct NewFollowUp {
    qint64 tracingId = 0;
    int ordinal = 0;
};
// Stores the new follow-up tracing of the plan (patient number, ordinal, code, the code's age, now, a new row
// identifier; nothing else) in one transaction.
[[nodiscard]] Result<NewFollowUp> createFollowUp(Database& db, qint64 patientNumber, const FollowUpPlan& plan);

// Renumbers the follow-ups of the case 1, 2, 3, ... by ascending date (tracings without a date first, then by ID);
// each attached image keeps to its tracing (its OrdinaleTracciato follows), and so do its chart files in the chart
// folder charts (their names and the paths stored in the rows). One transaction: after a failure neither rows nor
// files have changed.
[[nodiscard]] Status renumberFollowUps(Database& db, const QString& charts, qint64 patientNumber);

enum class TracingDeletion { Deleted, LastTracing, NotFound };
// Deletes the tracing with this ID, the images attached to it and its chart files, then renumbers the case's
// follow-ups, all in one transaction. A case keeps at least one tracing: LastTracing deletes nothing.
[[nodiscard]] Result<TracingDeletion> deleteTracing(Database& db, const QString& charts, qint64 tracingId);
// The follow-up created for a tracing panel that closed without registering it: deleted as deleteTracing does while
// it is still undated (never registered) and not the case's only tracing; true when it was deleted.
[[nodiscard]] Result<bool> discardUnregisteredFollowUp(Database& db, const QString& charts, qint64 tracingId);

// Deletes the case with this number: its chart, its tracings and its attached images, in one transaction, then its
// chart files.
[[nodiscard]] Status deleteCase(Database& db, const QString& charts, qint64 patientNumber);
// How many cases the registry holds.
[[nodiscard]] Result<qint64> countCases(Database& db);
