// Synthetic registry rows.
#include "maintenance/SyntheticRegistry.h"

#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "db/DbDates.h"
#include "db/Transaction.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingTable.h"

#include <QDateTime>

// Fills a registry with generated cases and their tracings inside one transaction. It reads the
// highest case number already present, counts on from there, and writes each patient row before
// the tracings that carry its number. Apart from the fixed mark and the chart filler, values are
// computed from the case number and the tracing's ordinal, not drawn at random, so the same shape
// on the same starting registry gives the same rows. The first row that fails ends the run before
// the commit, with that row's error.
Status insertSyntheticCases(Database& registry, const SyntheticRegistry& shape) {
    Transaction transaction(registry);
    if (!transaction.isActive()) {
        return Status::failure(registry.lastError());
    }
    // On an empty table max() is NULL and coalesce turns it into 0, so numbering starts at 1; with
    // 41 as the highest number, the first new case is 42. An aggregate query always yields one
    // row, so anything else here is an error.
    Statement last = registry.prepare(QStringLiteral("SELECT coalesce(max(NumeroPaziente), 0) FROM Pazienti"));
    if (last.step() != Statement::Step::Row) {
        return Status::failure(registry.lastError());
    }
    const qint64 first = last.columnInt64(0).value_or(0) + 1;
    // Lets go of the finished query before the writers start on the same connection.
    last = Statement();

    PatientRowWriter patients(registry);
    TracingRowWriter tracings(registry);
    const QString mark = QString::fromLatin1(kSyntheticMark);
    const QString surname = CifraTesto(mark); // the text cipher is deterministic: one value for every row
    const QByteArray chart(shape.chartBytes, 'G');
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < shape.cases; ++i) {
        const qint64 number = first + i;
        // Case 42 becomes SINT-000042, aged 20 + 42 % 30 = 32, registered 42 hours after the
        // start, on 3 January 2020 at 02:00. Ages run from 20 to 49, and the birth date is counted
        // back from the registration date so that it agrees with the age.
        const QString code = QStringLiteral("SINT-%1").arg(number, 6, 10, QLatin1Char('0'));
        const int age = 20 + static_cast<int>(number % 30);
        const QDateTime registered = start.addSecs(number * 3600);
        const QString name = QStringLiteral("Caso %1").arg(number);
        const Result<qint64> patient =
            patients.insert({{QStringLiteral("NumeroPaziente"), number},
                             {QStringLiteral("CodicePaziente"), code},
                             {QStringLiteral("Cognome"), surname},
                             {QStringLiteral("CognomeInChiaro"), mark},
                             {QStringLiteral("Nome"), name},
                             {QStringLiteral("DataDiNascita"), dbDateText(registered.date().addYears(-age))},
                             {QStringLiteral("EtàPaziente"), age},
                             {QStringLiteral("DataRegistrazione"), dbDateTimeText(registered)},
                             {QStringLiteral("CodiceCliente"), mark}});
        if (!patient) {
            return patient.status();
        }
        for (int ordinal = 1; ordinal <= shape.tracingsPerCase; ++ordinal) {
            // Gives 0.00 to 99.99 in steps of 0.01: case 42, tracing 1 is (1554 + 11) % 10000 =
            // 1565, so 15.65 and level 0. Level 1 begins at exactly 30 and level 2 at 60.
            const double qo = static_cast<double>((number * 37 + ordinal * 11) % 10000) / 100.0;
            // With chartBytes 0 both chart columns get a null value, not a zero-length block of
            // bytes.
            const QVariant chartValue = chart.isEmpty() ? QVariant() : QVariant(chart);
            const Result<qint64> tracing = tracings.insert(
                {{QStringLiteral("NumeroPaziente"), number},
                 {QStringLiteral("OrdinaleFollowup"), ordinal},
                 {QStringLiteral("CodicePaziente"), code},
                 {QStringLiteral("EtàPaziente"), age},
                 {QStringLiteral("DataTracciato"), dbDateText(registered.date().addDays(90 * (ordinal - 1)))},
                 {QStringLiteral("CodiceCliente"), mark},
                 {QStringLiteral("QO"), qo},
                 {QStringLiteral("LivelloQO"), qo < 30 ? 0 : (qo < 60 ? 1 : 2)},
                 {QStringLiteral("IDM"), static_cast<int>(number % 11)},
                 {QStringLiteral("IDP"), static_cast<int>(ordinal % 11)},
                 {QStringLiteral("DRS"), static_cast<int>((number + ordinal) % 11)},
                 {QStringLiteral("GrafoBase"), chartValue},
                 {QStringLiteral("GrafoVenn"), chartValue}});
            if (!tracing) {
                return tracing.status();
            }
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(registry.lastError());
}
