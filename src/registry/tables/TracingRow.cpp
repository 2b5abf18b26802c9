// The stored tracing row and the columns of Tracciati.
#include "registry/tables/TracingRow.h"

#include <array>

namespace {

// Column names are compared by their simple case folding, code unit by code unit.
constexpr qsizetype kShortName = 64;

// The caller provides room for column.size() characters. One code unit gives exactly one, so the
// length stays the same; "À" folds to "à", but an "a" followed by a combining accent does not
// match the single character "à".
void foldInto(QStringView column, QChar* out) {
    for (qsizetype i = 0; i < column.size(); ++i) {
        out[i] = column[i].toCaseFolded();
    }
}

// The string starts uninitialised, which is sound because foldInto writes every one of its
// characters.
QString foldedKey(QStringView column) {
    QString key(column.size(), Qt::Uninitialized);
    foldInto(column, key.data());
    return key;
}

} // namespace

// The key made here owns its characters, as it must, since the hash keeps it. An insertion may
// move the entries, so a pointer got from find() must not be held across a call.
void TracingRow::setValue(QStringView column, const QVariant& value) {
    const QString key = foldedKey(column);
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        it->value = value;
    } else {
        m_values.insert(key, Entry{column.toString(), value});
    }
}

// Gives a pointer into the hash, or null when the column is absent. value() and contains() use it
// at once and do not keep it.
const TracingRow::Entry* TracingRow::find(QStringView column) const {
    // Looked up once per column for every loaded tracing: short names are folded on the stack.
    if (column.size() > kShortName) {
        const auto it = m_values.constFind(foldedKey(column));
        return it != m_values.constEnd() ? &*it : nullptr;
    }
    // Holds names of up to 64 code units, the longest that pass the test above.
    std::array<QChar, kShortName> buffer;
    foldInto(column, buffer.data());
    // fromRawData does not copy: the key reads straight from the buffer, so it is good for this
    // lookup but must not be stored in the hash or outlive the function.
    const QString key = QString::fromRawData(buffer.data(), column.size());
    const auto it = m_values.constFind(key);
    return it != m_values.constEnd() ? &*it : nullptr;
}

// A null result means either a missing column or a stored null; contains() tells the two apart.
QVariant TracingRow::value(QStringView column) const {
    const Entry* entry = find(column);
    return entry ? entry->value : QVariant();
}

bool TracingRow::contains(QStringView column) const {
    return find(column) != nullptr;
}

// The names come from the entries, because the hash's keys are case-folded and have lost the
// spelling first given.
QStringList TracingRow::columns() const {
    QStringList names;
    names.reserve(m_values.size());
    for (const Entry& entry : m_values) {
        names.append(entry.column);
    }
    return names;
}

namespace {

// The order matters: scoreColumns() cuts its part out by position. A column added or removed
// before QO shifts kFirstScoreColumn, and one added or removed between QO and IS changes
// kScoreColumnCount; after IS the order has no effect on it. isTracciatiColumn() searches the
// whole list.
constexpr QStringView kTracciatiColumns[] = {
    // identity and administration
    u"ID",
    u"NumeroPaziente",
    u"OrdinaleFollowup",
    u"CodicePaziente",
    u"EtàPaziente",
    u"CasoControllo",
    u"CampoGUID",
    u"DataUltimoAggiornamento",
    u"DataTracciato",
    u"CodiceCliente",
    // index and totals
    u"QO",
    u"LivelloQO",
    u"DOLTOTALE",
    u"LDDTOTALE",
    u"SPATOTALE",
    u"GINTOTALE",
    u"ISTOTALE",
    // answers and raw group values
    u"IDM",
    u"IDP",
    u"DRS",
    u"RapportiSessuali",
    u"IDMIDPDRS",
    u"CDDPulsante",
    u"CDDTrafittivo",
    u"CDDCrampiforme",
    u"CDDBruciore",
    u"CDDPesantezza",
    u"CDDGonfiore",
    u"CDD",
    u"LDDAttivitàFisica",
    u"LDDAttivitàIntellettiva",
    u"LDDLimitazioneDelSonno",
    u"LDD",
    u"SPAAlterazioniAlvoSincronoCiclo",
    u"SPAAlterazioniAlvoStitichezzaDiarrea",
    u"SPAAlterazioniAlvoTenesmo",
    u"SPAAlterazioniAlvoStitichezza",
    u"SPAAlterazioniAlvoDiarrea",
    u"SPAAlterazioniAlvoEmatochezia",
    u"SPAAlterazioniUrinarieSincronoCiclo",
    u"SPAAlterazioniUrinarieStranguria",
    u"SPAAlterazioniUrinarieTenesmoVescicale",
    u"SPAAlterazioniUrinariePollacchiuria",
    u"SPAAlterazioniUrinarieDisuria",
    u"SPAMalDiTestaSincronoCiclo",
    u"SPAMalDiTesta",
    u"SPAMalDiTestaCefalea",
    u"SPAMalDiTestaEmicrania",
    u"SPAMalDiTestaGrappolo",
    u"SPA",
    u"VMUteroFisso",
    u"VMCistiOvarica",
    u"VMDouglasCompromesso",
    u"VMNoduloVaginale",
    u"VMDorabilitàPelvica",
    u"VM",
    u"ISCA125fatto",
    u"ISECOFatto",
    u"ISCA199Fatto",
    u"ISRMNFatto",
    u"ISTCFatto",
    u"ISCOLONSCOPIAFatto",
    u"ISCA125Risultato",
    u"ISECORisultato",
    u"ISCA199Risultato",
    u"ISRMNRisultato",
    u"ISTCRisultato",
    u"ISCOLONSCOPIARisultato",
    u"IS",
    u"VMIS",
    // charts
    u"fileGrafoBase",
    u"fileGrafoVenn",
    u"GrafoBase",
    u"GrafoVenn",
    // surgery
    u"DataChirurgia",
    u"AssenzaEndometriosi",
    u"PresenzaEndometriosi",
    u"EndometriosiPeritoneale",
    u"EndometriosiOvarica",
    u"EndometriosiProfonda",
    u"PresenzaDiAderenze",
    u"ConfermaAssenzaEndometriosi",
    u"ConfermaEndometriosiPeritoneale",
    u"ConfermaEndometriosiOvarica",
    u"ConfermaEndometriosiProfonda",
    u"NoteChirurgia",
    u"DettagliIntervento",
    u"TipoIntervento",
    // rASRM
    u"ASRM",
    u"DataASRM",
    u"ASRMstadiazione",
    u"ASRMcelle",
    u"ASRMendometriosi",
    // treatments
    u"TrattamentoChirugico",
    u"TipoTrattamentoChirurgico",
    u"NotePreChirurgia",
    u"TipoProgestinico",
    u"PeriodoProgestinico",
    u"PeriodoAnaloghi",
    u"PeriodoDIU",
    u"PeriodoAntidolorifici",
    u"PeriodoAnticoagulanti",
    u"PeriodoAntiaderenze",
    u"ListaTrattamentiEffettuati",
    u"ListaTrattamentiConsigliati",
    u"ListaDiagnostica",
};

// The score columns follow the ten identity columns and end with IS, before VMIS.
constexpr std::size_t kFirstScoreColumn = 10;
// The seven columns from QO to ISTOTALE and the 52 from IDM to IS make 59. Starting at index 10,
// they end at index 68, and VMIS at 69 stays out.
constexpr std::size_t kScoreColumnCount = 59;

} // namespace

// The span refers to the constant table, so it stays valid for the whole run. subspan does not
// check its range: the first index plus the count must not exceed the table's length.
std::span<const QStringView> scoreColumns() {
    return std::span<const QStringView>(kTracciatiColumns).subspan(kFirstScoreColumn, kScoreColumnCount);
}

// Answers from the list above, not from the schema of an open registry, so a column that exists
// only in a database is not recognised. The whole text must match apart from case: "qo" is
// accepted, while "QO " with a trailing space is not.
bool isTracciatiColumn(QStringView column) {
    for (const QStringView name : kTracciatiColumns) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
