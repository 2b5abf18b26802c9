// The program's version, from the project version.
#include "core/ProgramVersion.h"

#include "qotarn_version.h"

QString programVersionText() {
    return QStringLiteral("%1.%2.%3").arg(QOTARN_VERSION_MAJOR).arg(QOTARN_VERSION_MINOR).arg(QOTARN_VERSION_PATCH);
}
