// The maintenance panel's statistics.
#include "maintenance/MaintenanceStatistics.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "db/DbDates.h"

namespace {

// The first column of the first row as text; empty for a null (the latest date of a table without one).
Result<QString> firstValue(Database& registry, const QString& sql) {
    Statement query = registry.prepare(sql);
    if (!query.isValid()) {
        return Result<QString>::failure(registry.lastError());
    }
    if (query.step() != Statement::Step::Row) {
        return Result<QString>::failure(query.errorText());
    }
    return query.isNull(0) ? QString() : query.columnText(0).value_or(QString());
}

// A stored date or moment as the system shows it; any other text as it is.
QString dateText(const QString& stored) {
    if (const auto moment = parseDbDateTime(stored)) {
        return moment->time() == QTime(0, 0) ? shortDateText(*moment) : generalDateText(*moment);
    }
    return stored;
}

} // namespace

Result<RegistryStatistics> readRegistryStatistics(Database& registry) {
    RegistryStatistics statistics;
    const struct {
        const char* sql;
        QString* label;
        bool date;
    } labels[] = {
        {"SELECT Count(ID) FROM Pazienti", &statistics.numeroCasi, false},
        {"SELECT Max(DataREgistrazione) AS Espr FROM Pazienti", &statistics.ultimaDataCaso, true},
        {"SELECT Count(ID) FROM Tracciati", &statistics.numeroTracciati, false},
        {"SELECT Max(DataTracciato) AS Espr FROM Tracciati", &statistics.ultimaDataTracciato, true},
    };
    for (const auto& label : labels) {
        const Result<QString> value = firstValue(registry, QString::fromLatin1(label.sql));
        if (!value) {
            return Result<RegistryStatistics>::failure(value.error());
        }
        *label.label = label.date ? dateText(*value) : *value;
    }
    statistics.caseCount = statistics.numeroCasi.toLongLong();

    // In the order of the centre codes on both engines (the server's grouping keeps no order of its own).
    Statement centres = registry.prepare(QStringLiteral("SELECT Tracciati.CodiceCliente From Tracciati GROUP BY "
                                                        "Tracciati.CodiceCliente ORDER BY Tracciati.CodiceCliente"));
    if (!centres.isValid()) {
        return Result<RegistryStatistics>::failure(registry.lastError());
    }
    for (;;) {
        switch (centres.step()) {
        case Statement::Step::Row:
            if (!centres.isNull(0)) {
                statistics.centri << centres.columnText(0).value_or(QString());
            }
            continue;
        case Statement::Step::Done:
            return statistics;
        case Statement::Step::Error:
            return Result<RegistryStatistics>::failure(centres.errorText());
        }
    }
}
