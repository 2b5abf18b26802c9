// Makes the model's reference documents: each plain text (first line the title) becomes a one-page PDF written
// with the standard Helvetica fonts, so that the factory tree holds readable documents without committing binaries.
//
//     qotarn-make-documents OUT.pdf IN.txt [OUT.pdf IN.txt ...]
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace {

// Turns plain text into small one-page PDF files by writing the PDF syntax directly, with no PDF
// library. main() takes the arguments in pairs, reads the text and hands its lines to
// pdfDocument(). That function has pageContent() produce the drawing operators, wraps them in six
// numbered objects and appends the cross-reference table. The table holds byte offsets into the
// finished file, so the bytes are built in order in one array and must not change afterwards.
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;
constexpr int kMargin = 56;
// Counted in characters, not in measured width, because the text is set in a proportional font
// without its metrics.
constexpr int kWrapColumns = 92;

// A PDF string in the fonts' WinAnsi encoding (Latin-1 covers the Italian letters), with its specials escaped.
QByteArray pdfString(const QString& text) {
    QByteArray bytes = text.toLatin1();
    // The backslash goes first: escaped after the parentheses, it would double the backslashes
    // just added for them.
    bytes.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + bytes + ')';
}

QStringList wrapped(const QString& paragraph) {
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the joining space. With 80 characters on the line, a word of 11 makes 92 and
        // still fits, while one of 12 starts a new line. A word longer than the limit stays whole
        // on a line of its own.
        if (!line.isEmpty() && line.size() + 1 + word.size() > kWrapColumns) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line;
    return lines;
}

QByteArray pageContent(const QStringList& source) {
    QByteArray content = "BT\n";
    int y = kPageHeight - kMargin;
    content += "/F2 16 Tf " + QByteArray::number(kMargin) + ' ' + QByteArray::number(y) + " Td " +
               pdfString(source.value(0)) + " Tj\n";
    // Td moves relative to the start of the current line, so the body begins at 786 - 30 = 756. TL
    // sets the 14 points by which each later T* goes down.
    content += "/F1 10.5 Tf 0 -30 Td 14 TL\n";
    for (qsizetype i = 1; i < source.size(); ++i) {
        const QString paragraph = source[i].trimmed();
        if (paragraph.isEmpty()) {
            content += "T*\n";
            continue;
        }
        for (const QString& line : wrapped(paragraph)) {
            content += pdfString(line) + " Tj T*\n";
        }
    }
    content += "ET\n";
    return content;
}

QByteArray pdfDocument(const QStringList& source) {
    const QByteArray content = pageContent(source);
    // An object's number is its place in this list plus one, and the references such as "6 0 R"
    // rely on it. Inserting or reordering entries means renumbering them.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(kPageWidth) + ' ' +
            QByteArray::number(kPageHeight) + "] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so that it points at its "n 0 obj" line. The first
        // is 9, the length of the header with its newline.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // One more than the objects, since entry 0 is the head of the free list: six objects give a
    // size of 7.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Each entry must be exactly 20 bytes, hence the ten padded digits and the space before
        // the newline: offset 9 becomes "0000000009 00000 n ".
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] counts too, so complete pairs make argc odd: 3 for one pair, 5 for two.
    if (argc < 3 || argc % 2 == 0) {
        std::fputs("usage: qotarn-make-documents OUT.pdf IN.txt [OUT.pdf IN.txt ...]\n", stderr);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        QFile source(QString::fromLocal8Bit(argv[i + 1]));
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qotarn-make-documents: cannot read %s\n", argv[i + 1]);
            return 1;
        }
        const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
        QFile target(QString::fromLocal8Bit(argv[i]));
        const QByteArray pdf = pdfDocument(lines);
        // A short write counts as a failure as well. Documents written for earlier pairs stay in
        // place.
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(pdf) != pdf.size()) {
            std::fprintf(stderr, "qotarn-make-documents: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
