// The patient chart without widgets: what a chart holds (one row of Pazienti as the physician fills it), the rules
// that derive its age and speaking code, the making of patient numbers and row identifiers, the check of the
// required fields, and the chart model the panel's controls are views of.
//
// The model recomputes the age and the speaking code at every change of surname, name, age or birth date, as the
// chart does; each setter emits changed() only when the value really changes.
#pragma once

#include "registry/tables/CaseChart.h"

#include <QDate>
#include <QObject>
#include <QString>

// The chart's age: 0 without a birth date, else the calendar year of today minus the birth year (no correction for
// a birthday still to come this year).
[[nodiscard]] int chartAge(const QDate& birthDate, const QDate& today);
// The speaking code: the first 2 characters of the surname and the first 3 of the name (2 when the name has no more
// than 2), upper case, then "-" and the age. Rossi, Maria, 35 give "ROMAR-35"; Rossi, Ai, 35 give "ROAI-35".
[[nodiscard]] QString speakingCode(const QString& surname, const QString& name, int age);
// True when surname, name and operator are not empty and the age is greater than 0.
[[nodiscard]] bool ControllaCampiObbligatori(const CaseChart& chart);

// A new patient number: TimeStampCode of the current date and time text ("dd/MM/yyyy HH:mm:ss"), as an integer.
// The numbers asked for within one second differ: the second one and those after it hash the same text followed by
// "#" and a running count, so a registration that must replace a number already in use gets another at once.
[[nodiscard]] qint64 NuovoNumeroPaziente();
// Another number of the same moment, for when NuovoNumeroPaziente's is taken by a program that registered cases in
// the same second: TimeStampCode of the moment followed by "#" and a number drawn from the system's random source.
[[nodiscard]] qint64 NuovoNumeroPazienteCasuale();

// The fields of the chart, for views that follow the model.
enum class ChartField {
    Cognome,
    Nome,
    CodicePaziente,
    MedicoIntervista,
    DataPrimaIntervista,
    DataDiNascita,
    DataPrimaDiagnosiEndometriosi,
    EtaPaziente,
    P,
    G,
    A,
    E,
    Familiarita,
    Infertilita,
    CasoControllo,
    Annotazioni,
};

// Whether the two charts hold the same value in the field.
[[nodiscard]] bool sameField(const CaseChart& one, const CaseChart& other, ChartField field);

class PatientChartModel final : public QObject {
    Q_OBJECT
public:
    explicit PatientChartModel(QObject* parent = nullptr);

    [[nodiscard]] const CaseChart& chart() const { return m_chart; }

    // A change of the surname, the name, the age or the birth date runs ConiaCodiceParlante.
    void setCognome(const QString& value);
    void setNome(const QString& value);
    void setEtaPaziente(int value);
    void setDataDiNascita(const QDate& value);
    void setMedicoIntervista(const QString& value);
    void setDataPrimaIntervista(const QDate& value);
    void setDataPrimaDiagnosiEndometriosi(const QDate& value);
    void setObstetric(ChartField field, int value); // P, G, A or E
    void setFlag(ChartField field, bool value);     // Familiarita, Infertilita or CasoControllo
    void setAnnotazioni(const QString& value);

    // Recomputes the age from the birth date and today (now()) and the speaking code from surname, name and age.
    void ConiaCodiceParlante();
    // Empties surname, name, code and annotations; age, P, G, A, E = 0; interview date = today; birth date empty;
    // the three flags cleared. The operator and the date of the first diagnosis stay.
    void AZZERApannello();
    // Every apostrophe of surname and name becomes a blank (the first step of a registration).
    void blankApostrophesInNames();
    // Takes a stored chart (CaricaControlliDaRecordSet): as the controls are filled one by one, the age is
    // recomputed from the stored birth date and today, while the stored code, copied last, is the one shown.
    void load(const CaseChart& stored);

signals:
    void changed(ChartField field);

private:
    template <typename T>
    bool assign(T& member, const T& value, ChartField field);

    CaseChart m_chart;
};
