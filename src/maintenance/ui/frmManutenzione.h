// The maintenance panel frmManutenzione ("Manutenzione e Sicurezza"): the registry's statistics, the reserve copy
// made by the compacting tool (started, never awaited; its outcome told when it is known, also the next time the
// panel opens), and the restore of the registry from the reserve copy. It also copies to and restores from a folder
// the user chooses. It opens whenever the registry holds a case (openMaintenancePanel).
#pragma once

#include "ui/PanelSupport.h"

#include <QTimer>
#include <functional>

class AppContext;
class QComboBox;
class QLabel;
class QPushButton;
struct CopyOutcome;

class frmManutenzione final : public QoPanel {
    Q_OBJECT
public:
    explicit frmManutenzione(AppContext& context, QWidget* parent = nullptr);

    // Where the user's own copies go and come from; tests replace the choosers (empty answer: nothing is done).
    using Chooser = std::function<QString(QWidget& owner)>;
    void setFolderChooser(Chooser chooser) { m_chooseFolder = std::move(chooser); }
    void setFileChooser(Chooser chooser) { m_chooseFile = std::move(chooser); }

    // The timer's action while a copy runs: tells its outcome once the tool is done.
    void onTimerCopia();

    QLabel* lbOttimizzazione;
    QLabel* lbSpiegazione;
    QLabel* lbCentroPilota;
    QLabel* lbDescrizioneScheda;
    QLabel* lbNumeroCasi;
    QLabel* lbUltimaDataCaso;
    QLabel* lbNumeroTracciati;
    QLabel* lbUltimaDataTracciato;
    QComboBox* cmbCentro;
    QPushButton* Command2; // "copia di riserva"
    QPushButton* Command6; // "ricopertura"
    QPushButton* Command5; // "CHIUDI"
    QPushButton* cmdCopiaCartella;
    QPushButton* cmdRicoperturaFile;
    // Polls the completion file of the copy the panel started.
    QTimer TimerCopia;

protected:
    void onLoad() override;

private:
    [[nodiscard]] QString registryFolder() const;
    // The reserve copy's file in a folder: qobak.cvd for the registry file, qobak.dump for a registry on a server.
    [[nodiscard]] QString reserveCopyIn(const QString& folder) const;
    // A registry on a server is restored by its administrator: the panel says how, and true; false for the file.
    bool restoreLeftToServerAdministrator();
    // A copy of the registry, or into the file, is under way: the one this panel asked for, or any other.
    [[nodiscard]] bool copyUnderWay(const QString& copyFile) const;
    void makeReserveCopy(const QString& folder);
    void restoreFrom(const QString& copyFile, const QString& question);
    void announce(const CopyOutcome& outcome);

    AppContext& m_context;
    Chooser m_chooseFolder;
    Chooser m_chooseFile;
    QString m_pendingCopy;
    QString m_pendingRequest;
};

// The main menu's maintenance button: loads the panel and shows it modally over the menu, or, when its loading
// finds no case in the registry (or cannot read it), the "Desolato" message.
void openMaintenancePanel(AppContext& context, QWidget& menu);
