// The follow-up trend panel and the radial charts per follow-up, driven through their widgets on a temporary
// program folder: opening for a case (and refusing with fewer than two follow-ups), the points, bands and legend
// on the chart, the emphasis and its blinking, the picture to the clipboard and into a file, the demonstration.
#include "assessment/FollowUpTrend.h"
#include "assessment/ui/FrmFUPRadianti.h"
#include "assessment/ui/TracingChart.h"
#include "assessment/ui/TrendChart.h"
#include "assessment/ui/frmGrafico.h"
#include "context/AppContext.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "core/platform/PlatformLayer.h"
#include "db/DatabaseServices.h"
#include "registry/tables/TracingRow.h"
#include "support/PanelTest.h"
#include "support/QtPrinters.h"
#include "support/RegistryFixture.h"
#include "ui/frmSaveImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPresenter::Kind;
// The number also stands inside the expected error text "[3120007]" of the failed-read test, so
// the two must change together.
constexpr qint64 kTrendPatient = 3120007;

// Each test writes its visits into the fixture's database, then opens the panel through a modal
// hook or loads it directly. Modal openings are answered at once, so no test waits for a user.
class TrendPanelTest : public PanelTest {
protected:
    // The row is inserted first and its QO is set by a second statement, addressed by the ID that
    // the insert returned. The QVariant lets a caller pass a value of whatever type the column
    // should hold.
    void addTracing(int ordinal, const std::optional<QDate>& date, const QVariant& qo) {
        const qint64 id = registry_rows::insertTracing(db(), kTrendPatient, ordinal, QStringLiteral("ERCMAR80"), date);
        // A fatal assertion in a void helper leaves only the helper. The calling test goes on and
        // would then fail on its own checks.
        ASSERT_TRUE(EseguiComandoSQL(db(), QStringLiteral("UPDATE Tracciati SET QO = ?1 WHERE ID = ?2"), {qo, id}));
    }
    // Three visits: base, alert and alarm level.
    void addThreeVisits() {
        // The visits go in as 2, 1, 3 on purpose: the panel must put them in ordinal order itself,
        // which the ordinals check in the opening test relies on. The values climb one level per
        // visit, with 8.5 inside the base range of 0 to 15.
        addTracing(2, QDate(2024, 6, 3), 22.4);
        addTracing(1, QDate(2024, 1, 15), 8.5);
        addTracing(3, QDate(2025, 1, 20), 36.75);
    }

    // The panels opened modally, by name; each is handed to m_inspect while it is open.
    QStringList m_opened;
    // May stay empty, in which case a panel is only recorded and dismissed. The lambdas set here
    // capture locals of the test by reference, so panels must be opened while those locals are
    // still alive.
    std::function<void(QDialog&)> m_inspect;
    // Declared after the two members its lambda uses. Members are destroyed in reverse order, so
    // the hook goes before the list and the function it reaches through this.
    ScopedModalPanelHook m_panels{[this](QDialog& panel) {
        m_opened << panel.objectName();
        if (m_inspect) {
            m_inspect(panel);
        }
        // The answer a user would give by closing the panel. Code under test that waits for an
        // accepted result gets none from this hook.
        return static_cast<int>(QDialog::Rejected);
    }};
};

TEST_F(TrendPanelTest, OpensForTheCaseWithItsPointsCaptionsListsAndLegend) {
    addThreeVisits();
    // The checks sit in a lambda that might not run at all, which would let the test pass with
    // nothing checked. The flag is set after the cast assertion, because that assertion leaves
    // only the lambda, so a wrong panel type also keeps it false.
    bool inspected = false;
    m_inspect = [&](QDialog& dialog) {
        auto* panel = qobject_cast<frmGrafico*>(&dialog);
        ASSERT_NE(panel, nullptr);
        inspected = true;
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Charting system"));
        EXPECT_EQ(panel->Chart->title(), QStringLiteral("Visite sig.ra : Èrcoli"));
        EXPECT_TRUE(panel->Chart->titleShown());
        EXPECT_EQ(panel->Chart->seriesLabel(), QStringLiteral("trend QO"));
        QList<int> ordinals;
        QStringList dates;
        for (const TrendPoint& point : panel->Chart->points()) {
            ordinals << point.ordinal;
            dates << point.dateText;
        }
        EXPECT_EQ(ordinals, (QList<int>{1, 2, 3}));
        EXPECT_EQ(dates, (QStringList{QStringLiteral("15/01/2024"), QStringLiteral("03/06/2024"),
                                      QStringLiteral("20/01/2025")}));
        // Loading ran the emphasis once: the trend line stands out.
        EXPECT_EQ(panel->Chart->pen().width, 16);
        EXPECT_EQ(panel->Chart->pen().colour, QColor(128, 128, 255));

        const struct {
            QComboBox* box;
            QStringList entries;
        } lists[] = {
            {panel->Combotipo,
             {QStringLiteral("line"), QStringLiteral("bar"), QStringLiteral("pie"), QStringLiteral("scat")}},
            {panel->Combo2d3d, {QStringLiteral("2-dim"), QStringLiteral("3-dim")}},
            {panel->ComboSpline, {QStringLiteral("line"), QStringLiteral("spline")}},
        };
        // Comparing the whole list catches a missing, an extra and a misplaced entry alike. Index
        // 0 must be selected at opening, so the order of the entries also decides the default.
        for (const auto& list : lists) {
            QStringList entries;
            for (int i = 0; i < list.box->count(); ++i) {
                entries << list.box->itemText(i);
            }
            EXPECT_EQ(entries, list.entries);
            EXPECT_EQ(list.box->currentIndex(), 0);
        }
        const struct {
            QWidget* control;
            const char* name;
            const char* tip;
        } pictures[] = {
            {panel->Picture1, "Picture1", "trend regression line"},
            {panel->Picture2, "Picture2", "clipboard"},
            {panel->Picture23, "Picture23", "save file"},
            {panel->Command1, "Command1", "OQ Followup grafi"},
        };
        for (const auto& picture : pictures) {
            EXPECT_EQ(picture.control->objectName(), QString::fromLatin1(picture.name));
            EXPECT_EQ(picture.control->toolTip(), QString::fromLatin1(picture.tip));
        }
        EXPECT_EQ(panel->chkTrendLampeggiante->text(), QStringLiteral("Active"));
        EXPECT_FALSE(panel->chkTrendLampeggiante->isChecked());
        EXPECT_EQ(panel->TimerTrendLampeggiante->interval(), 444);
        // The interval is already set while the timer stands still, since ticks must wait until
        // the box is checked.
        EXPECT_FALSE(panel->TimerTrendLampeggiante->isActive());
        EXPECT_EQ(panel->Command2->text(), QStringLiteral("CHIUDI"));
        // isHidden looks at the widget's own hidden state, so the check does not depend on the
        // panel being on screen.
        EXPECT_TRUE(panel->picClipboard->isHidden());

        // The alert and alarm levels carry the same description and differ only in title and
        // colour.
        const QString alert =
            QStringLiteral("Valori di attenzione con indicazione ad intervenire per Dolore Pelvico Cronico");
        const std::array<std::pair<QString, QString>, 3> legend{{
            {QStringLiteral("LIVELLO BASE"),
             QStringLiteral("Valori assimilabili alla popolazione ginecologica normale. Nessuna indicazione")},
            {QStringLiteral("LIVELLO ALLERTA"), alert},
            {QStringLiteral("LIVELLO ALLARME"), alert},
        }};
        for (std::size_t level = 0; level < legend.size(); ++level) {
            EXPECT_EQ(panel->lbLivello[level]->text(), legend[level].first);
            EXPECT_EQ(panel->lbDescrizioneLivello[level]->text(), legend[level].second);
            // QColor::name gives the form #rrggbb, so the box's style sheet must spell the legend
            // colour the same way, in lower case.
            EXPECT_TRUE(panel->shpLivello[level]->styleSheet().contains(trendLegend()[level].colour.name()));
        }
        EXPECT_EQ(panel->lbIntervalloBase->text(), QStringLiteral("da 0 fino a 15"));
    };
    // The result tells whether the chart was opened, not how it was closed: it is true here
    // although the hook answers Rejected.
    EXPECT_TRUE(openFollowUpTrend(context(), kTrendPatient, QStringLiteral("Èrcoli"), nullptr));
    EXPECT_TRUE(inspected);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("frmGrafico")});
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

TEST_F(TrendPanelTest, FewerThanTwoFollowUpsOrAFailedReadOpenNoChart) {
    // None, then one.
    EXPECT_FALSE(openFollowUpTrend(context(), kTrendPatient, QStringLiteral("Rossi"), nullptr));
    addTracing(1, QDate(2024, 1, 15), 18.0);
    EXPECT_FALSE(openFollowUpTrend(context(), kTrendPatient, QStringLiteral("Rossi"), nullptr));
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 2);
    for (const ScriptedPresenter::Call& notice : notices) {
        EXPECT_EQ(notice.text, QStringLiteral("\r\nAlmeno due punti di follow-up per il grafico di trend, Grazie"));
        EXPECT_EQ(notice.durationMs, 2222);
    }

    // A registry that cannot be read says so, instead of claiming the case has too few follow-ups.
    m_presenter->clearCalls();
    // Dropping the table makes the next read fail. It has to come after the checks that need a
    // readable table, because nothing in this test creates it again.
    ASSERT_TRUE(EseguiComandoSQL(db(), QStringLiteral("DROP TABLE Tracciati"), {}));
    EXPECT_FALSE(openFollowUpTrend(context(), kTrendPatient, QStringLiteral("Rossi"), nullptr));
    // Exactly one call proves that the notice about too few follow-ups is not shown on top of the
    // error.
    ASSERT_EQ(m_presenter->calls().size(), 1);
    // A copy, because the presenter's calls are cleared before the text is compared again with
    // that of the directly opened panel.
    const ScriptedPresenter::Call error = m_presenter->calls().front();
    EXPECT_EQ(error.kind, Kind::OkPanel);
    EXPECT_EQ(error.colourCode, kColourRed);
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("ACCESSO DATI AI FOLLOW-UP [3120007] NON RIUSCITO\r\n")))
        << error.text.toStdString();
    // The same when the panel is opened directly.
    m_presenter->clearCalls();
    frmGrafico direct(context(), kTrendPatient, trendTitle(QStringLiteral("Rossi")));
    EXPECT_EQ(openModalPanel(direct), QDialog::Rejected);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls().front().text, error.text);
    // The hook records every panel it is given, so an empty list shows that no dialog reached it.
    // The Rejected above therefore comes from the panel failing to load, not from the hook's
    // answer.
    EXPECT_TRUE(m_opened.isEmpty());
}

// The colour a band of this level paints on white.
QColor bandOnWhite(int level) {
    const QColor colour = trendLegend()[static_cast<std::size_t>(level)].colour;
    // Paints a channel at alpha 96 of 255 over white, in integers, with 127 added so that the
    // division rounds to nearest. A channel of 0 gives (0 + 40545 + 127) / 255 = 159, one of 128
    // gives 52960 / 255 = 207, and 255 stays 255.
    const auto blend = [](int channel) { return (channel * 96 + 255 * (255 - 96) + 127) / 255; };
    return QColor(blend(colour.red()), blend(colour.green()), blend(colour.blue()));
}

TEST_F(TrendPanelTest, ThePictureShowsTheLevelBandsBehindEachVisitsPoint) {
    addThreeVisits();
    frmGrafico panel(context(), kTrendPatient, trendTitle(QStringLiteral("Rossi")));
    // Loading this way does not pass through the modal hook, so the panel stays open for the test
    // and m_opened stays empty.
    ASSERT_TRUE(load(panel));
    // The size must be set before the picture and the geometry are taken. Both are then computed
    // for the same 600 by 420 area, and geometry coordinates can be used as pixel positions in the
    // picture.
    panel.Chart->resize(600, 420);
    const QImage picture = panel.Chart->picture();
    const TrendGeometry geometry = panel.Chart->geometryNow();
    ASSERT_EQ(geometry.points.size(), 3);
    // One index serves for point, band and legend colour. This works only because the visits, once
    // sorted, lie one per level in rising order: 8.5, 22.4, 36.75.
    for (int level = 0; level < 3; ++level) {
        // Inside the band, beside the point of the visit of that level (base, alert, alarm in order), away from
        // the line and the point.
        const QPointF point = *geometry.points[level];
        const QRectF& band = geometry.bands[static_cast<std::size_t>(level)];
        ASSERT_TRUE(band.contains(point)) << level;
        // Three pixels in from the band's left edge, at half its height, which keeps the probe off
        // the band's borders.
        const QPoint probe(static_cast<int>(band.left()) + 3, static_cast<int>(band.center().y()));
        const QColor seen = picture.pixelColor(probe);
        const QColor expected = bandOnWhite(level);
        // A difference of up to 3 per channel is allowed, since the painter may round the blend
        // differently from bandOnWhite. The point below is compared exactly, because its fill is
        // not blended.
        EXPECT_LE(std::abs(seen.red() - expected.red()), 3) << level;
        EXPECT_LE(std::abs(seen.green() - expected.green()), 3) << level;
        EXPECT_LE(std::abs(seen.blue() - expected.blue()), 3) << level;
        // The point itself is filled with its level's colour.
        EXPECT_EQ(picture.pixelColor(point.toPoint()), trendLegend()[static_cast<std::size_t>(level)].colour) << level;
    }
}

TEST_F(TrendPanelTest, TheActiveBoxBlinksTheTrendLineOnTheTimersTicks) {
    addThreeVisits();
    frmGrafico panel(context(), kTrendPatient, trendTitle(QStringLiteral("Rossi")));
    ASSERT_TRUE(load(panel));
    ASSERT_EQ(panel.Chart->pen().width, 16);
    panel.chkTrendLampeggiante->click();
    EXPECT_TRUE(panel.TimerTrendLampeggiante->isActive());
    QList<int> widths;
    for (int tick = 0; tick < 3; ++tick) {
        // Invoking the signal directly runs the connected slots before the call returns, so three
        // ticks need neither an event loop nor 444 ms of waiting each.
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.TimerTrendLampeggiante, "timeout", Qt::DirectConnection));
        widths << panel.Chart->pen().width;
    }
    // Loading left the width at 16, so the first tick takes the line away, the second brings it
    // back and the third takes it away again.
    EXPECT_EQ(widths, (QList<int>{0, 16, 0}));
    panel.chkTrendLampeggiante->click();
    EXPECT_FALSE(panel.TimerTrendLampeggiante->isActive());
    // The picture button toggles by hand.
    panel.Picture1->click();
    // The last tick left the width at 0 and unchecking the box does not restore it. One click
    // therefore brings it to 16; had the uncheck restored the line, the click would have ended at
    // 0.
    EXPECT_EQ(panel.Chart->pen().width, 16);
}

TEST_F(TrendPanelTest, ClipboardAndSaveHandOverTheChartsPicture) {
    addThreeVisits();
    frmGrafico panel(context(), kTrendPatient, trendTitle(QStringLiteral("Rossi")));
    ASSERT_TRUE(load(panel));
    panel.Chart->resize(500, 360);

    panel.Picture2->click();
    ASSERT_EQ(m_desktop.clipboardPictures.size(), 1);
    // The image is compared with a freshly drawn one, so drawing the unchanged chart twice must
    // give identical pixels.
    EXPECT_EQ(m_desktop.clipboardPictures.front().image, panel.Chart->picture());
    EXPECT_TRUE(m_desktop.clipboardPictures.front().svg.contains("<svg"));
    EXPECT_FALSE(panel.picClipboard->pixmap().isNull());
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text,
              QStringLiteral("Immagine WMF disponibile in clipboard\r\n\r\nUsate <incolla> in un contenitore grafico"));
    EXPECT_EQ(notices.front().durationMs, 1500);

    // The save panel gets the chart's picture and writes it as a bitmap.
    QString written;
    m_inspect = [&](QDialog& dialog) {
        auto* save = qobject_cast<frmSaveImage*>(&dialog);
        ASSERT_NE(save, nullptr);
        EXPECT_FALSE(save->PicPreview->pixmap().isNull());
        save->Option1[1]->click();
        save->Option2[1]->click();
        save->txtNomeFile->setText(QStringLiteral("TRENDQO"));
        // The path is asked from the save panel itself, so the test does not repeat how folder and
        // extension are put together. It stays empty if the hook never runs or the cast fails, and
        // the existence check then fails.
        written = save->targetPath(QStringLiteral("TRENDQO"), frmSaveImage::Format::Bitmap);
        save->cmdSalvaBitmapNI->click();
    };
    panel.Picture23->click();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("frmSaveImage")});
    ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
    const QImage file(written);
    EXPECT_EQ(file.size(), QSize(500, 360));
    // Both sides are brought to one pixel format before comparing, since an image read from a file
    // need not come back in the format the chart drew in.
    EXPECT_EQ(file.convertToFormat(QImage::Format_RGB32), panel.Chart->picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(TrendPanelTest, TheDemonstrationButtonTellsAndOpensTheRadialCharts) {
    addThreeVisits();
    frmGrafico panel(context(), kTrendPatient, trendTitle(QStringLiteral("Rossi")));
    ASSERT_TRUE(load(panel));
    panel.Command1->click();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("FrmFUPRadianti")});
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, QStringLiteral("finestra dimostrativa ..."));
    EXPECT_EQ(notices.front().durationMs, 2222);
}

// Uses no fixture: the panel is built without a context, and the tracings are made in memory.
TEST(FollowUpRadialCharts, FourChartsWithCaptionsDesignedAndSampleValues) {
    // The sample values are the draws that follow the seed, row by row and chart by chart.
    constexpr std::uint32_t kSeed = 4061;
    // The expected values are drawn first, then the same seed is set again just before the panel
    // is built, so the panel repeats the sequence. An extra draw in the panel, or another order,
    // would shift all values after it.
    seedRandom(kSeed);
    std::array<ChartRowValues, 3> expected{};
    // Three sets for four charts, as the first chart shows designed values instead of draws. Each
    // set takes ten draws: eight for the first rows and two for the ninth.
    for (ChartRowValues& values : expected) {
        for (int row = 0; row < 8; ++row) {
            values[static_cast<std::size_t>(row)] = RandomInRange(0, 50);
        }
        const int first = RandomInRange(0, 50);
        // The ninth row is the mean of two draws. Dividing by 2.0 keeps the half, so 7 and 10 give
        // 8.5 and not 8.
        values[8] = (first + RandomInRange(0, 50)) / 2.0;
    }
    seedRandom(kSeed);
    FrmFUPRadianti panel;
    panel.load();
    seedRandom();

    EXPECT_EQ(panel.windowTitle(), QStringLiteral("ENDOMETRIOSI - trend analysis delle recidive nel periodo"));
    EXPECT_EQ(panel.Command1->text(), QStringLiteral("INDICATORI"));
    EXPECT_EQ(panel.Command2->text(), QStringLiteral("CHIUDI"));
    const std::array<const char*, 4> captions{"Follow up: 1", "Follow up : 2", "Follow up : 3", "Follow up : 4"};
    const std::array<const char*, 4> tips{"Grafico OQ : 10/10/2005", "Grafico OQ : 10/10/2005 (2)",
                                          "Grafico OQ : 10/10/2005 (3)", "Grafico OQ : 10/10/2005 (4)"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Object names count from 1 while the array counts from 0, so OQGraph[0] is named
        // OQGraph(1).
        EXPECT_EQ(panel.OQGraph[i]->objectName(), QStringLiteral("OQGraph(%1)").arg(i + 1));
        EXPECT_EQ(panel.lbEtichetta[i]->text(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(panel.lbEtichetta[i]->toolTip(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(panel.OQGraph[i]->toolTip(), QString::fromLatin1(tips[i]));
        // The random sets start at the second chart, hence the shift by one: chart index 1 is
        // compared with expected[0].
        EXPECT_EQ(panel.OQGraph[i]->rows(), i == 0 ? designedFollowUpValues() : expected[i - 1]);
        // Side by side, each caption box 30 twips under its chart.
        const QRect chart = panel.OQGraph[i]->geometry();
        // At 15 twips per pixel, 30 twips make the 2 pixels added here.
        EXPECT_EQ(panel.Etichetta[i]->geometry().top(), chart.top() + chart.height() + 2);
        EXPECT_EQ(panel.Etichetta[i]->geometry().left(), chart.left());
        if (i > 0) {
            // QRect::right is the last column inside the rectangle, so a greater left edge means
            // that the charts do not overlap, though they may touch.
            EXPECT_GT(chart.left(), panel.OQGraph[i - 1]->geometry().right());
        }
    }

    // Shown for a case: each follow-up's chart under its line, in their order; a fifth has no place, and with
    // fewer than four the charts left over are hidden (no sample ever shows under a patient's dates).
    QList<TracingRow> tracings;
    // The null entry stands for a visit without a date, which must still take its place and show
    // "n.r." instead of a date.
    const char* dates[] = {"2024-01-15", "2024-06-03", nullptr, "2025-01-20", "2025-02-02"};
    for (int i = 0; i < 5; ++i) {
        TracingRow row;
        row.setValue(u"OrdinaleFollowup", i + 1);
        row.setValue(u"DataTracciato", dates[i] != nullptr
                                           ? QVariant(QDate::fromString(QString::fromLatin1(dates[i]), Qt::ISODate))
                                           : QVariant());
        row.setValue(u"IDM", i + 1);
        // IDM and CDD differ from visit to visit, so a chart filled from the wrong row is noticed.
        // The third visit, for example, has IDM 3 and CDD 1.0.
        row.setValue(u"CDD", 0.5 * i);
        tracings << row;
    }
    panel.showFollowUps(tracings);
    QStringList shown;
    for (std::size_t i = 0; i < panel.lbEtichetta.size(); ++i) {
        shown << panel.lbEtichetta[i]->text();
        const ChartRowValues rows = panel.OQGraph[i]->rows();
        EXPECT_EQ(rows[0], static_cast<double>(i + 1));   // IDM
        EXPECT_EQ(rows[3], 0.5 * static_cast<double>(i)); // CDD
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1 - 15/01/2024"), QStringLiteral("2 - 03/06/2024"),
                                  QStringLiteral("3 - n.r."), QStringLiteral("4 - 20/01/2025")}));
    // The same panel has just shown four charts, so this also checks that charts already in use
    // are hidden again when fewer visits follow.
    panel.showFollowUps(tracings.mid(0, 1));
    EXPECT_FALSE(panel.OQGraph[0]->isHidden());
    for (std::size_t i = 1; i < panel.OQGraph.size(); ++i) {
        EXPECT_TRUE(panel.OQGraph[i]->isHidden());
        EXPECT_TRUE(panel.Etichetta[i]->isHidden());
    }

    // INDICATORI switches the first series' filled area off on every chart, and on again.
    for (int expectedStyle : {kLineStyleLines, kLineStyleArea}) {
        // The first click must give lines and the second the area again, so the charts have to
        // start with the area style.
        panel.Command1->click();
        for (TracingChart* chart : panel.OQGraph) {
            // Three of the charts are hidden at this point, and the switch must reach them as
            // well.
            EXPECT_EQ(chart->lineStyle(), expectedStyle);
        }
    }
}

} // namespace
