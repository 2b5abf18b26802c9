// The panel base: a panel's loading may veto its own showing.
#include "ui/PanelSupport.h"

#include "core/MessagePanels.h"

#include <gtest/gtest.h>

namespace {

class VetoingPanel final : public QoPanel {
public:
    explicit VetoingPanel(bool veto) : QoPanel(QStringLiteral("frmProva")), m_veto(veto) {}
    int loads = 0;

protected:
    void onLoad() override {
        ++loads;
        if (m_veto) {
            PanelOpenOk() = false;
        }
    }

private:
    bool m_veto;
};

TEST(PanelSupport, APanelWhoseLoadingVetoesItIsNotShown) {
    int shown = 0;
    const ScopedModalPanelHook hook([&shown](QDialog&) {
        ++shown;
        return static_cast<int>(QDialog::Accepted);
    });

    VetoingPanel vetoed(true);
    EXPECT_EQ(openModalPanel(vetoed), QDialog::Rejected);
    EXPECT_EQ(vetoed.loads, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(PanelOpenOk()); // the veto is not left behind for the next panel

    VetoingPanel willing(false);
    EXPECT_EQ(openModalPanel(willing), QDialog::Accepted);
    EXPECT_EQ(willing.loads, 1);
    EXPECT_EQ(shown, 1);
}

} // namespace
