// The technical report.
#include "hostinfo/TechnicalReport.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");

// Paired by index with the values of a drive, so the order must match the list in
// TechnicalReportInput. An entry added here without a value prints an empty line.
const char* const kDriveCaptions[] = {
    " tot size :", " free sp  :", " Vol label:", " Root     :", " VolSerial:", " Type drv :", " Size     :",
    " FileSyst :", " SectSize :", " ClusSize :", " Used %   :", " Free %   :", " ReturnVal:"};
// Paired by index with input.features in the same way; moving one caption would put it beside
// another fact.
const char* const kFeatureCaptions[] = {" Data     : ", " User     : ", " Nome PC  : ", " IP addr  : ", " Dominio  : ",
                                        " DHCP     : ", " MAC Addr : ", " Nome OS  : ", " Vers OS  : ", " SP v. OS : ",
                                        " RAM      : ", " CPU      : ", " HDD tot  : ", " HDD free : ", " Screen   : "};

// One report line: caption, tab, value, line end. The captions are padded to equal width so that
// the values align after the tab.
QString line(const char* caption, const QString& value) {
    return QString::fromLatin1(caption) + kTab + value + kCrLf;
}

} // namespace

// Works on the given texts alone and reads neither host nor clock, so equal input gives an equal
// report.
QString buildTechnicalReport(const TechnicalReportInput& input) {
    const QString rule = QString(53, QLatin1Char('_'));
    const QString shortRule = QString(39, QLatin1Char('_'));
    QString report = QStringLiteral("INIZIO REPORT TECHNICAL SYSTEM SCENARIO") + kCrLf +
                     QStringLiteral("rischieta alle ore ") + input.time + QStringLiteral(" del giorno ") + input.date;
    report += rule + kCrLf + QStringLiteral("Profilo del PC e dell'utente") + kCrLf + rule + kCrLf;
    report += line(" Computer :", input.cpu);
    // Joined as name, space and three parts with hyphens: Linux, 6, 8 and 12 give "Linux 6-8-12".
    report += line(" OS ver   :", input.os + QLatin1Char(' ') + input.major + QLatin1Char('-') + input.minor +
                                      QLatin1Char('-') + input.build);
    report += line(" special  :", input.special);
    report += rule + kCrLf;
    for (const auto& [drive, values] : input.drives) {
        report += line(" Drive    :", drive);
        for (qsizetype i = 0; i < std::ssize(kDriveCaptions); ++i) {
            // value() returns an empty text beyond the end of the list. A drive that could not be
            // read arrives with no values and still gets all its lines, which keeps the layout
            // fixed.
            report += line(kDriveCaptions[i], values.value(i));
        }
    }
    report += rule + kCrLf;
    for (qsizetype i = 0; i < std::ssize(kFeatureCaptions); ++i) {
        report += line(kFeatureCaptions[i], input.features.value(i));
    }
    report +=
        shortRule + kCrLf + kCrLf + shortRule + kCrLf + kCrLf + QStringLiteral("SOFTWARE INSTALLATO SUL PC") + kCrLf;
    // With nothing installed or no entries below, the headings remain and nothing follows them.
    for (const QString& application : input.applications) {
        report += application + kCrLf;
    }
    report += kCrLf + kCrLf + shortRule + QStringLiteral("MEMORIA CONDIVISA") + kCrLf;
    for (const QString& entry : input.sharedMemory) {
        report += entry + kCrLf;
    }
    report += kCrLf + kCrLf;
    return report;
}
