// The tracing record in the registry: selection, the register command's checks and texts, storing.
#include "assessment/TracingStore.h"

#include "core/MessagePanels.h"
#include "db/Database.h"
#include "db/DbDates.h"
#include "db/Transaction.h"
#include "registry/tables/ChartFiles.h"
#include "registry/tables/TracingTable.h"

#include <QDir>
#include <QSaveFile>

namespace {

// The chart file written whole or not at all; the reason when it could not be written.
std::optional<QString> writeChartFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return path + QStringLiteral(": ") + file.errorString();
    }
    return std::nullopt;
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
