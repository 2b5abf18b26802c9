// The tracing record in the registry: selection, the register command's checks and texts, storing.
#include "assessment/TracingStore.h"

#include "core/MessagePanels.h"
#include "registry/ChartFiles.h"
#include "registry/TracingTable.h"
#include "registry/db/Database.h"
#include "registry/db/DbDates.h"
#include "registry/db/Transaction.h"

#include <QDir>
#include <QSaveFile>

namespace {

// Columns read as dates or moments; the chart bytes are never needed by the panel.
bool isDateColumn(QStringView column) {
    return column.compare(u"DataTracciato", Qt::CaseInsensitive) == 0 ||
           column.compare(u"DataChirurgia", Qt::CaseInsensitive) == 0 ||
           column.compare(u"DataASRM", Qt::CaseInsensitive) == 0;
}
bool isChartBytes(QStringView column) {
    return column.compare(u"GrafoBase", Qt::CaseInsensitive) == 0 ||
           column.compare(u"GrafoVenn", Qt::CaseInsensitive) == 0;
}

QVariant storedValue(const Statement& rows, int index, QStringView column) {
    const QVariant value = rows.value(index);
    if (value.isNull()) {
        return value;
    }
    if (isDateColumn(column)) {
        const std::optional<QDate> date = parseDbDate(value.toString());
        return date ? QVariant(*date) : QVariant();
    }
    if (column.compare(u"DataUltimoAggiornamento", Qt::CaseInsensitive) == 0) {
        const std::optional<QDateTime> moment = parseDbDateTime(value.toString());
        return moment ? QVariant(*moment) : QVariant();
    }
    return value;
}

QString trimmedNumber(const QVariant& value) {
    return value.toString().trimmed();
}

// The chart file written whole or not at all; the reason when it could not be written.
std::optional<QString> writeChartFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return path + QStringLiteral(": ") + file.errorString();
    }
    return std::nullopt;
}

// Every row a query of Tracciati gives (SELECT *), without the chart bytes.
Result<QList<TracingRow>> readTracingRows(Statement& rows) {
    QList<TracingRow> tracings;
    QStringList columns;
    for (;;) {
        const Statement::Step step = rows.step();
        if (step == Statement::Step::Done) {
            break;
        }
        if (step == Statement::Step::Error) {
            return Result<QList<TracingRow>>::failure(rows.errorText());
        }
        // Named once a row is there: before it, a server would be asked for the statement's description.
        if (columns.isEmpty()) {
            for (int i = 0; i < rows.columnCount(); ++i) {
                columns << rows.columnName(i);
            }
        }
        TracingRow row;
        for (int i = 0; i < columns.size(); ++i) {
            if (!isChartBytes(columns[i])) {
                row.setValue(columns[i], storedValue(rows, i, columns[i]));
            }
        }
        tracings.append(row);
    }
    return tracings;
}

// Whether the tracing row stored now differs from the one the panel loaded in what the register command writes or
// names its chart files by (a row that is gone differs): another workstation or program stored or renumbered it.
Result<bool> changedSinceLoaded(Database& db, qint64 rowId, const TracingRow& loaded) {
    Statement query = db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE ID = ?1"));
    if (!query.isValid() || !query.bindInt(1, rowId)) {
        return Result<bool>::failure(statementError(query, db));
    }
    const Result<QList<TracingRow>> rows = readTracingRows(query);
    if (!rows) {
        return rows.status();
    }
    if (rows->isEmpty()) {
        return true;
    }
    const TracingRow& now = rows->front();
    static const QStringList kNaming{QStringLiteral("NumeroPaziente"), QStringLiteral("OrdinaleFollowup"),
                                     QStringLiteral("fileGrafoBase"),  QStringLiteral("fileGrafoVenn"),
                                     QStringLiteral("DataTracciato"),  QStringLiteral("CodiceCliente")};
    for (const QString& column : kNaming) {
        if (now.value(column) != loaded.value(column)) {
            return true;
        }
    }
    for (const QStringView column : scoreColumns()) {
        if (now.value(column) != loaded.value(column)) {
            return true;
        }
    }
    return false;
}

} // namespace

Result<QList<TracingRow>> PuntaADOControlloTracciato(Database& db, qint64 patientNumber, int ordinal) {
    QString sql = QStringLiteral("SELECT * FROM Tracciati WHERE NumeroPaziente = ?1");
    if (ordinal > 0) {
        sql += QStringLiteral(" AND OrdinaleFollowup = ?2");
    }
    // Null dates sort first in ascending order.
    sql += QStringLiteral(" ORDER BY DataTracciato ASC, OrdinaleFollowup ASC");
    Statement rows = db.prepare(sql);
    if (!rows.isValid()) {
        return Result<QList<TracingRow>>::failure(db.lastError());
    }
    if (!rows.bindInt(1, patientNumber) || (ordinal > 0 && !rows.bindInt(2, ordinal))) {
        return Result<QList<TracingRow>>::failure(rows.errorText());
    }
    return readTracingRows(rows);
}

QString tracingAccessFailedText(qint64 patientNumber, const QString& error) {
    return QStringLiteral("ACCESSO DATI AL TRACCIATO [") + QString::number(patientNumber) +
           QStringLiteral("] NON RIUSCITO") + kLineBreak + error;
}

QStringList followUpLines(const QList<TracingRow>& rows) {
    QStringList lines;
    for (const TracingRow& row : rows) {
        const QString ordinal = trimmedNumber(row.value(u"OrdinaleFollowup"));
        const QVariant date = row.value(u"DataTracciato");
        if (date.isNull()) {
            lines << ordinal + QStringLiteral(" - n.r.");
        } else {
            lines << ordinal + QStringLiteral(" - ") + date.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        }
    }
    return lines;
}

QString patientNumberTip(const TracingRow& row) {
    return QStringLiteral("N.Paz. : ") + row.value(u"NumeroPaziente").toString();
}

Result<std::optional<QDate>> firstInterviewDate(Database& db, qint64 patientNumber) {
    Statement patient = db.prepare(
        QStringLiteral("SELECT DataPrimaIntervista FROM Pazienti WHERE NumeroPaziente = ?1 ORDER BY ID LIMIT 1"));
    if (!patient.isValid()) {
        return Result<std::optional<QDate>>::failure(db.lastError());
    }
    if (!patient.bindInt(1, patientNumber)) {
        return Result<std::optional<QDate>>::failure(patient.errorText());
    }
    switch (patient.step()) {
    case Statement::Step::Row:
        return patient.columnDate(0);
    case Statement::Step::Done:
        return std::optional<QDate>();
    case Statement::Step::Error:
        break;
    }
    return Result<std::optional<QDate>>::failure(patient.errorText());
}

std::optional<QDate> parseTracingDate(QStringView text) {
    const QDate date = QDate::fromString(text.trimmed().toString(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

RegistrationCheck checkRegistration(double shownIndex, const std::optional<QDate>& date, bool dateEditable,
                                    const std::optional<QDate>& firstInterview) {
    if (shownIndex < 1.0) {
        return RegistrationCheck::IndexNotComputed;
    }
    if (!date || !date->isValid()) {
        return RegistrationCheck::DateMissing;
    }
    if (dateEditable && firstInterview && firstInterview->isValid() && *date < *firstInterview) {
        return RegistrationCheck::DateBeforeFirstInterview;
    }
    return RegistrationCheck::Ok;
}

QString dateMissingText() {
    return QStringLiteral("Desolato, ma non è possibile registrare un tracciato senza compilare la data alla quale si "
                          "riferisce la corrente valutazione, grazie") +
           kBlankLine + kBlankLine + QStringLiteral("NOTA : la data di intervento è comuque facoltativa!");
}

QString dateBeforeFirstInterviewText() {
    return QStringLiteral("AVVISO AL MEDICO!") + kBlankLine +
           QStringLiteral("Ordinariamente non è plausibile registrare un tracciato con una data precedente a quella "
                          "di prima intervista!") +
           kBlankLine +
           QStringLiteral("Tuttavia è possibile che si intenda registrare dati di cartelle cliniche pregresse,") +
           kBlankLine + QStringLiteral("Intendete perciò confermare?");
}

QString registeredNotice() {
    return kLineBreak + QStringLiteral("Aggiornamento tracciato registrato con successo!");
}

QString graveStoreErrorText(int errorNumber, const QString& description, const QString& source) {
    return QStringLiteral("ERRORE GRAVE DURANTE LA PERSISTENZA DEL TRACCIATO QO NEL DATABASE") + kBlankLine +
           QStringLiteral("Si prega di prendere nota e informare gli autori del software, grazie") + kBlankLine +
           QStringLiteral("Num err : ") + QString::number(errorNumber) + kLineBreak + QStringLiteral("; Descriz. : ") +
           description + kLineBreak + QStringLiteral("Sorgente : ") + source;
}

QString radialChartFileName(const TracingRow& row) {
    return radialChartFileName(row.value(u"NumeroPaziente").toLongLong(), row.value(u"OrdinaleFollowup").toInt());
}

QString groupChartFileName(const TracingRow& row) {
    return groupChartFileName(row.value(u"NumeroPaziente").toLongLong(), row.value(u"OrdinaleFollowup").toInt());
}

Result<StoredTracing> AssegnaRecordSetDelTracciatoPuntato(Database& db, const QString& systemFolder,
                                                          const TracingRow& current,
                                                          const TracingRegistration& registration) {
    bool idOk = false;
    const qint64 rowId = current.value(u"ID").toLongLong(&idOk);
    if (!idOk || current.value(u"NumeroPaziente").isNull() || current.value(u"OrdinaleFollowup").isNull()) {
        return Result<StoredTracing>::failure(QStringLiteral("no tracing row is selected"));
    }

    // Stored only if nobody stored or renumbered the row since the panel loaded it, checked in the transaction of
    // the write under the case's lock (on a server another workstation may be writing it): the chart files are
    // written only then.
    StoredTracing outcome;
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<StoredTracing>::failure(db.lastError());
    }
    if (Status locked = db.lockKey(current.value(u"NumeroPaziente").toLongLong()); !locked) {
        return locked;
    }
    const Result<bool> changed = changedSinceLoaded(db, rowId, current);
    if (!changed) {
        return changed.status();
    }
    if (*changed) {
        outcome.changedElsewhere = true;
        return outcome;
    }

    // The chart files are copies of what the row stores: a file that cannot be written keeps its previous file and
    // path, the row takes the charts all the same, and the caller is told.
    const QString folder = chartFolder(systemFolder);
    QString radialPath;
    QString groupPath;
    if (!QDir().mkpath(folder)) {
        outcome.chartFilesError = folder + QStringLiteral(": the folder cannot be made");
    } else {
        QStringList failures;
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            const QString path = QDir(folder).filePath(name);
            if (const std::optional<QString> failed = writeChartFile(path, bytes)) {
                failures << *failed;
                return QString();
            }
            return path;
        };
        radialPath = write(radialChartFileName(current), registration.radialChart);
        groupPath = write(groupChartFileName(current), registration.groupChart);
        outcome.chartFilesError = failures.join(QStringLiteral("; "));
    }

    // The register command's columns, in its order, in one write of the row.
    ColumnValues columns;
    for (const QStringView column : scoreColumns()) {
        columns.append({column.toString(), registration.scores.value(column)});
    }
    if (!radialPath.isEmpty()) {
        columns.append({QStringLiteral("fileGrafoBase"), QDir::toNativeSeparators(radialPath)});
    }
    if (!groupPath.isEmpty()) {
        columns.append({QStringLiteral("fileGrafoVenn"), QDir::toNativeSeparators(groupPath)});
    }
    columns.append({QStringLiteral("DataTracciato"), registration.tracingDate});
    columns.append({QStringLiteral("CodiceCliente"), registration.installationCode});
    columns.append({QStringLiteral("GrafoVenn"), registration.groupChart});
    columns.append({QStringLiteral("GrafoBase"), registration.radialChart});
    if (Status stored = updateTracingColumns(db, rowId, columns); !stored) {
        return stored;
    }
    if (!transaction.commit()) {
        return Result<StoredTracing>::failure(db.lastError());
    }
    return outcome;
}
