// Shared fixture of the registry panels' tests: a temporary program folder whose new registry file is the open
// registry connection of an application context, as start-up leaves it.
#pragma once

#include "core/Settings.h"
#include "registry/AppContext.h"
#include "registry/RegistrySchema.h"
#include "support/ProgramFolderTest.h"

#include <memory>

class RegistryPanelTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        settings().ConfermaUscitaProgramma = QStringLiteral("0");
        const QString file = inSystem(QStringLiteral("qo.cvd"));
        const QString password = QStringLiteral("plumbata");
        ASSERT_TRUE(createRegistryDatabase(file, password).ok());
        Database registry;
        ASSERT_TRUE(registry.open(file, password));
        m_context = std::make_unique<AppContext>(installation(), settings());
        m_context->adoptConnections(std::move(registry), Database());
    }

    void TearDown() override {
        m_context.reset();
        ProgramFolderTest::TearDown();
    }

    Database& db() { return m_context->registry(); }

    std::unique_ptr<AppContext> m_context;
};
