// The statistics the maintenance panel shows on loading: five queries on the registry, run in order; the panel
// opens only when every one of them gives something to show.
#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

class Database;

struct RegistryStatistics {
    QString numeroCasi;          // lbNumeroCasi: "SELECT Count(ID) FROM Pazienti"
    QString ultimaDataCaso;      // lbUltimaDataCaso: the latest DataRegistrazione
    QString numeroTracciati;     // lbNumeroTracciati: "SELECT Count(ID) FROM Tracciati"
    QString ultimaDataTracciato; // lbUltimaDataTracciato: the latest DataTracciato
    QStringList centri;          // cmbCentro: the distinct CodiceCliente of the tracings, in the order returned
};

// Fails when a query fails or a latest date is null: an empty patient table, or patients without a dated tracing,
// leave nothing to show. Dates are shown as the system shows them (dd/MM/yyyy, with the time when there is one);
// tracings without a centre code add no entry to the list of centres.
[[nodiscard]] Result<RegistryStatistics> readRegistryStatistics(Database& registry);
