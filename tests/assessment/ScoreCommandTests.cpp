// qotarn-tool score run in-process: JSON in, JSON out, and its errors.
#include "support/QtPrinters.h"
#include "support/ToolRunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Drives the score command in-process and checks what it prints. score() feeds a JSON text to
// runScoreCommand through runTool and hands back the exit code and both output streams; scored()
// builds on it for runs that must succeed and parses the printed object. Labels are compared as
// display texts, with a decimal comma and sometimes a trailing space, while the level is a number.
// An input carries its own weights and events, so a test that compares two states repeats the
// earlier events in its second input.
ToolRun score(const std::string& input, const QStringList& args = {}) {
    return runTool(&runScoreCommand, args, input);
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. If the output does not
// parse, the result is an empty object, and the caller's lookups then yield empty texts.
QJsonObject scored(const std::string& input) {
    const ToolRun run = score(input);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

TEST(ScoreCommand, AFreshSheetPrintsEveryLabelAndTheLevel) {
    const QJsonObject result = scored("{}");
    // QJsonObject::keys() comes sorted by character code, capitals first, so "LBspa" stands before
    // "LbLDD" and both before "lbCDD". A new label has to go in at its sorted place.
    const QStringList expected{
        QStringLiteral("LBspa"),     QStringLiteral("LbLDD"),    QStringLiteral("lbCDD"),
        QStringLiteral("lbCDDtot"),  QStringLiteral("lbIPETOT"), QStringLiteral("lbIPETOTOmbra"),
        QStringLiteral("lbIQDStot"), QStringLiteral("lbIS"),     QStringLiteral("lbIStot"),
        QStringLiteral("lbLDDtot"),  QStringLiteral("lbSPATOT"), QStringLiteral("lbSVAitaValore"),
        QStringLiteral("lbVM"),      QStringLiteral("lbVMtot"),  QStringLiteral("level")};
    EXPECT_EQ(result.keys(), expected);
    EXPECT_EQ(result.value(QStringLiteral("lbIPETOT")).toString(), QStringLiteral("0,00"));
    EXPECT_EQ(result.value(QStringLiteral("lbCDD")).toString(), QStringLiteral("0"));
    // The default of -1 keeps a missing or non-numeric level from passing as level 0.
    EXPECT_EQ(result.value(QStringLiteral("level")).toInt(-1), 0);
}

TEST(ScoreCommand, EventsWeightsResetAndLoad) {
    const QJsonObject answered = scored(R"j({"events": [
        {"set": "SliderIDM", "value": 6}, {"set": "SliderIDP", "value": 4},
        {"set": "chkRapportiSessuali", "value": true}, {"set": "SliderDRS", "value": 9},
        {"set": "ListaIS(0)", "value": true}, {"set": "chkStrumenti(0)", "value": 1},
        {"set": "listaPannelliDoloreIta", "value": "VM"}]})j");
    // The mean of the three sliders: (6 + 4 + 9) / 3 = 6.33. The pain total of 63.3 used below is
    // ten times this.
    EXPECT_EQ(answered.value(QStringLiteral("lbSVAitaValore")).toString(), QStringLiteral("6,33"));
    // No trailing space here, unlike the "10,00 " of the loaded tracing further down; the
    // comparison is exact, so the space counts.
    EXPECT_EQ(answered.value(QStringLiteral("lbIStot")).toString(), QStringLiteral("20,00"));
    // m = (63.3 x 2 + 20) / 6 = 24.43; QO = 24.43 x 100 / 133.33
    EXPECT_EQ(answered.value(QStringLiteral("lbIPETOT")).toString(), QStringLiteral("18,32 "));
    EXPECT_EQ(answered.value(QStringLiteral("level")).toInt(), 1);

    // The key " PIS " has spaces and another case, yet must be taken as a weight. Were it ignored,
    // the index maximum would not be 175 and lbIPETOT would not be 23,81.
    const QJsonObject weighted = scored(R"j({"weights": {"pIDMIDPDRS": 5, " PIS ": 0.5},
        "events": [{"set": "SliderIDM", "value": 6}, {"set": "SliderIDP", "value": 4}]})j");
    // pain total 50: m = 50 x 5 / 6 = 41.67; index maximum 100 x 10.5 / 6 = 175
    EXPECT_EQ(weighted.value(QStringLiteral("lbIPETOTOmbra")).toString(), QStringLiteral("41,67 "));
    EXPECT_EQ(weighted.value(QStringLiteral("lbIPETOT")).toString(), QStringLiteral("23,81 "));

    // The reset follows a change, so zeros here show that the earlier event was undone.
    const QJsonObject reset = scored(R"j({"events": [{"set": "hsvm2", "value": 10}, {"reset": true}]})j");
    EXPECT_EQ(reset.value(QStringLiteral("lbVM")).toString(), QStringLiteral("0,00"));
    EXPECT_EQ(reset.value(QStringLiteral("lbVMtot")).toString(), QStringLiteral("0,00"));

    // A stored tracing shows what it stored; the next change recomputes from there.
    const QJsonObject loaded = scored(R"j({"events": [{"load": {"QO": 40.5, "LivelloQO": 2, "DOLTOTALE": 100,
        "ISTOTALE": 10, "IDM": 10, "idp": 10, "IDMIDPDRS": 10, "ISCA125fatto": true, "IS": -2.5,
        "DataTracciato": null, "NumeroPaziente": 154}}]})j");
    EXPECT_EQ(loaded.value(QStringLiteral("lbIQDStot")).toString(), QStringLiteral("100,00 "));
    EXPECT_EQ(loaded.value(QStringLiteral("lbIStot")).toString(), QStringLiteral("10,00 "));
    // This is the stored QO. Recomputing from the stored totals would give (100 x 2 + 10) / 6 =
    // 35, and 35 x 100 / 133.33 = 26,25 instead.
    EXPECT_EQ(loaded.value(QStringLiteral("lbIPETOT")).toString(), QStringLiteral("40,50 "));
    EXPECT_EQ(loaded.value(QStringLiteral("level")).toInt(), 2);
    const QJsonObject changed = scored(R"j({"events": [{"load": {"QO": 40.5, "LivelloQO": 2, "DOLTOTALE": 100,
        "ISTOTALE": 10, "IDM": 10, "idp": 10, "IDMIDPDRS": 10, "ISCA125fatto": true, "IS": -2.5}},
        {"set": "SliderIDP", "value": 9}]})j");
    // pain total 95: m = (95 x 2 + 10) / 6 = 33.33; QO = 33.33 x 100 / 133.33
    EXPECT_EQ(changed.value(QStringLiteral("lbIQDStot")).toString(), QStringLiteral("95,00 "));
    EXPECT_EQ(changed.value(QStringLiteral("lbIPETOT")).toString(), QStringLiteral("25,00 "));
    // The stored level 2 is replaced too: 25.00 lies above 15 but not above 30.
    EXPECT_EQ(changed.value(QStringLiteral("level")).toInt(), 1);
}

TEST(ScoreCommand, ErrorsNameTheEventAndPrintNothingOnStandardOutput) {
    // Each message is a fragment that must occur in the error. Events are numbered from 1: the
    // unknown control after a valid reset is reported as event 2.
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {R"j({"events": [)j", "malformed JSON"},
        {R"j([1, 2])j", "one JSON object"},
        {R"j({"event": []})j", "unknown key 'event'"},
        {R"j({"weights": {"pIDMX": 1}})j", "'pIDMX' is not a weight key"},
        {R"j({"weights": {"pIDM": "1"}})j", "the value of 'pIDM' is not a number"},
        {R"j({"events": {}})j", "\"events\" must be an array"},
        {R"j({"events": [{"reset": true}, {"set": "SliderXYZ", "value": 1}]})j",
         "event 2 (set SliderXYZ): unknown control 'SliderXYZ'"},
        {R"j({"events": [{"set": "SliderIDM", "value": 11}]})j", "event 1 (set SliderIDM): value 11 is not"},
        {R"j({"events": [{"set": "SliderFisico", "value": 2.5}]})j", "event 1 (set SliderFisico): value 2.5"},
        {R"j({"events": [{"set": "SliderFisico", "value": true}]})j", "value true is not a whole number in 0..30"},
        {R"j({"events": [{"set": "chkAA", "value": 2}]})j", "event 1 (set chkAA): value 2 is not true, false"},
        {R"j({"events": [{"set": "ListaIS(6)", "value": true}]})j", "unknown control 'ListaIS(6)'"},
        {R"j({"events": [{"set": "SliderIDM"}]})j", "event 1 (set SliderIDM): not an event"},
        {R"j({"events": [{"set": "listaPannelliDoloreIta", "value": "XX"}]})j", "takes \"SVA\""},
        {R"j({"events": [{"reset": false}]})j", "event 1 (reset): not an event"},
        {R"j({"events": [{"load": {"IDMM": 3}}]})j", "event 1 (load): 'IDMM' is not a column of Tracciati"},
        {R"j({"events": [{"load": {"IDM": [3]}}]})j", "the value of column 'IDM' must be"},
    };
    for (const auto& c : cases) {
        const ToolRun run = score(c.input);
        EXPECT_EQ(run.code, 1) << c.input;
        // Holds also where a valid event precedes the bad one, so no partial result may be
        // printed.
        EXPECT_TRUE(run.out.empty()) << c.input;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.input << " -> " << run.err;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(run.err.rfind("qotarn-tool score: ", 0), 0U) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(ScoreCommand, HelpAndStrayArguments) {
    // The empty input is not a JSON object, so exit code 0 shows that help is answered without
    // one.
    const ToolRun help = score("", {QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: qotarn-tool score"), std::string::npos);
    // "{}" alone is accepted by the first test, so the stray argument is what makes this run fail.
    const ToolRun stray = score("{}", {QStringLiteral("extra")});
    EXPECT_EQ(stray.code, 1);
    EXPECT_TRUE(stray.out.empty());
}

} // namespace
