// The patient chart's rules and model.
#include "registry/PatientChart.h"

#include "core/Clock.h"
#include "core/Utilities.h"

#include <QRandomGenerator>
#include <QUuid>

// Holds the rules of a patient's chart and the model that applies them while the chart is being
// filled. Every setter goes through assign(), which stores a value and emits changed() only if it
// differs. Setters of surname, name, age and birth date then run ConiaCodiceParlante(), which
// first brings the age in line with the birth date and then builds the speaking code from it.
// load() goes around the setters so that a stored code is kept. The patient numbers are made by
// free functions that do not touch the model.
int chartAge(const QDate& birthDate, const QDate& today) {
    return birthDate.isValid() ? today.year() - birthDate.year() : 0;
}

QString speakingCode(const QString& surname, const QString& name, int age) {
    // left() takes what there is when a text is shorter, so a one-letter name adds one letter, and
    // an empty surname and name with age 0 give "-0".
    const qsizetype nameLetters = name.size() > 2 ? 3 : 2;
    return (surname.left(2) + name.left(nameLetters)).toUpper() + u'-' + QString::number(age);
}

bool ControllaCampiObbligatori(const CaseChart& chart) {
    // Only emptiness is tested, so a text of blanks passes as filled.
    return !chart.cognome.isEmpty() && !chart.nome.isEmpty() && !chart.medicoIntervista.isEmpty() &&
           chart.etaPaziente > 0;
}

qint64 NuovoNumeroPaziente() {
    // These two keep their values between calls for as long as the program runs. Three calls
    // within one second hash the moment, the moment with "#1" and the moment with "#2"; a new
    // second starts again from the plain moment.
    static QString lastMoment;
    static int sameMoment = 0;
    const QString moment = generalDateText(now());
    if (moment != lastMoment) {
        lastMoment = moment;
        sameMoment = 0;
        return TimeStampCode(moment).toLongLong();
    }
    ++sameMoment;
    return TimeStampCode(moment + u'#' + QString::number(sameMoment)).toLongLong();
}

qint64 NuovoNumeroPazienteCasuale() {
    // A running count would be the same in two programs working in the same second; the system's
    // random source needs no seed and gives each its own draw.
    const quint32 draw = QRandomGenerator::system()->generate();
    return TimeStampCode(generalDateText(now()) + u'#' + QString::number(draw, 16)).toLongLong();
}

PatientChartModel::PatientChartModel(QObject* parent) : QObject(parent) {
    // A new chart starts with today as its interview date, the same value AZZERApannello()
    // restores.
    m_chart.dataPrimaIntervista = now().date();
}

// Stores before it emits, so a listener reading chart() sees the new value. Returning false for an
// equal value also ends the loop in which a view, updated by the signal, sets the same value
// again.
template <typename T>
bool PatientChartModel::assign(T& member, const T& value, ChartField field) {
    if (member == value) {
        return false;
    }
    member = value;
    emit changed(field);
    return true;
}

void PatientChartModel::setCognome(const QString& value) {
    // The surname is announced before the code is recomputed: a listener to Cognome still reads
    // the old code, and a separate signal follows for CodicePaziente if it changes.
    if (assign(m_chart.cognome, value, ChartField::Cognome)) {
        ConiaCodiceParlante();
    }
}

void PatientChartModel::setNome(const QString& value) {
    if (assign(m_chart.nome, value, ChartField::Nome)) {
        ConiaCodiceParlante();
    }
}

void PatientChartModel::setEtaPaziente(int value) {
    // An age set here holds only until ConiaCodiceParlante() derives it again from the birth date.
    // Setting 35 with no birth date emits a change to 35 and at once another back to 0.
    if (assign(m_chart.etaPaziente, value, ChartField::EtaPaziente)) {
        ConiaCodiceParlante();
    }
}

void PatientChartModel::setDataDiNascita(const QDate& value) {
    // Any invalid date is stored as the empty one, which gives an age of 0.
    if (assign(m_chart.dataDiNascita, value.isValid() ? value : QDate(), ChartField::DataDiNascita)) {
        ConiaCodiceParlante();
    }
}

void PatientChartModel::setMedicoIntervista(const QString& value) {
    assign(m_chart.medicoIntervista, value, ChartField::MedicoIntervista);
}

void PatientChartModel::setDataPrimaIntervista(const QDate& value) {
    assign(m_chart.dataPrimaIntervista, value.isValid() ? value : QDate(), ChartField::DataPrimaIntervista);
}

void PatientChartModel::setDataPrimaDiagnosiEndometriosi(const QDate& value) {
    assign(m_chart.dataPrimaDiagnosiEndometriosi, value.isValid() ? value : QDate(),
           ChartField::DataPrimaDiagnosiEndometriosi);
}

// The field chooses the member and is also what changed() reports. A field other than the four is
// ignored without a signal.
void PatientChartModel::setObstetric(ChartField field, int value) {
    switch (field) {
    case ChartField::P:
        assign(m_chart.p, value, field);
        break;
    case ChartField::G:
        assign(m_chart.g, value, field);
        break;
    case ChartField::A:
        assign(m_chart.a, value, field);
        break;
    case ChartField::E:
        assign(m_chart.e, value, field);
        break;
    default:
        break;
    }
}

void PatientChartModel::setFlag(ChartField field, bool value) {
    switch (field) {
    case ChartField::Familiarita:
        assign(m_chart.familiarita, value, field);
        break;
    case ChartField::Infertilita:
        assign(m_chart.infertilita, value, field);
        break;
    case ChartField::CasoControllo:
        assign(m_chart.casoControllo, value, field);
        break;
    default:
        break;
    }
}

void PatientChartModel::setAnnotazioni(const QString& value) {
    assign(m_chart.annotazioni, value, ChartField::Annotazioni);
}

void PatientChartModel::ConiaCodiceParlante() {
    // Setting the age runs this again; it then finds the age already right and only rewrites the code.
    if (assign(m_chart.etaPaziente, chartAge(m_chart.dataDiNascita, now().date()), ChartField::EtaPaziente)) {
        ConiaCodiceParlante();
        return;
    }
    assign(m_chart.codicePaziente, speakingCode(m_chart.cognome, m_chart.nome, m_chart.etaPaziente),
           ChartField::CodicePaziente);
}

void PatientChartModel::AZZERApannello() {
    // In the chart's order: each change of name, surname, age and birth date recomputes the code as it happens.
    setNome({});
    setCognome({});
    assign(m_chart.codicePaziente, QString(), ChartField::CodicePaziente);
    setAnnotazioni({});
    setEtaPaziente(0);
    // Goes through the setters so that each field that was not yet 0 announces its own change.
    for (const ChartField field : {ChartField::P, ChartField::G, ChartField::A, ChartField::E}) {
        setObstetric(field, 0);
    }
    setDataPrimaIntervista(now().date());
    setDataDiNascita({});
    for (const ChartField field : {ChartField::Familiarita, ChartField::Infertilita, ChartField::CasoControllo}) {
        setFlag(field, false);
    }
}

void PatientChartModel::blankApostrophesInNames() {
    // Using the setters keeps the speaking code in step: an apostrophe among the letters it takes
    // becomes a blank there too.
    setCognome(blankApostrophes(m_chart.cognome));
    setNome(blankApostrophes(m_chart.nome));
}

void PatientChartModel::load(const CaseChart& stored) {
    // The old chart is kept for comparison because the new one is put in place whole before the
    // first signal. A listener to any field therefore finds the complete new chart, never a
    // mixture of two patients.
    const CaseChart before = m_chart;
    m_chart = stored;
    // Only the age is derived again, and the code stays as stored: a chart saved with "ROMAR-35"
    // can show age 36 beside it until a change of name, age or birth date rebuilds the code.
    m_chart.etaPaziente = chartAge(stored.dataDiNascita, now().date());
    // Counts through the enumeration, so its values must stay consecutive with Annotazioni last; a
    // field placed after it would not be announced.
    for (int i = 0; i <= static_cast<int>(ChartField::Annotazioni); ++i) {
        const auto field = static_cast<ChartField>(i);
        if (!sameField(before, m_chart, field)) {
            emit changed(field);
        }
    }
}

// load() relies on this to decide which signals to emit, so a new chart field needs a case here.
bool sameField(const CaseChart& one, const CaseChart& other, ChartField field) {
    switch (field) {
    case ChartField::Cognome:
        return one.cognome == other.cognome;
    case ChartField::Nome:
        return one.nome == other.nome;
    case ChartField::CodicePaziente:
        return one.codicePaziente == other.codicePaziente;
    case ChartField::MedicoIntervista:
        return one.medicoIntervista == other.medicoIntervista;
    case ChartField::DataPrimaIntervista:
        return one.dataPrimaIntervista == other.dataPrimaIntervista;
    case ChartField::DataDiNascita:
        return one.dataDiNascita == other.dataDiNascita;
    case ChartField::DataPrimaDiagnosiEndometriosi:
        return one.dataPrimaDiagnosiEndometriosi == other.dataPrimaDiagnosiEndometriosi;
    case ChartField::EtaPaziente:
        return one.etaPaziente == other.etaPaziente;
    case ChartField::P:
        return one.p == other.p;
    case ChartField::G:
        return one.g == other.g;
    case ChartField::A:
        return one.a == other.a;
    case ChartField::E:
        return one.e == other.e;
    case ChartField::Familiarita:
        return one.familiarita == other.familiarita;
    case ChartField::Infertilita:
        return one.infertilita == other.infertilita;
    case ChartField::CasoControllo:
        return one.casoControllo == other.casoControllo;
    case ChartField::Annotazioni:
        return one.annotazioni == other.annotazioni;
    }
    // Reached by a field without a case, which then counts as unchanged.
    return true;
}
