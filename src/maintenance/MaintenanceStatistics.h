// The statistics the maintenance panel shows on loading: five queries on the registry, run in order. The panel
// opens whenever the registry holds a case, also before any tracing of it is dated.
#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

class Database;

struct RegistryStatistics {
    qint64 caseCount = 0;        // the cases of the registry
    QString numeroCasi;          // lbNumeroCasi: "SELECT Count(ID) FROM Pazienti"
    QString ultimaDataCaso;      // lbUltimaDataCaso: the latest DataRegistrazione; empty when none is known
    QString numeroTracciati;     // lbNumeroTracciati: "SELECT Count(ID) FROM Tracciati"
    QString ultimaDataTracciato; // lbUltimaDataTracciato: the latest DataTracciato; empty when none is dated
    QStringList centri;          // cmbCentro: the distinct CodiceCliente of the tracings, in the order returned
};

// Fails only when a query fails. A latest date the registry does not know yet (no dated tracing, cases without a
// registration date) is empty. Dates are shown as the system shows them (dd/MM/yyyy, with the time when there is
// one); tracings without a centre code add no entry to the list of centres.
[[nodiscard]] Result<RegistryStatistics> readRegistryStatistics(Database& registry);
