// The browser's statistics export on a program folder of demonstration cases with the scripted presenter: the
// question, the file chosen (or not), the file written plain or de-identified, a failure told and leaving no file, a
// file of the installation refused; the progress panel, its slices and ANNULLA.
#include "assessment/ui/StatisticsExportPanel.h"

#include "assessment/DemoRegistry.h"
#include "assessment/StatisticsExport.h"
#include "registry/CsvReader.h"
#include "support/PanelTest.h"
#include "ui/ControlNames.h"
#include "ui/PanelSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A program folder made from the factory tree (its configuration keeps the pseudonyms' secret) whose registry holds
// four demonstration cases; the files are written into the program folder.
class StatisticsExportPanelTest : public PanelTest {
protected:
    [[nodiscard]] bool fromFactoryTree() const override { return true; }
    // ASSERT needs a function returning void and leaves only this one. The four cases made here
    // are the 4 that the progress bar must reach in the last test.
    void fillRegistry(Database& registry) override {
        const Result<DemoReport> filled = fillDemoRegistry(registry, 4);
        ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
    }

    // The surnames of the demonstration cases.
    QStringList surnames() {
        QStringList names;
        // Read from the registry rather than written down here, so the check follows whatever
        // names the demonstration cases get. The loop ends at the first step that gives no row.
        Statement read = db().prepare(QStringLiteral("SELECT CognomeInChiaro FROM Pazienti"));
        while (read.step() == Statement::Step::Row) {
            names << read.columnText(0).value_or(QString());
        }
        return names;
    }

    // Stands for the window the export is asked from; it is shown only for the last run, whose
    // modal loop is a real one.
    QWidget m_owner;
};

TEST_F(StatisticsExportPanelTest, AsksWritesAndTellsTheOutcome) {
    const QString out = m_dir.filePath(QStringLiteral("stat.csv"));
    // The first answer decides between plain (NO) and de-identified (OK), and the chooser comes
    // after it because the name it proposes depends on that answer.
    const struct {
        const char* what;
        int answer;     // to the de-identification question
        QString chosen; // the file chosen; empty: cancelled
        bool written;
        int colour; // of the closing panel; none when nothing is told
    } cases[] = {
        {"cancelled", kAnswerNo, {}, false, -1},
        {"plain", kAnswerNo, out, true, kColourGreen},
        {"de-identified", kAnswerOk, out, true, kColourGreen},
        {"folder missing", kAnswerNo, m_dir.filePath(QStringLiteral("manca/stat.csv")), false, kColourRed},
    };
    for (const auto& c : cases) {
        // The cases share one file name, so a file left by the case before could pass for one
        // written now.
        QFile::remove(out);
        m_presenter->clearCalls();
        // The presenter takes its answers from this queue, so the answer has to be there before
        // the export asks.
        m_presenter->queueAnswer(c.answer);
        QString suggested;
        setExportFileChooser([&](QWidget&, const QString& proposed) {
            suggested = proposed;
            return c.chosen;
        });
        EXPECT_EQ(exportStatistics(context(), m_owner), c.written) << c.what;
        // The chooser holds references to this round's locals, so it is taken away before the
        // first ASSERT, which could leave the test with it still set.
        setExportFileChooser({});

        EXPECT_TRUE(suggested.endsWith(c.answer == kAnswerOk ? QStringLiteral("-anonima-20240307.csv")
                                                             : QStringLiteral("statistica-20240307.csv")))
            << c.what << ": " << suggested.toStdString();
        const auto& calls = m_presenter->calls();
        ASSERT_GE(calls.size(), 1) << c.what;
        EXPECT_EQ(calls[0].kind, ScriptedPresenter::Kind::YesNo) << c.what;
        // A cancelled choice ends quietly after the question; the other cases close with a second
        // panel, green or red.
        if (c.colour < 0) {
            EXPECT_EQ(calls.size(), 1) << c.what;
        } else {
            ASSERT_EQ(calls.size(), 2) << c.what;
            EXPECT_EQ(calls[1].kind, ScriptedPresenter::Kind::OkPanel) << c.what;
            EXPECT_EQ(calls[1].colourCode, c.colour) << c.what;
        }
        EXPECT_EQ(QFileInfo::exists(c.chosen), c.written) << c.what;
        if (!c.written) {
            continue;
        }
        const QByteArray bytes = readBytes(out);
        const Result<QList<CsvRecord>> records = readCsv(bytes);
        ASSERT_TRUE(records.ok()) << c.what;
        EXPECT_EQ(records->front().fields, statisticsColumns(c.answer == kAnswerOk)) << c.what;
        // The header is a record too: with it taken off, the count told must be the number of
        // tracings in the file.
        EXPECT_TRUE(calls[1].text.startsWith(QStringLiteral("Esportati %1 tracciati").arg(records->size() - 1)))
            << calls[1].text.toStdString();
        for (const QString& surname : surnames()) {
            // Works both ways: each surname must stand in the plain file and nowhere in the
            // de-identified one.
            EXPECT_EQ(QString::fromUtf8(bytes).contains(surname), c.answer != kAnswerOk)
                << c.what << ": " << surname.toStdString();
        }
    }
}

TEST_F(StatisticsExportPanelTest, AFileOfTheInstallationIsRefusedAndLeftAsItWas) {
    const QString registry = home() + QStringLiteral("/SYSTEM/qo.cvd");
    const QByteArray before = readBytes(registry);
    const QString link = m_dir.filePath(QStringLiteral("stat.csv"));
    // The link bears an ordinary name outside SYSTEM but leads to the registry. Following it would
    // write over the database, so the refusal has to go by where a path ends, not by how it is
    // called.
    ASSERT_TRUE(QFile::link(registry, link));
    // The registry itself, a name not yet present in its folder, and the link: the second shows
    // that the folder is barred, not just the files already in it.
    for (const QString& chosen : {registry, home() + QStringLiteral("/SYSTEM/stat.csv"), link}) {
        m_presenter->clearCalls();
        m_presenter->queueAnswer(kAnswerNo);
        setExportFileChooser([&chosen](QWidget&, const QString&) { return chosen; });
        EXPECT_FALSE(exportStatistics(context(), m_owner)) << chosen.toStdString();
        setExportFileChooser({});
        const auto& calls = m_presenter->calls();
        ASSERT_EQ(calls.size(), 2) << chosen.toStdString();
        EXPECT_EQ(calls[1].colourCode, kColourRed);
        // The panel names the path as it was chosen, so for the link it is the link and not the
        // registry behind it.
        EXPECT_TRUE(calls[1].text.contains(QDir::toNativeSeparators(chosen))) << calls[1].text.toStdString();
    }
    EXPECT_EQ(readBytes(registry), before);
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/SYSTEM/stat.csv")));
}

TEST_F(StatisticsExportPanelTest, RunsUnderAProgressPanelThatCanStopIt) {
    const QString out = m_dir.filePath(QStringLiteral("stat.csv"));
    setExportFileChooser([&out](QWidget&, const QString&) { return out; });
    const auto folderFiles = [this] {
        // Hidden files are listed as well, so a partly written file left under a related name
        // would show up.
        return QDir(m_dir.path()).entryList({QStringLiteral("*stat*")}, QDir::Files | QDir::Hidden);
    };

    // Driven slice by slice, as its timer does between the window's events.
    int slices = 0;
    std::optional<std::pair<int, int>> shown; // the bar's value and maximum at the end
    {
        // While it lives, the hook stands in for the modal loop: the panel is handed to the
        // lambda, whose return value serves as the loop's result. The inner braces end it before
        // the checks.
        const ScopedModalPanelHook drive([&](QDialog& panel) {
            auto* progress = qobject_cast<frmEsportazioneStatistica*>(&panel);
            if (progress == nullptr) {
                return static_cast<int>(QDialog::Rejected);
            }
            EXPECT_EQ(unnamedControls(*progress), QStringList()) << "every control is known by its name";
            EXPECT_EQ(progress->cmdAnnulla->text(), QStringLiteral("ANNULLA"));
            EXPECT_TRUE(progress->TimerEsportazione.isActive()) << "the slices begin as the panel shows";
            // With a zero interval Qt fires the timer as soon as the pending events are done, so
            // the window stays usable between slices.
            EXPECT_EQ(progress->TimerEsportazione.interval(), 0);
            // No event loop runs here, so the timer itself does not fire and each slice counted is
            // one called by hand.
            while (progress->outcome() == frmEsportazioneStatistica::Outcome::Running) {
                progress->onTimerEsportazione();
                ++slices;
            }
            EXPECT_FALSE(progress->TimerEsportazione.isActive());
            shown = {progress->pbEsportazione->value(), progress->pbEsportazione->maximum()};
            return progress->result();
        });
        m_presenter->queueAnswer(kAnswerNo);
        EXPECT_TRUE(exportStatistics(context(), m_owner));
    }
    EXPECT_GE(slices, 1);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, (std::pair<int, int>(4, 4))) << "every case of the registry written";
    // Kept for comparison with the run under the real timer at the end.
    const QByteArray whole = readBytes(out);
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_EQ(m_presenter->calls().last().colourCode, kColourGreen);

    // ANNULLA, Esc and the close box stop it: no file, the one that was there kept, nothing else left beside it.
    writeBytes(out, "prima");
    const struct {
        const char* how;
        std::function<void(frmEsportazioneStatistica&)> stop;
    } stops[] = {
        {"ANNULLA", [](frmEsportazioneStatistica& panel) { panel.cmdAnnulla->click(); }},
        {"Esc", [](frmEsportazioneStatistica& panel) { QTest::keyClick(&panel, Qt::Key_Escape); }},
        {"close box",
         [](frmEsportazioneStatistica& panel) {
             // QDialog turns a close event into a rejection only while it is visible, so the panel
             // is shown first.
             panel.show();
             panel.close();
         }},
    };
    for (const auto& stop : stops) {
        m_presenter->clearCalls();
        std::optional<frmEsportazioneStatistica::Outcome> outcome;
        const ScopedModalPanelHook drive([&](QDialog& panel) {
            auto& progress = dynamic_cast<frmEsportazioneStatistica&>(panel);
            stop.stop(progress);
            outcome = progress.outcome();
            EXPECT_FALSE(progress.TimerEsportazione.isActive()) << stop.how;
            progress.onTimerEsportazione(); // a slice already due writes nothing more
            return progress.result();
        });
        m_presenter->queueAnswer(kAnswerNo);
        EXPECT_FALSE(exportStatistics(context(), m_owner)) << stop.how;
        // An empty optional would mean that the panel never opened, and it equals no outcome.
        EXPECT_EQ(outcome, frmEsportazioneStatistica::Outcome::Cancelled) << stop.how;
        EXPECT_EQ(readBytes(out), QByteArray("prima")) << stop.how;
        EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("stat.csv")}) << stop.how;
        ASSERT_EQ(m_presenter->calls().size(), 2) << stop.how;
        EXPECT_EQ(m_presenter->calls().last().kind, ScriptedPresenter::Kind::TimedNotice) << stop.how;
        EXPECT_EQ(m_presenter->calls().last().text,
                  QStringLiteral("Esportazione annullata: nessun file è stato scritto"));
    }

    // Run by its own timer in a real modal loop, it ends by itself.
    m_presenter->clearCalls();
    m_presenter->queueAnswer(kAnswerNo);
    m_owner.show();
    EXPECT_TRUE(exportStatistics(context(), m_owner));
    // The same bytes as the run driven by hand, with the old content replaced: the result does not
    // depend on who calls the slices.
    EXPECT_EQ(readBytes(out), whole);
    // Done last, since the chooser refers to out, a local of this test.
    setExportFileChooser({});
}

} // namespace
