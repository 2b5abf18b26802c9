// The base of every panel test: a temporary program folder (ProgramFolderTest) whose registry file is the open
// registry connection of the run's application context, as start-up leaves them, with the run's seams replaced -
// the scripted presenter (messages), the recording desktop (documents, programs, clipboard, beeps) and the recording
// opener (the panels a panel opens through the context's opener). Esc closes without the exit question.
//
//     class frmEsempioTest : public PanelTest {};
//     TEST_F(frmEsempioTest, OpensTheChart) {
//         frmEsempio panel(context());
//         ASSERT_TRUE(load(panel));
//         panel.cmdApri->click();
//         ASSERT_EQ(m_opener->openings().size(), 1);
//         EXPECT_EQ(m_opener->openings()[0].panel, QStringLiteral("chart"));
//     }
//
// A fixture chooses the registry's password (registryPassword) or fills the new registry before the context takes
// it (fillRegistry); one made from the factory tree (fromFactoryTree) uses the factory's registry and password.
#pragma once

#include "context/AppContext.h"
#include "db/Database.h"
#include "support/ProgramFolderTest.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedPresenter.h"

#include <QString>
#include <memory>
#include <optional>

class QoPanel;

// The password of the registry a panel test makes.
inline const QString kPanelTestPassword = QStringLiteral("plumbata");

class PanelTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] AppContext& context() { return *m_context; }
    // The context's registry connection.
    [[nodiscard]] Database& db() { return m_context->registry(); }
    // The registry file, in the system folder.
    [[nodiscard]] QString registryFile() const { return inSystem(QStringLiteral("qo.cvd")); }

    // The panel loaded as openModalPanel loads it; true when its loading let it be shown (PanelOpenOk).
    static bool load(QoPanel& panel);

    // The registry's (deciphered) password: kPanelTestPassword, or the factory's for a folder made from the factory
    // tree.
    [[nodiscard]] virtual QString registryPassword() const;
    // Fills the registry, open with its password, before the context takes it; nothing by default.
    virtual void fillRegistry(Database& registry);

    ScopedScriptedPresenter m_presenter;
    ScopedRecordingDesktop m_desktop;
    // Installed into the context by SetUp (for the test's life), taken back by TearDown.
    std::optional<RecordingOpener> m_opener;

private:
    std::unique_ptr<AppContext> m_context;
};
