// The main menu, the program's only modeless window: four large colour buttons for the day's work, the profile and
// maintenance buttons, the maker credits, and a status line with the working mode, the physician and the version.
// Closing it (by "CHIUDI" or the close box) unloads every other window and ends the run; "CHIUDI" also removes the
// run's work files first.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// What the menu's buttons open (the program wires them in MainMenuWiring). A button whose action is empty stays
// disabled.
struct MainMenuActions {
    using Action = std::function<void(QWidget& menu)>;
    Action newCase;     // "NUOVO CASO"
    Action registry;    // "REGISTRO"
    Action simulation;  // "SIMULAZIONE"
    Action profile;     // the profile button
    Action maintenance; // the maintenance button
};

// What the menu shows about the run; read when the menu loads.
struct MainMenuFacts {
    QString volumeLan;     // VolumeLAN: empty in local mode
    QString headPhysician; // NomeCapo
};

class frmIPE final : public QWidget {
    Q_OBJECT
public:
    // removeWorkFiles runs when "CHIUDI" is pressed, before the menu unloads.
    frmIPE(const MainMenuFacts& facts, MainMenuActions actions, std::function<void()> removeWorkFiles,
           QWidget* parent = nullptr);

    QLabel* dxLabel1;
    QLabel* dxLabel2;
    QWidget* PannelloMainMenu;
    QPushButton* BTNuovoRecord;
    QPushButton* BTDataBank;
    QPushButton* BTeLEARNING;
    QPushButton* dxColorBtn2;
    QPushButton* btnuovocaso;
    QPushButton* btregistro;
    QPushButton* btSimulazione;
    QPushButton* btchiudi;
    QToolButton* Command1;
    QToolButton* Command2;
    QLabel* Label1;
    QLabel* Picture2;
    QLabel* lbModalitaNetwork; // lbModalitàNetwork
    QLabel* LBlicenziatario;
    QLabel* lbVersione;

    // Shows the head physician (NomeCapo) in the status line.
    void showHeadPhysician(const QString& name);

    // The text of lbModalitàNetwork for a VolumeLAN value.
    [[nodiscard]] static QString networkModeText(const QString& volumeLan);

signals:
    // The menu has been unloaded (every other window closed): the run is over.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onChiudi();
    void run(const MainMenuActions::Action& action);

    MainMenuActions m_actions;
    std::function<void()> m_removeWorkFiles;
    bool m_unloading = false;
};
