// The statistics export as the registry browser offers it.
#include "assessment/ui/StatisticsExportPanel.h"

#include "assessment/StatisticsExport.h"
#include "core/Clock.h"
#include "core/MessagePanels.h"
#include "registry/AppContext.h"
#include "ui/PanelSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>

namespace {

const QString kTitle = QStringLiteral("ESPORTAZIONE DATI PER STATISTICA");

ExportFileChooser& chooser() {
    static ExportFileChooser current;
    return current;
}

QString chooseFile(QWidget& owner, const QString& suggested) {
    if (chooser()) {
        return chooser()(owner, suggested);
    }
    return QFileDialog::getSaveFileName(&owner, kTitle, suggested, QStringLiteral("CSV (*.csv)"));
}

} // namespace

ExportFileChooser setExportFileChooser(ExportFileChooser replacement) {
    return std::exchange(chooser(), std::move(replacement));
}

bool exportStatistics(AppContext& context, QWidget& owner) {
    StatisticsExportOptions options;
    options.deidentify =
        AskYesNo(kColourNone,
                 QStringLiteral("Esportare i dati in forma anonima? (senza cognome, nome, annotazioni e date; un "
                                "codice al posto del numero paziente)"),
                 kTitle) == kAnswerOk;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder.isEmpty() ? QDir::homePath() : folder)
                                  .filePath(QStringLiteral("QO-TARN-statistica%1-%2.csv")
                                                .arg(options.deidentify ? QStringLiteral("-anonima") : QString(),
                                                     now().toString(QStringLiteral("yyyyMMdd"))));
    const QString path = chooseFile(owner, suggested);
    if (path.isEmpty()) {
        return false;
    }
    if (options.deidentify) {
        const Result<QByteArray> secret = installationPseudonymSecret();
        if (!secret) {
            ShowOkPanel(kColourRed,
                        QStringLiteral("ESPORTAZIONE NON RIUSCITA") + QStringLiteral("\r\n") + secret.error(), kTitle);
            return false;
        }
        options.pseudonymSecret = *secret;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<qint64> written = writeStatisticsFile(context.registry(), path, options);
    restoreNormalPointer();
    if (!written) {
        ShowOkPanel(kColourRed, QStringLiteral("ESPORTAZIONE NON RIUSCITA") + QStringLiteral("\r\n") + written.error(),
                    kTitle);
        return false;
    }
    ShowOkPanel(kColourGreen,
                QStringLiteral("Esportati %1 tracciati%2 nel file")
                        .arg(*written)
                        .arg(options.deidentify ? QStringLiteral(" in forma anonima") : QString()) +
                    QStringLiteral("\r\n") + QDir::toNativeSeparators(path),
                kTitle);
    return true;
}
