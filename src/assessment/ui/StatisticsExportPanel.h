// The registry browser's statistics export: asks whether the data must leave the program de-identified and where
// the CSV file goes, writes it (see assessment/StatisticsExport.h) under the progress panel frmEsportazioneStatistica
// and tells the outcome.
//
// The export runs on the interface thread, a slice of cases at a time driven by a zero-interval timer of the
// progress panel, with the window events running between slices. The run has one connection to the registry and
// SQLCipher connections are not to be shared between threads; a worker thread would have to use it while the
// browser's grids, repainted under the panel, read their next pages through it too. Slices keep every use of the
// connection on one thread, need no lock, and let ANNULLA stop the export between two cases; the file is written
// beside its place and put there only when the export is whole, so a stopped export leaves no file.
//
//     connect(cmdEsportaStatistiche, &QPushButton::clicked, this, [this] { exportStatistics(m_context, *this); });
#pragma once

#include "ui/PanelSupport.h"

#include <QString>
#include <QTimer>
#include <functional>

class AppContext;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class StatisticsFileExport;

// Asks, writes, tells. True when the file was written. A file of the installation (checkUserOutputPath) is refused
// before anything is written.
bool exportStatistics(AppContext& context, QWidget& owner);

// The choice of the file: given the owner and a suggested path, the path chosen, empty when the user cancelled.
// The default is the platform's save dialog; tests install their own.
using ExportFileChooser = std::function<QString(QWidget& owner, const QString& suggested)>;
// Installs the chooser and returns the one it replaces; an empty chooser restores the dialog.
ExportFileChooser setExportFileChooser(ExportFileChooser chooser);

// The progress of an export under way (begun): the cases written in a bar, and ANNULLA. It closes itself once the
// file is written (accepted) or the export failed; ANNULLA, Esc or the close box stop it (rejected), leaving no file.
class frmEsportazioneStatistica final : public QoPanel {
    Q_OBJECT
public:
    enum class Outcome { Running, Written, Cancelled, Failed };

    explicit frmEsportazioneStatistica(StatisticsFileExport& job, QWidget* parent = nullptr);

    // The timer's action: writes cases for a short while and shows how far the export is; at the end puts the file
    // in place and closes the panel.
    void onTimerEsportazione();

    [[nodiscard]] Outcome outcome() const { return m_outcome; }
    [[nodiscard]] qint64 rowsWritten() const { return m_rows; }
    [[nodiscard]] const QString& error() const { return m_error; }

    QLabel* lbEsportazione;
    QProgressBar* pbEsportazione;
    QPushButton* cmdAnnulla;
    // Fires at once whenever the window events have run: one slice of the export each time.
    QTimer TimerEsportazione;

public slots:
    void reject() override;

protected:
    void onLoad() override;

private:
    void showProgress();

    StatisticsFileExport& m_job;
    Outcome m_outcome = Outcome::Running;
    qint64 m_rows = 0;
    QString m_error;
};
