// What a patient chart holds: one row of Pazienti as the physician fills it, and the identifier its rows get (the
// chart's rules and model live with the chart services, registry/PatientChart.h).
#pragma once

#include <QDate>
#include <QString>

// The values of a chart, named after the columns of Pazienti they are stored in.
struct CaseChart {
    QString cognome;
    QString nome;
    QString codicePaziente;
    QString medicoIntervista;
    QDate dataPrimaIntervista;
    QDate dataDiNascita;                 // null when not given
    QDate dataPrimaDiagnosiEndometriosi; // null when unknown
    int etaPaziente = 0;
    int p = 0;
    int g = 0;
    int a = 0;
    int e = 0;
    bool familiarita = false;
    bool infertilita = false;
    bool casoControllo = false;
    QString annotazioni;

    friend bool operator==(const CaseChart&, const CaseChart&) = default;
};

// A new row identifier: the 32 upper-case hexadecimal digits of a fresh GUID (its 32-bit part, its two 16-bit parts
// and its 8 final bytes, zero-padded, no separators).
[[nodiscard]] QString NuovoCodiceGUID();
// Every apostrophe replaced by a blank (D'Angelo -> D Angelo), as surnames and names are registered.
[[nodiscard]] QString blankApostrophes(const QString& text);
