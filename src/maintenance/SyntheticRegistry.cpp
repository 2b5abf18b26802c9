// Synthetic registry rows.
#include "maintenance/SyntheticRegistry.h"

#include "crypto/CipherProcedures.h"
#include "registry/db/Database.h"
#include "registry/db/DbDates.h"
#include "registry/db/Transaction.h"

#include <QDateTime>

Status insertSyntheticCases(Database& registry, const SyntheticRegistry& shape) {
    Transaction transaction(registry);
    if (!transaction.isActive()) {
        return Status::failure(registry.lastError());
    }
    Statement last = registry.prepare(QStringLiteral("SELECT coalesce(max(NumeroPaziente), 0) FROM Pazienti"));
    if (last.step() != Statement::Step::Row) {
        return Status::failure(registry.lastError());
    }
    const qint64 first = last.columnInt64(0).value_or(0) + 1;
    last = Statement();

    Statement patient = registry.prepare(QStringLiteral(
        "INSERT INTO Pazienti (NumeroPaziente, CodicePaziente, Cognome, CognomeInChiaro, Nome, DataDiNascita, "
        "EtàPaziente, DataRegistrazione, CodiceCliente) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?4)"));
    Statement tracing = registry.prepare(QStringLiteral(
        "INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, EtàPaziente, DataTracciato, "
        "CodiceCliente, QO, LivelloQO, IDM, IDP, DRS, GrafoBase, GrafoVenn) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)"));
    if (!patient.isValid() || !tracing.isValid()) {
        return Status::failure(registry.lastError());
    }
    const QString mark = QString::fromLatin1(kSyntheticMark);
    const QString surname = CifraTesto(mark); // the text cipher is deterministic: one value for every row
    const QByteArray chart(shape.chartBytes, 'G');
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < shape.cases; ++i) {
        const qint64 number = first + i;
        const QString code = QStringLiteral("SINT-%1").arg(number, 6, 10, QLatin1Char('0'));
        const int age = 20 + static_cast<int>(number % 30);
        const QDateTime registered = start.addSecs(number * 3600);
        const bool bound =
            patient.bindAll({number, code, surname, mark, QStringLiteral("Caso %1").arg(number),
                             dbDateText(registered.date().addYears(-age)), age, dbDateTimeText(registered)});
        if (!bound || !patient.run() || !patient.reset()) {
            return Status::failure(patient.errorText());
        }
        for (int ordinal = 1; ordinal <= shape.tracingsPerCase; ++ordinal) {
            const double qo = static_cast<double>((number * 37 + ordinal * 11) % 10000) / 100.0;
            const QVariant chartValue = chart.isEmpty() ? QVariant() : QVariant(chart);
            const bool tracingBound = tracing.bindAll(
                {number, ordinal, code, age, dbDateText(registered.date().addDays(90 * (ordinal - 1))), mark, qo,
                 qo < 30 ? 0 : (qo < 60 ? 1 : 2), static_cast<int>(number % 11), static_cast<int>(ordinal % 11),
                 static_cast<int>((number + ordinal) % 11), chartValue});
            if (!tracingBound || !tracing.run() || !tracing.reset()) {
                return Status::failure(tracing.errorText());
            }
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(registry.lastError());
}
