// qotarn-viewer: the viewer and printing module of QO-TARN. The program starts it, without waiting, with the
// command file of a screen capture as its argument; it shows the pictures with their comments, the title and the
// footer, and offers print preview, printing and saving as PDF.
//
//     qotarn-viewer COMMANDFILE              shows the document
//     qotarn-viewer --pdf OUT.pdf COMMANDFILE writes the document as PDF and ends (no window)
#include "DocumentPages.h"
#include "ViewerWindow.h"
#include "core/ViewerDocument.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

constexpr char kTitle[] = "QO-TARN - visualizzatore";

int refuse(const QString& error, bool windows) {
    if (windows) {
        QMessageBox::critical(nullptr, QString::fromLatin1(kTitle),
                              QStringLiteral("Non è possibile mostrare il documento da stampare.\n\n") + error);
    }
    std::fprintf(stderr, "qotarn-viewer: %s\n", qPrintable(error));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    QString pdf;
    if (const qsizetype at = args.indexOf(QStringLiteral("--pdf")); at >= 0 && at + 1 < args.size()) {
        pdf = args.at(at + 1);
        args.remove(at, 2);
    }
    if (!pdf.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qotarn-viewer"));
    const bool windows = pdf.isEmpty();
    if (args.size() != 1) {
        return refuse(QStringLiteral("usage: qotarn-viewer [--pdf OUT.pdf] COMMANDFILE"), windows);
    }
    Result<ViewerDocument> document = readViewerCommandFile(args.first());
    if (!document) {
        return refuse(document.error(), windows);
    }
    DocumentPages pages(std::move(document.value()));
    if (!pdf.isEmpty()) {
        if (!ViewerWindow::savePdf(pages, pdf)) {
            return refuse(QStringLiteral("cannot write ") + pdf, false);
        }
        return 0;
    }
    ViewerWindow window(std::move(pages));
    window.show();
    return QApplication::exec();
}
