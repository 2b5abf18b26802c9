// The completion file of a reserve copy.
#include "maintenance/CopyStatus.h"

#include "core/IniFile.h"

#include <array>
#include <utility>

namespace {

// Stores the progress and outcome of a copy as one INI section and reads it back. Both directions
// go through the same table of state names, so a written state reads back as itself. Each write
// builds the section afresh from the whole structure, so whoever changes one field must first read
// the others.
const QString kSection = QStringLiteral("COPIA DI RISERVA");

// CopyState::None has no name here: it is written as an empty "Stato", which matches no name and
// reads back as None.
constexpr std::array<std::pair<CopyState, const char*>, 4> kStateNames{{
    {CopyState::Requested, "richiesta"},
    {CopyState::Running, "in corso"},
    {CopyState::Succeeded, "riuscita"},
    {CopyState::Failed, "fallita"},
}};

} // namespace

QString copyStatusFile(const QString& copyFile) {
    // "qobak.cvd" gives "qobak.esito"; a name with another ending keeps it, as "copy.db.esito".
    if (copyFile.endsWith(QStringLiteral(".cvd"), Qt::CaseInsensitive)) {
        return copyFile.left(copyFile.size() - 4) + QStringLiteral(".esito");
    }
    return copyFile + QStringLiteral(".esito");
}

CopyStatus readCopyStatus(const QString& path) {
    CopyStatus status;
    IniFile ini;
    if (!ini.load(path)) {
        return status;
    }
    const QString state = ini.value(kSection, QStringLiteral("Stato"));
    // A text that matches no name leaves the state at None, while the other fields are still read.
    for (const auto& [value, name] : kStateNames) {
        if (state == QLatin1String(name)) {
            status.state = value;
        }
    }
    status.request = ini.value(kSection, QStringLiteral("Richiesta"));
    status.started = ini.value(kSection, QStringLiteral("Inizio"));
    status.finished = ini.value(kSection, QStringLiteral("Fine"));
    status.message = ini.value(kSection, QStringLiteral("Esito"));
    // Anything but "1", a missing key included, means not announced yet.
    status.announced = ini.value(kSection, QStringLiteral("Annunciato")) == QLatin1String("1");
    return status;
}

Status writeCopyStatus(const QString& path, const CopyStatus& status) {
    IniFile ini;
    QString state;
    for (const auto& [value, name] : kStateNames) {
        if (status.state == value) {
            state = QString::fromLatin1(name);
        }
    }
    ini.setValue(kSection, QStringLiteral("Stato"), state);
    ini.setValue(kSection, QStringLiteral("Richiesta"), status.request);
    ini.setValue(kSection, QStringLiteral("Inizio"), status.started);
    ini.setValue(kSection, QStringLiteral("Fine"), status.finished);
    ini.setValue(kSection, QStringLiteral("Esito"), status.message);
    ini.setValue(kSection, QStringLiteral("Annunciato"), status.announced ? QStringLiteral("1") : QStringLiteral("0"));
    if (!ini.save(path)) {
        return Status::failure(QStringLiteral("cannot write %1").arg(path));
    }
    return Status::success();
}
