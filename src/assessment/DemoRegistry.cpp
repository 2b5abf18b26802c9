// The demonstration registry.
#include "assessment/DemoRegistry.h"

#include "assessment/TracingSheet.h"
#include "assessment/WeightLoader.h"
#include "core/Clock.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/CaseRegistration.h"
#include "registry/tables/TracingRow.h"
#include "registry/tables/TracingTable.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Surnames are made of two invented halves, so that no list of real people is used.
constexpr const char16_t* kSurnameStarts[] = {u"Bel", u"Cor", u"Dal", u"Fer", u"Gal",  u"Lom", u"Mar", u"Nar",
                                              u"Or",  u"Pel", u"Ros", u"Sal", u"Tor",  u"Val", u"Zan", u"Ber",
                                              u"Car", u"Mon", u"Pia", u"Ser", u"D'Al", u"Ère"};
constexpr const char16_t* kSurnameEnds[] = {u"landi", u"mucci", u"toni",  u"vetti", u"razzi", u"lotti", u"bardi",
                                            u"chini", u"rino",  u"sella", u"gatti", u"monti", u"perti", u"vieri",
                                            u"ciani", u"doni",  u"nesi",  u"zotti", u"lari",  u"fanti"};
constexpr const char16_t* kNames[] = {
    u"Anna",  u"Beatrice", u"Chiara", u"Daria", u"Elena", u"Federica", u"Giulia",  u"Ilaria", u"Laura",   u"Marta",
    u"Noemi", u"Ottavia",  u"Paola",  u"Rita",  u"Sara",  u"Teresa",   u"Valeria", u"Zoe",    u"Alessia", u"Bianca",
    u"Carla", u"Emma",     u"Greta",  u"Irene", u"Lucia", u"Nadia",    u"Silvia",  u"Viola",  u"Ada",     u"Ester"};
constexpr const char16_t* kOperators[] = {u"Dott.ssa Demo Prima", u"Dott. Demo Secondo", u"Dott.ssa Demo Terza"};

// The stored index of each level lies in these bands (indexLevel), so answers are drawn around a share of their
// maximum inside the band.
constexpr double kLevelShareLow[] = {0.02, 0.20, 0.42};
constexpr double kLevelShareHigh[] = {0.10, 0.26, 0.85};
// Limits the redraws for one tracing: the draws are random, so the wanted level may never come up
// and the search has to end.
constexpr int kAttemptsPerTracing = 200;

// Takes the length from the array type, so the list must be a real array and not a pointer;
// bounded excludes its upper limit, which keeps the index inside.
QString pick(QRandomGenerator& random, const auto& list) {
    return QString::fromUtf16(list[random.bounded(static_cast<int>(std::size(list)))]);
}

// Both ends are included: bounded leaves out its upper limit, hence the + 1, and low equal to high
// gives that value.
int between(QRandomGenerator& random, int low, int high) {
    return random.bounded(low, high + 1);
}

// Draws come from the generator shared by the whole fill, so adding, removing or moving one here
// changes the later cases made from the same seed.
CaseChart demoChart(QRandomGenerator& random, const QDate& today, const QDate& interview) {
    CaseChart chart;
    chart.cognome = pick(random, kSurnameStarts) + pick(random, kSurnameEnds);
    chart.nome = pick(random, kNames);
    chart.medicoIntervista = pick(random, kOperators);
    const int ageAtInterview = between(random, 16, 48);
    // Whole years plus at most 364 days leave the completed age at the interview as drawn: 30
    // years and 200 days before it still means 30.
    chart.dataDiNascita = interview.addYears(-ageAtInterview).addDays(-between(random, 0, 364));
    chart.etaPaziente = chartAge(chart.dataDiNascita, today);
    chart.dataPrimaIntervista = interview;
    // Two cases in three get a diagnosis date, up to about four years before the interview but not
    // before the twelfth birthday.
    if (random.bounded(3) != 0) {
        chart.dataPrimaDiagnosiEndometriosi = interview.addDays(-between(random, 0, 365 * 4));
        chart.dataPrimaDiagnosiEndometriosi =
            std::max(chart.dataPrimaDiagnosiEndometriosi, chart.dataDiNascita.addYears(12));
    }
    // Each draw is limited by what the earlier ones left, so p + a + e never exceeds g: with g 3,
    // p 1 and a 1 there is one left and e may be 0 or 1; with a 2 nothing is left and e is 0.
    chart.g = between(random, 0, 3);
    chart.p = between(random, 0, chart.g);
    chart.a = between(random, 0, chart.g - chart.p);
    chart.e = chart.g - chart.p - chart.a > 0 ? random.bounded(2) : 0;
    chart.familiarita = random.bounded(5) == 0;
    chart.infertilita = random.bounded(4) == 0;
    chart.casoControllo = random.bounded(10) == 0;
    chart.annotazioni = QString::fromUtf16(kDemoAnnotation);
    // Built last, because it needs the surname, the name and the age set above.
    chart.codicePaziente = speakingCode(chart.cognome, chart.nome, chart.etaPaziente);
    return chart;
}

// One draw of every answer around a share of its maximum.
void drawAnswers(TracingSheet& sheet, QRandomGenerator& random, double share) {
    // The optional sections below only switch checks on, so each draw has to start from a cleared
    // sheet or the answers of the previous attempt would remain.
    sheet.AzzeraInterfaccia();
    // Shares near the top push some probabilities past 1, such as 0.3 + 0.85; clamped to 1 they
    // always succeed, since generateDouble stays below 1.
    const auto chance = [&](double p) { return random.generateDouble() < std::clamp(p, 0.0, 1.0); };
    const auto scaled = [&](Control control) {
        // The factor runs from 0.6 to 1.4 so that the answers differ among themselves: a maximum
        // of 10 with share 0.5 and factor 1.2 gives 6. The clamp keeps the result within the
        // control's maximum.
        const double jitter = 0.6 + 0.8 * random.generateDouble();
        const int value = static_cast<int>(std::lround(controlMaximum(control) * std::clamp(share * jitter, 0.0, 1.0)));
        sheet.setValue(control, value);
    };
    for (const Control control :
         {Control::SliderIDM, Control::SliderIDP, Control::hs1, Control::hs2, Control::hs3, Control::hs4, Control::hs5,
          Control::hs6, Control::SliderFisico, Control::SliderIntellettivo, Control::SliderSonno, Control::hsvm1,
          Control::hsvm2, Control::hsvm3, Control::hsvm4, Control::hsvm5}) {
        scaled(control);
    }
    if (chance(0.3 + share)) {
        sheet.setChecked(Control::chkRapportiSessuali, true);
        scaled(Control::SliderDRS);
    }
    const std::pair<Control, std::vector<Control>> groups[] = {
        {Control::chkAA,
         {Control::barraAlvo1, Control::barraAlvo2, Control::barraAlvo3, Control::barraAlvo4, Control::barraAlvo5}},
        {Control::chkAU, {Control::HSUREA1, Control::HSUREA2, Control::HSUREA3, Control::HSUREA4}},
        {Control::chkMDT, {Control::HSMalditesta}},
    };
    // One decision covers a whole section: its check goes on and all its bars are drawn, or it
    // stays cleared. A share of 0.1 opens a section in 15% of the draws, and from two thirds
    // upwards it always opens.
    for (const auto& [check, bars] : groups) {
        if (chance(share * 1.5)) {
            sheet.setChecked(check, true);
            for (const Control bar : bars) {
                scaled(bar);
            }
        }
    }
    if (sheet.isChecked(Control::chkMDT)) {
        sheet.setChecked(headacheKind(random.bounded(kHeadacheKindCount)), true);
    }
    // A result is drawn only for a selected exam, so no exam gets a result without its selection.
    for (int exam = 0; exam < kExamCount; ++exam) {
        if (chance(0.2 + share)) {
            sheet.setChecked(examSelection(exam), true);
            sheet.setChecked(resultCheck(exam), chance(share * 1.4));
        }
    }
}

// Answers whose stored level is the target one (the last draw when none of the attempts gives it).
void answersForLevel(TracingSheet& sheet, QRandomGenerator& random, int level) {
    // The level indexes the share tables, so it must be 0, 1 or 2. For level 1 the share lies
    // between 0.20 and 0.26.
    for (int attempt = 0; attempt < kAttemptsPerTracing; ++attempt) {
        const double share =
            kLevelShareLow[level] + (kLevelShareHigh[level] - kLevelShareLow[level]) * random.generateDouble();
        drawAnswers(sheet, random, share);
        // The share only makes a level likely; the score under the sheet's weights decides. The
        // accepted answers stay in the sheet, where the caller reads them.
        if (sheet.storedLevel() == level) {
            return;
        }
    }
}

Result<IndicatorWeights> registryWeights(Database& db) {
    Statement query = db.prepare(QStringLiteral("SELECT Indicatore, Peso FROM PesiIndicatori ORDER BY ID"));
    if (!query.isValid()) {
        return Result<IndicatorWeights>::failure(db.lastError());
    }
    std::vector<WeightRow> rows;
    for (Statement::Step step = query.step(); step != Statement::Step::Done; step = query.step()) {
        if (step == Statement::Step::Error) {
            return Result<IndicatorWeights>::failure(query.errorText());
        }
        // A null indicator name becomes an empty text, while the weight is handed on as the raw
        // database value.
        rows.push_back({query.columnText(0).value_or(QString()), query.value(1)});
    }
    IndicatorWeights weights;
    static_cast<void>(CaricaPesiIndicatori(weights, rows)); // a registry without weights scores with the defaults
    return weights;
}

// Writes the tracing: the first one over the row the registration made, the others as new rows.
Status storeTracing(TracingRowWriter& tracings, const TracingRow& row, qint64 firstTracingId) {
    QStringList columns = row.columns();
    // Sorting makes the column order of the statement independent of the order in which the row
    // lists them.
    columns.sort();
    ColumnValues values;
    for (const QString& column : columns) {
        values.append({column, row.value(column)});
    }
    if (firstTracingId > 0) {
        return tracings.update(firstTracingId, values);
    }
    return tracings.insert(values).status();
}

} // namespace

// Reads the weights before the transaction starts, then reuses one sheet for all tracings. Any
// failure returns before the commit, and zero cases commit an empty report.
Result<DemoReport> fillDemoRegistry(Database& db, int cases, quint32 seed) {
    if (cases < 0) {
        return Result<DemoReport>::failure(QStringLiteral("the number of cases cannot be negative"));
    }
    const Result<IndicatorWeights> weights = registryWeights(db);
    if (!weights) {
        return weights.status();
    }
    TracingSheet sheet;
    sheet.setWeights(*weights);

    QRandomGenerator random(seed);
    // Read once, so that all tracings carry the same update time and today cannot change if the
    // fill runs past midnight.
    const QDateTime moment = now();
    const QDate today = moment.date();
    DemoReport report;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Result<DemoReport>::failure(db.lastError());
    }
    TracingRowWriter tracings(db);
    for (int i = 0; i < cases; ++i) {
        // The visits, every two to eight months, the last one no later than today.
        const int visits = between(random, 1, 6);
        // One gap fewer than visits, so a single visit has none. The gaps are drawn before the
        // case is registered because the first visit's date, which is also the interview date,
        // depends on their sum.
        std::vector<int> gaps(static_cast<std::size_t>(visits - 1));
        int span = 0;
        for (int& gap : gaps) {
            gap = between(random, 60, 240);
            span += gap;
        }
        // With gaps of 100 and 200 days and 50 days of slack, the visits fall 350, 250 and 50 days
        // ago.
        QDate visit = today.addDays(-span - between(random, 0, 900));
        const Result<RegisteredCase> registered = insertCase(db, demoChart(random, today, visit));
        if (!registered) {
            return registered.status();
        }
        // The first tracing of the cases cycles through the three levels; the follow-ups drift, mostly downwards.
        int level = i % 3;
        for (int ordinal = 1; ordinal <= visits; ++ordinal) {
            if (ordinal > 1) {
                visit = visit.addDays(gaps[static_cast<std::size_t>(ordinal - 2)]);
                // Half of the follow-ups keep the level, a third go down by one and a sixth go up
                // by one; the clamp holds a step beyond 0 or 2 at the border.
                level = std::clamp(level + (random.bounded(3) == 0 ? 1 : -1) * random.bounded(2), 0, 2);
            }
            answersForLevel(sheet, random, level);
            TracingRow row;
            sheet.storeScoresInto(row);
            row.setValue(u"NumeroPaziente", registered->numeroPaziente);
            row.setValue(u"OrdinaleFollowup", ordinal);
            row.setValue(u"DataTracciato", visit);
            row.setValue(u"CodicePaziente", registered->chart.codicePaziente);
            row.setValue(u"EtàPaziente", registered->chart.etaPaziente);
            row.setValue(u"CasoControllo", registered->chart.casoControllo);
            // The first tracing keeps the GUID that registration gave its row, as that row is
            // updated below; each follow-up is a new row and needs its own.
            row.setValue(u"CampoGUID", ordinal == 1 ? registered->tracingGUID : NuovoCodiceGUID());
            row.setValue(u"DataUltimoAggiornamento", moment);
            if (Status stored = storeTracing(tracings, row, ordinal == 1 ? registered->tracingId : 0); !stored) {
                return stored;
            }
            ++report.tracings;
            // Counts the level actually stored, which can differ from the wanted one when the
            // attempts ran out.
            ++report.tracingsPerLevel[static_cast<std::size_t>(sheet.storedLevel())];
        }
        ++report.cases;
    }
    if (!transaction.commit()) {
        return Result<DemoReport>::failure(db.lastError());
    }
    return report;
}
