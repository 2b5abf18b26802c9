// The stored tracing row and the columns of Tracciati.
#include "assessment/TracingRow.h"

// Entries are keyed by the case-folded column name, so "ISECOFatto" and "isecofatto" are one
// column. The name is not checked against isTracciatiColumn here; a caller that needs a real
// column has to ask first.
void TracingRow::setValue(QStringView column, const QVariant& value) {
    const QString key = column.toString().toCaseFolded();
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        // Replaces the value and keeps the spelling the column was first stored with, which is the
        // one columns() returns.
        it->value = value;
    } else {
        m_values.insert(key, Entry{column.toString(), value});
    }
}

// A column that was not set gives an invalid QVariant, for which isNull() is true. To tell it from
// a column stored with a null value, ask contains().
QVariant TracingRow::value(QStringView column) const {
    const auto it = m_values.constFind(column.toString().toCaseFolded());
    return it != m_values.constEnd() ? it->value : QVariant();
}

// Also true for a column whose stored value is null, because setValue keeps an entry for it.
bool TracingRow::contains(QStringView column) const {
    return m_values.contains(column.toString().toCaseFolded());
}

// Returns the spellings first given to setValue, not the folded keys, in the order in which
// m_values iterates.
QStringList TracingRow::columns() const {
    QStringList names;
    names.reserve(m_values.size());
    for (const Entry& entry : m_values) {
        names.append(entry.column);
    }
    return names;
}

namespace {

// Spellings have to match the columns letter for letter, accents included, because the comparison
// forgives a difference of case and nothing else. The columns TracingSheet binds to its controls
// and labels, and LivelloQO, are listed here too; a column renamed here has to be renamed there as
// well.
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

} // namespace

// Compares without regard to case, as the folded keys of TracingRow do, so a name in another case
// is accepted by both: "etàpaziente" matches "EtàPaziente", while "EtaPaziente" does not. The scan
// is linear over the list and stops at the first match.
bool isTracciatiColumn(QStringView column) {
    for (const QStringView name : kTracciatiColumns) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
