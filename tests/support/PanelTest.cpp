// The panel tests' base.
#include "support/PanelTest.h"

#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "crypto/CipherProcedures.h"
#include "db/ConnectionString.h"
#include "registry/store/RegistrySchema.h"
#include "ui/PanelSupport.h"

// Prepares the registry and the application context a panel runs in, and loads panels into it. The
// registry is created unless the factory tree supplied one, then opened, filled and moved into the
// context, so filling must come first. Assertions in the base SetUp or in fillRegistry end only
// those calls, hence the HasFatalFailure checks after each.
void PanelTest::SetUp() {
    ProgramFolderTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    settings().ConfermaUscitaProgramma = QStringLiteral("0");
    const QString file = registryFile();
    const QString password = registryPassword();
    if (!fromFactoryTree()) {
        const Status made = createRegistryDatabase(file, password);
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
    }
    Database registry;
    ASSERT_TRUE(registry.open(file, password)) << registry.lastError().toStdString();
    fillRegistry(registry);
    if (HasFatalFailure()) {
        return;
    }
    // Start-up keeps the connection string beside the open connection: what reopens the registry after a restore.
    settings().registryConnection = makeConnectionString(file, password);
    m_context = std::make_unique<AppContext>(installation(), settings());
    m_context->adoptConnections(std::move(registry), Database());
    m_opener.emplace(*m_context);
}

void PanelTest::TearDown() {
    // The opener goes first because its destructor still calls the context.
    m_opener.reset();
    m_context.reset();
    ProgramFolderTest::TearDown();
}

bool PanelTest::load(QoPanel& panel) {
    // The flag is shared between loads: set before, so an earlier refusal does not count, and
    // again after, so this one does not linger.
    PanelOpenOk() = true;
    panel.load();
    const bool ok = PanelOpenOk();
    PanelOpenOk() = true;
    return ok;
}

QString PanelTest::registryPassword() const {
    return fromFactoryTree() ? DecifraTesto(settings().PWDBRecords) : kPanelTestPassword;
}

void PanelTest::fillRegistry(Database&) {}
