// Reading rows of Tracciati: a patient's tracings (PuntaADOControlloTracciato), as the tracing panel and its
// companions load them, and the texts that go with what was read.
#pragma once

#include "base/Result.h"
#include "registry/tables/TracingRow.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class Database;
class Statement;

// Every row a query of Tracciati gives (SELECT *), without the chart bytes; dates as QDate, moments as QDateTime.
[[nodiscard]] Result<QList<TracingRow>> readTracingRows(Statement& rows);

// The rows of Tracciati of the patient; only the one of the follow-up ordinal when it is above 0. In ascending
// DataTracciato order, rows without a date first. Dates arrive as QDate (DataTracciato, DataChirurgia, DataASRM)
// and QDateTime (DataUltimoAggiornamento); the chart bytes are left out. Fails with the database's error text.
[[nodiscard]] Result<QList<TracingRow>> PuntaADOControlloTracciato(Database& db, qint64 patientNumber, int ordinal);
// What the panel shows when the selection failed: "ACCESSO DATI AL TRACCIATO [<patient>] NON RIUSCITO", CR LF and
// the error text (colour code 255).
[[nodiscard]] QString tracingAccessFailedText(qint64 patientNumber, const QString& error);
// The notice of the registry browser's opening when the tracing asked for is not there.
inline constexpr QStringView kTracingNotFoundNotice = u"impossibile aprire tracciato!";

// One line of ListaFUP per tracing, in the rows' order: "<ordinal> - <dd/MM/yyyy>", or "<ordinal> - n.r." without
// a date.
[[nodiscard]] QStringList followUpLines(const QList<TracingRow>& rows);
// The tooltip of the patient box while one tracing is selected.
[[nodiscard]] QString patientNumberTip(const TracingRow& row);

// DataPrimaIntervista of the patient's row in Pazienti; empty when the patient has no row or no such date.
[[nodiscard]] Result<std::optional<QDate>> firstInterviewDate(Database& db, qint64 patientNumber);
