// The surgery findings of a tracing.
#include "clinical/SurgeryRecord.h"

#include "db/Database.h"
#include "db/Statement.h"

namespace {

// Classifies a stored kind of procedure, looks up a tracing row and its case, and supplies the
// surgery panel's fixed texts; it reads the database but writes nothing. Both lookups take the
// same path: prepare, bind, one step. An error at any stage becomes a failed Result, while finding
// no row is a successful answer.
const QString kCrLf = QStringLiteral("\r\n");
// Two line ends leave one empty line between paragraphs. This must stay below kCrLf, since both
// are initialised in order of definition.
const QString kBlank = kCrLf + kCrLf;

// Found after the first character, so that a text that starts with the fragment does not count.
bool holdsAfterFirst(const QString& text, QStringView fragment) {
    // A hit is at index 1 or later and a miss is -1, so an empty text is a miss. In "laparoscopia"
    // the fragment "roscopi" is at index 4.
    return text.indexOf(fragment, 1, Qt::CaseInsensitive) > 0;
}

} // namespace

SurgeryTypeChoice surgeryTypeChoice(const QVariant& stored) {
    // Tested before the conversion to text: a null would turn into an empty string, which ends in
    // LeaveAsIs instead of clearing the selection.
    if (stored.isNull()) {
        return SurgeryTypeChoice::NoSelection;
    }
    const QString text = stored.toString();
    // The order decides when a text names both: "laparoscopia, poi laparotomia" gives
    // Laparoscopia.
    if (holdsAfterFirst(text, u"roscopi")) {
        return SurgeryTypeChoice::Laparoscopia;
    }
    if (holdsAfterFirst(text, u"rotomi")) {
        return SurgeryTypeChoice::Laparotomia;
    }
    return SurgeryTypeChoice::LeaveAsIs;
}

const QStringList& surgeryColumns() {
    static const QStringList columns = {
        QStringLiteral("DataChirurgia"),
        QStringLiteral("AssenzaEndometriosi"),
        QStringLiteral("ConfermaAssenzaEndometriosi"),
        QStringLiteral("PresenzaEndometriosi"),
        QStringLiteral("EndometriosiPeritoneale"),
        QStringLiteral("ConfermaEndometriosiPeritoneale"),
        QStringLiteral("EndometriosiOvarica"),
        QStringLiteral("ConfermaEndometriosiOvarica"),
        QStringLiteral("EndometriosiProfonda"),
        QStringLiteral("ConfermaEndometriosiProfonda"),
        QStringLiteral("PresenzaDiAderenze"),
        QStringLiteral("NoteChirurgia"),
        QStringLiteral("DettagliIntervento"),
        QStringLiteral("TipoIntervento"),
    };
    return columns;
}

Result<std::optional<qint64>> tracingRowId(Database& db, const TracingKey& tracing) {
    Statement query =
        db.prepare(QStringLiteral("SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1 AND OrdinaleFollowup = ?2"));
    // A statement that could not be prepared is reported with the connection's error; from here on
    // the errors come from the statement itself.
    if (!query.isValid()) {
        return Result<std::optional<qint64>>::failure(db.lastError());
    }
    if (!query.bindInt(1, tracing.patientNumber) || !query.bindInt(2, tracing.ordinal)) {
        return Result<std::optional<qint64>>::failure(query.errorText());
    }
    switch (query.step()) {
    case Statement::Step::Row:
        return std::optional<qint64>(query.value(0).toLongLong());
    case Statement::Step::Done:
        return std::optional<qint64>();
    default:
        return Result<std::optional<qint64>>::failure(query.errorText());
    }
}

Result<bool> lacksFirstDiagnosis(Database& db, qint64 patientNumber) {
    Statement query =
        db.prepare(QStringLiteral("SELECT DataPrimaDiagnosiEndometriosi FROM Pazienti WHERE NumeroPaziente = ?1"));
    if (!query.isValid()) {
        return Result<bool>::failure(db.lastError());
    }
    if (!query.bindInt(1, patientNumber)) {
        return Result<bool>::failure(query.errorText());
    }
    switch (query.step()) {
    case Statement::Step::Row:
        return query.value(0).isNull();
    case Statement::Step::Done:
        // An unknown case gives the same false as a case with a date, so the caller cannot tell
        // them apart.
        return false;
    default:
        return Result<bool>::failure(query.errorText());
    }
}

QString surgeryDateMissingQuestion() {
    return QStringLiteral("Attenzione") + kBlank + QStringLiteral("Non è stata indicata la data dell'intervento") +
           kBlank + QStringLiteral("E' comunque possibile aggiornare i valori in un secondo tempo! ") + kBlank +
           QStringLiteral("Gradite comunque registrare i dati compilati nel pannello anche se incompleti?");
}

QString surgeryStoredNotice() {
    return QStringLiteral("Informazioni chirurgia associate al tracciato con successo");
}

QString firstDiagnosisQuestion() {
    // The wording asserts a surgery date, a histological confirmation and a missing first
    // diagnosis. None of this is checked here, so the caller must establish it first.
    return QStringLiteral("Attenzione") + kBlank +
           QStringLiteral("Avete indicato la data dell'intervento chirurgico e una conferma istologica!") + kBlank +
           QStringLiteral("La paziente non ha nella scheda anamnestica una data di prima diagnosi! ") + kBlank +
           QStringLiteral("Gradite registrare questa data come prima diagnosi?");
}

QString stagingWithoutDateText() {
    return QStringLiteral("Data dell'intervento non fornita !");
}
