// A reader of CSV text as RFC 4180 defines it: records of comma-separated fields, fields in double quotes when
// they hold commas, quotes or line breaks, a quote inside written twice. Lines end in CR LF or LF. The text must be
// UTF-8 (a leading byte-order mark is skipped). Empty lines are skipped.
#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

struct CsvRecord {
    int line = 0; // the line of the file the record begins on, the first line being 1
    QStringList fields;
};

// The records of the text, or one line naming the line of the file where it cannot be read.
[[nodiscard]] Result<QList<CsvRecord>> readCsv(const QByteArray& bytes);
