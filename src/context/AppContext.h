// The application context of a run: what every panel works with, handed to it by reference by whoever opens it.
// It holds the installation (every path), the settings record of the run, and the run's open connections to the
// registry and staff databases. Start-up keeps the connections its tests opened (one key derivation each for the
// whole run); panels and services use them, so a service called inside a Transaction on registry() joins it.
//
//     void frmQODB::openChart() {
//         m_context.opener().openPatientChart(*this, ChartMode::ExistingChart, selectedPatientNumber());
//     }
#pragma once

#include "base/Result.h"
#include "context/PanelOpener.h"
#include "core/Installation.h"
#include "db/Database.h"
#include "registry/store/RegistryLocation.h"

struct Settings;

class AppContext {
public:
    // The settings record is the run's; it must outlive the context.
    AppContext(Installation installation, Settings& settings);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    [[nodiscard]] const Installation& installation() const { return m_installation; }
    [[nodiscard]] Settings& settings() const { return m_settings; }
    // The code of this installation written with the charts and tracings it stores (CodiceCliente): the
    // institution of the user profile, trimmed; empty when none is set.
    [[nodiscard]] QString siteCode() const;
    // The system folder of the run's data (the resolved folder of the settings; before start-up resolved it, the
    // installation's for the configured volume).
    [[nodiscard]] QString systemFolder() const;
    // The folder of the tracings' chart files under it.
    [[nodiscard]] QString chartFolder() const;
    // Where the run's registry and its parts are (the file or a server, the pictures, the reserve copy).
    [[nodiscard]] RegistryLocation registryLocation() const;
    // The run's connections; a connection that could not be opened is closed (isOpen() false).
    [[nodiscard]] Database& registry() { return m_registry; }
    [[nodiscard]] Database& staff() { return m_staff; }

    // How panels open other panels (context/PanelOpener.h): the program's opener, or one that opens nothing until
    // one is given. The opener must outlive the context, or be taken back (nullptr) before it goes.
    [[nodiscard]] PanelOpener& opener() const { return m_opener != nullptr ? *m_opener : noPanelOpener(); }
    void setOpener(PanelOpener* opener) { m_opener = opener; }

    // Takes over open connections (start-up's connection tests).
    void adoptConnections(Database registry, Database staff);
    // Opens the registry from the run's connection string when it is not open.
    Status openRegistry();
    // Closes both connections (before a restore replaces the file under them, and at the end of the run).
    void closeConnections();

private:
    Installation m_installation;
    Settings& m_settings;
    Database m_registry;
    Database m_staff;
    PanelOpener* m_opener = nullptr;
};
