// Skins: applying a skin file, the hue turn and the closing sweep, and the factory skins themselves.
#include "ui/Skins.h"

#include "core/Settings.h"
#include "support/TestPaths.h"
#include "ui/PanelSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Checks how skin files become style sheets and how their colours are turned. The fixture points
// the program-wide settings at a temporary folder with a red default skin and a blue second one,
// and puts the settings back afterwards, since other tests in the same process share them. The hue
// function is tested on plain text, and the factory skins are read from the source tree, so
// neither needs the fixture.
class SkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_saved = settings();
        settings().folders.dirSkins = m_folder.path();
        settings().skinInUse = QStringLiteral("default.skn");
        write(QStringLiteral("default.skn"), QStringLiteral("QWidget { background-color: #ff0000; }"));
        write(QStringLiteral("altro.skn"), QStringLiteral("QWidget { background-color: #0000ff; }"));
    }
    void TearDown() override { settings() = m_saved; }

    void write(const QString& name, const QString& text) {
        QFile file(QDir(m_folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir m_folder;
    Settings m_saved;
};

TEST_F(SkinsTest, ApplySkinUsesTheNamedSkinOrTheSkinInUse) {
    QWidget form;
    EXPECT_TRUE(ApplySkin(&form));
    EXPECT_EQ(form.styleSheet(), QStringLiteral("QWidget { background-color: #ff0000; }"));
    EXPECT_TRUE(ApplySkin(&form, QStringLiteral("altro.skn")));
    EXPECT_EQ(form.styleSheet(), QStringLiteral("QWidget { background-color: #0000ff; }"));
}

TEST_F(SkinsTest, MissingSkinLeavesTheWindowAsItIs) {
    QWidget form;
    form.setStyleSheet(QStringLiteral("QWidget { color: #123456; }"));
    EXPECT_FALSE(ApplySkin(&form, QStringLiteral("assente.skn")));
    EXPECT_FALSE(ApplySkin(nullptr));
    // With no skin in use there is no name to fall back on, so the call fails and the sheet set
    // above survives.
    settings().skinInUse.clear();
    EXPECT_FALSE(ApplySkin(&form));
    EXPECT_EQ(form.styleSheet(), QStringLiteral("QWidget { color: #123456; }"));
}

TEST(SkinHue, TurnsChromaticColoursOnly) {
    // Red is hue 0 and becomes 120, green; green is 120 and becomes 240, blue. Upper-case digits
    // come out in lower case.
    EXPECT_EQ(RotateSkinHue(QStringLiteral("a { color: #ff0000; b: #00FF00 }"), 120),
              QStringLiteral("a { color: #00ff00; b: #0000ff }"));
    // Greys, white and black have no hue, so no angle changes them.
    EXPECT_EQ(RotateSkinHue(QStringLiteral("#808080 #ffffff #000000"), 90), QStringLiteral("#808080 #ffffff #000000"));
    EXPECT_EQ(RotateSkinHue(QStringLiteral("#ff0000"), 360), QStringLiteral("#ff0000"));
    // Not a colour: an object name that starts like one, and short forms.
    EXPECT_EQ(RotateSkinHue(QStringLiteral("#abcdefg #fff"), 120), QStringLiteral("#abcdefg #fff"));
}

TEST_F(SkinsTest, CloseSweepRunsTheHueStepsAndPutsTheSkinBack) {
    struct Case {
        bool fast;
        int steps;
    };
    for (const Case c : {Case{false, 18}, Case{true, 9}}) {
        QWidget form;
        ASSERT_TRUE(ApplySkin(&form));
        const QString before = form.styleSheet();
        QStringList seen;
        // The hook takes the place of the real pause and samples the sheet at each one, so the
        // number of samples is the number of hue steps: 18, or 9 when fast.
        ScopedPauseHook pause([&](int ms) {
            EXPECT_EQ(ms, 1);
            seen << form.styleSheet();
        });
        SkinCloseSweep(&form, {}, c.fast);
        EXPECT_EQ(seen.size(), c.steps);
        EXPECT_NE(seen.front(), before); // hue 1 already differs from the skin
        EXPECT_EQ(form.styleSheet(), before);
    }
}

TEST(FactorySkins, EveryFactorySkinApplies) {
    const QDir factory(sourcePath(QStringLiteral("factory/skins")));
    const QStringList skins = factory.entryList({QStringLiteral("*.skn")}, QDir::Files);
    EXPECT_TRUE(skins.contains(QStringLiteral("default.skn")));
    EXPECT_GE(skins.size(), 2);
    // No fixture restores the settings here. The checks in the loop are all non-fatal, so the line
    // that puts them back is reached even when a skin fails.
    const Settings saved = settings();
    settings().folders.dirSkins = factory.path();
    for (const QString& skin : skins) {
        SCOPED_TRACE(skin.toStdString());
        QWidget form;
        EXPECT_TRUE(ApplySkin(&form, skin));
        EXPECT_TRUE(form.styleSheet().contains(QStringLiteral("#lbMessaggio")));
    }
    settings() = saved;
}

} // namespace
