// qotarn-tool score: scores a tracing sheet described as JSON on standard input and prints its labels as JSON;
// also the way to re-score stored answers under other weights.
#include "CommandLine.h"
#include "ToolCommand.h"
#include "assessment/TracingSheet.h"
#include "assessment/WeightLoader.h"
#include "registry/tables/TracingRow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kScoreUsage =
    "Usage: qotarn-tool score < sheet.json\n"
    "\n"
    "Reads one JSON object from standard input:\n"
    "  {\"weights\": {\"pIDM\": 1.5, ...}, \"events\": [...]}\n"
    "weights is optional (the default weights otherwise). The events are applied in order to a sheet that has\n"
    "just loaded its weights and been reset:\n"
    "  {\"set\": \"<control>\", \"value\": <number or true/false>}   e.g. SliderIDM, chkRapportiSessuali, hs3,\n"
    "      barraAlvo2, HSUREA1, hsvm4, ListaIS(i) (exam i done), chkStrumenti(i) (exam i positive),\n"
    "      LstMalDiTesta(i), listaPannelliDoloreIta (\"SVA\", \"IQD\", \"VID\" or \"VM\")\n"
    "  {\"reset\": true}                                   the AZZERA button\n"
    "  {\"load\": {\"<Tracciati column>\": value, ...}}     loads a stored tracing (other columns null)\n"
    "Prints one JSON object with the text of every raw, total and index label (trailing blanks included) and\n"
    "\"level\", the level a registration would store now. On an error prints one line on standard error and\n"
    "exits with 1.\n";

// The labels to print. Their order here does not affect the output, because QJsonObject keeps its
// keys sorted. Adding a label to this list is enough to have it printed.
constexpr Label kOutputLabels[] = {
    Label::lbSVAitaValore, Label::lbCDD,     Label::LbLDD,         Label::LBspa,    Label::lbVM,
    Label::lbIS,           Label::lbIQDStot, Label::lbCDDtot,      Label::lbLDDtot, Label::lbSPATOT,
    Label::lbVMtot,        Label::lbIStot,   Label::lbIPETOTOmbra, Label::lbIPETOT,
};

// A JSON value as it was written, for messages.
QString jsonText(const QJsonValue& value) {
    // An undefined value stands for a key that was absent, which is worth telling apart from a
    // written null.
    if (value.isUndefined()) {
        return QStringLiteral("(missing)");
    }
    // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an
    // array and the two brackets are cut off again. For example, 2.5 becomes [2.5] and then 2.5; a
    // text keeps its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Each returns an error text, or nothing when the input was applied.
using Problem = std::optional<QString>;

// Starts from default weights and replaces only those named in the object. The sheet receives them
// after every key and value has passed, so a bad entry leaves its weights as they were.
Problem loadWeights(const QJsonValue& value, TracingSheet& sheet) {
    IndicatorWeights weights;
    if (!value.isUndefined()) {
        if (!value.isObject()) {
            return QStringLiteral("\"weights\" must be an object of weight keys and numbers");
        }
        const QJsonObject object = value.toObject();
        std::vector<WeightRow> rows;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Unknown keys are refused, so that a misspelt weight cannot pass unnoticed and leave
            // the default in force.
            if (!IndicatorWeights::findKey(it.key())) {
                return QStringLiteral("weights: '%1' is not a weight key").arg(it.key());
            }
            if (!it.value().isDouble()) {
                return QStringLiteral("weights: the value of '%1' is not a number").arg(it.key());
            }
            rows.push_back(WeightRow{it.key(), QVariant(it.value().toDouble())});
        }
        // An empty object skips the loader and so means the same as no "weights" key: the
        // defaults.
        if (!rows.empty() && !CaricaPesiIndicatori(weights, rows)) {
            return QStringLiteral("weights: the weights could not be read");
        }
    }
    sheet.setWeights(weights);
    return std::nullopt;
}

// Checks the value against the kind of control before changing the sheet. Selectors take a text,
// controls other than scales take true or false, and whole numbers within the control's range are
// accepted for both scales and checks.
Problem applySet(const QJsonObject& event, TracingSheet& sheet) {
    const QString name = event.value(QLatin1String("set")).toString();
    const std::optional<Control> control = controlFromName(name);
    if (!control) {
        return QStringLiteral("unknown control '%1'").arg(name);
    }
    const QJsonValue value = event.value(QLatin1String("value"));
    const ControlKind kind = controlKind(*control);
    if (kind == ControlKind::Selector) {
        if (!value.isString() || !sheet.selectSubPanel(value.toString())) {
            return QStringLiteral("%1 takes \"SVA\", \"IQD\", \"VID\" or \"VM\"").arg(name);
        }
        return std::nullopt;
    }
    // A boolean given to a scale is not caught here. It falls through to the number test, fails
    // there because it is not a number, and gets the message with the scale's range.
    if (kind != ControlKind::Scale && value.isBool()) {
        sheet.setChecked(*control, value.toBool());
        return std::nullopt;
    }
    const int minimum = controlMinimum(*control);
    const int maximum = controlMaximum(*control);
    // For a value that is not a number the result is NaN, but isDouble has already decided the
    // case. Comparing with floor accepts 3 and 3.0 and refuses 2.5. The range is checked before
    // the cast to int below, so the cast is always exact.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < minimum || number > maximum) {
        if (kind == ControlKind::Scale) {
            return QStringLiteral("value %1 is not a whole number in %2..%3")
                .arg(jsonText(value))
                .arg(minimum)
                .arg(maximum);
        }
        return QStringLiteral("value %1 is not true, false, 0 or 1").arg(jsonText(value));
    }
    sheet.setValue(*control, static_cast<int>(number));
    return std::nullopt;
}

// Collects all columns in a row first and touches the sheet only at the end, so an unknown column
// or a nested value leaves the sheet unchanged.
Problem applyLoad(const QJsonValue& value, TracingSheet& sheet) {
    if (!value.isObject()) {
        return QStringLiteral("\"load\" must be an object of Tracciati columns");
    }
    const QJsonObject columns = value.toObject();
    TracingRow row;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        if (!isTracciatiColumn(it.key())) {
            return QStringLiteral("'%1' is not a column of Tracciati").arg(it.key());
        }
        const QJsonValue field = it.value();
        if (field.isArray() || field.isObject()) {
            return QStringLiteral("the value of column '%1' must be a number, a text, true, false or null")
                .arg(it.key());
        }
        // A null is stored as an invalid QVariant, the form in which a database null is commonly
        // told from 0 or an empty text.
        row.setValue(it.key(), field.isNull() ? QVariant() : field.toVariant());
    }
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
    return std::nullopt;
}

// Recognises an event by its exact set of keys, so an extra key makes it invalid instead of being
// ignored. QJsonObject returns its keys sorted, which is why "set" and "value" match in whichever
// order they were written. A value that is not an object yields an empty one, and the isObject
// tests keep it from matching.
Problem applyEvent(const QJsonValue& value, TracingSheet& sheet) {
    const QJsonObject event = value.toObject();
    const QStringList keys = event.keys();
    if (value.isObject() && keys == QStringList{QStringLiteral("set"), QStringLiteral("value")} &&
        event.value(QLatin1String("set")).isString()) {
        return applySet(event, sheet);
    }
    // Only a literal true resets; {"reset": false} or {"reset": 1} falls through to the error at
    // the end.
    if (value.isObject() && keys == QStringList{QStringLiteral("reset")} &&
        event.value(QLatin1String("reset")) == QJsonValue(true)) {
        sheet.AzzeraInterfaccia();
        return std::nullopt;
    }
    if (value.isObject() && keys == QStringList{QStringLiteral("load")}) {
        return applyLoad(event.value(QLatin1String("load")), sheet);
    }
    return QStringLiteral("not an event: expected {\"set\": name, \"value\": v}, {\"reset\": true} or "
                          "{\"load\": {...}}");
}

// Looks for single keys instead of the exact set, since it also has to describe events that
// applyEvent found malformed. The leading space lets the result follow the event number directly,
// and an unrecognisable event adds nothing.
QString describeEvent(const QJsonValue& event) {
    const QJsonObject object = event.toObject();
    if (object.contains(QLatin1String("set"))) {
        return QStringLiteral(" (set %1)").arg(object.value(QLatin1String("set")).toString());
    }
    if (object.contains(QLatin1String("load"))) {
        return QStringLiteral(" (load)");
    }
    if (object.contains(QLatin1String("reset"))) {
        return QStringLiteral(" (reset)");
    }
    return {};
}

// Applies the whole input to the sheet in a fixed order: weights, reset, then events. The first
// problem ends the run, and events before it stay applied, so the sheet is fit for printing only
// when nothing is returned.
Problem run(const QByteArray& input, TracingSheet& sheet) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(input, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return QStringLiteral("malformed JSON on standard input at offset %1: %2")
            .arg(parseError.offset)
            .arg(parseError.errorString());
    }
    if (!document.isObject()) {
        return QStringLiteral("standard input must hold one JSON object");
    }
    const QJsonObject root = document.object();
    // Checked before anything is applied, so that a misspelt "events" is reported and not scored
    // as an untouched sheet.
    for (const QString& key : root.keys()) {
        if (key != QLatin1String("weights") && key != QLatin1String("events")) {
            return QStringLiteral("unknown key '%1' (expected \"weights\" and \"events\")").arg(key);
        }
    }
    if (Problem problem = loadWeights(root.value(QLatin1String("weights")), sheet)) {
        return problem;
    }
    // The weights must be in place before this reset, so that the events start from the state the
    // usage text promises.
    sheet.AzzeraInterfaccia();

    const QJsonValue events = root.value(QLatin1String("events"));
    if (!events.isUndefined() && !events.isArray()) {
        return QStringLiteral("\"events\" must be an array");
    }
    // A missing "events" key gives an empty array here, so the loop does nothing and the labels
    // are those of the freshly reset sheet.
    const QJsonArray list = events.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (Problem problem = applyEvent(list.at(i), sheet)) {
            // Events are counted from 1 in messages: a failure in the second, setting hs3, begins
            // "event 2 (set hs3): ". The last two texts go into a single arg call, which replaces
            // both at once, so a percent sign with a digit inside a control name is not taken for
            // a placeholder.
            return QStringLiteral("event %1%2: %3").arg(i + 1).arg(describeEvent(list.at(i)), *problem);
        }
    }
    return std::nullopt;
}

} // namespace

// Prints labels only after the whole input has been applied; on a problem standard output stays
// empty and the message goes through fail.
int runScoreCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("score", QString::fromUtf8(kScoreUsage));
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (!line.positional().isEmpty()) {
        return line.usageError(io, QStringLiteral("unexpected argument '%1'").arg(line.positional().first()));
    }
    // Reads to the end of the input through stream buffer iterators, which skip no white space, so
    // the offset in a parse error fits the bytes as they were sent.
    const std::string input{std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>()};
    TracingSheet sheet;
    if (const Problem problem = run(QByteArray::fromStdString(input), sheet)) {
        return line.fail(io, *problem);
    }
    QJsonObject output;
    for (const Label label : kOutputLabels) {
        // The text is taken as the label holds it, without trimming, since trailing blanks are
        // part of the promised output.
        output.insert(labelName(label), sheet.text(label));
    }
    // Read after all events, so the level belongs to the same final state as the labels.
    output.insert(QStringLiteral("level"), sheet.storedLevel());
    // The compact form keeps the object on one line, so each run gives exactly one line of output.
    io.out << QJsonDocument(output).toJson(QJsonDocument::Compact).toStdString() << '\n';
    return 0;
}
