// The application context.
#include "context/AppContext.h"

#include "core/Settings.h"
#include "registry/tables/ChartFiles.h"

#include <utility>

// Keeps the paths, settings and two database connections of a run together for the code that works
// with them. The settings are held by reference, so the folders and the connection string are
// worked out again at each call and follow later changes to the record.
AppContext::AppContext(Installation installation, Settings& settings)
    : m_installation(std::move(installation)), m_settings(settings) {}

AppContext::~AppContext() = default;

QString AppContext::siteCode() const {
    return m_settings.Istituzione.trimmed();
}

QString AppContext::systemFolder() const {
    const QString& resolved = m_settings.folders.systemFolder;
    return resolved.isEmpty() ? m_installation.dataSystemFolder(m_settings.VolumeLAN) : resolved;
}

QString AppContext::chartFolder() const {
    return ::chartFolder(systemFolder());
}

RegistryLocation AppContext::registryLocation() const {
    return RegistryLocation(m_settings.registryConnection, systemFolder());
}

void AppContext::adoptConnections(Database registry, Database staff) {
    m_registry = std::move(registry);
    m_staff = std::move(staff);
}

Status AppContext::openRegistry() {
    // A connection that is already open, such as an adopted one, is kept, so repeated calls
    // succeed without opening the registry again.
    if (m_registry.isOpen()) {
        return Status::success();
    }
    if (!m_registry.openConnectionString(m_settings.registryConnection)) {
        return Status::failure(m_registry.lastError());
    }
    return Status::success();
}

void AppContext::closeConnections() {
    m_registry.close();
    m_staff.close();
}
