// Where the fixed cipher key lives: the one place its value is spelled out.
#include "crypto/CipherSettings.h"

#include <QtGlobal>

QString fixedCipherKey() {
    const QString fromEnvironment = qEnvironmentVariable("QOTARN_CIPHER_KEY");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return builtInCipherKey();
}

QString builtInCipherKey() {
    return QStringLiteral("vemko");
}
