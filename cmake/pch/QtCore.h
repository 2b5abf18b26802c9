// Precompiled for the targets that do not use widgets (QOTARN_PCH): the standard and Qt Core headers nearly every
// file includes. Parsing Qt's headers is most of the cost of compiling a small file.
// Nothing may rely on these headers: every file still includes what it uses, and builds without them.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
