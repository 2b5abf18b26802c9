// The three message panels on screen: fonts by length, signs by colour code, keys, answers, and the presenter.
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedPresenter.h"
#include "ui/ColourSign.h"
#include "ui/FRMspotTemporizzato.h"
#include "ui/PanelSupport.h"
#include "ui/WidgetPresenter.h"
#include "ui/frmOKGrazie.h"
#include "ui/frmSINOpiccola.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs action on the modal panel as soon as it is up.
void onModal(std::function<void(QWidget&)> action) {
    // The timer fires only when an event loop runs, here the one inside the panel's exec(), so
    // onModal must be called before the panel opens. The action is copied into the lambda because
    // the parameter is gone by then.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(*modal);
    });
}

// Expected point size and weight for one message length, given for each panel apart because the
// two switch fonts at different lengths.
struct FontCase {
    int length;
    int okPoints;
    bool okBold;
    int yesNoPoints;
    bool yesNoBold;
};

class MessageFontTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(MessageFontTest, LabelFontFollowsTheLengthOfTheMessage) {
    const FontCase c = GetParam();
    const QString message(c.length, QLatin1Char('x'));

    frmOKGrazie ok;
    ok.prepare(kColourNone, message, {});
    ok.show();
    EXPECT_EQ(ok.lbMessaggio->font().pointSize(), c.okPoints);
    EXPECT_EQ(ok.lbMessaggio->font().bold(), c.okBold);
    EXPECT_EQ(ok.lbMessaggio->text(), message);

    frmSINOpiccola yesNo;
    yesNo.prepare(kColourNone, message, {});
    yesNo.show();
    EXPECT_EQ(yesNo.lbMessaggio->font().pointSize(), c.yesNoPoints);
    EXPECT_EQ(yesNo.lbMessaggio->font().bold(), c.yesNoBold);
}

// The lengths sit on both sides of each switch. The OK panel is 12 bold up to 49, 10 bold from 50
// to 69 and 8 plain from 70; the yes/no panel already goes to 8 plain at 60. A message of 65 is
// therefore 10 bold in one and 8 plain in the other.
INSTANTIATE_TEST_SUITE_P(Lengths, MessageFontTest,
                         ::testing::Values(FontCase{0, 12, true, 12, true}, FontCase{49, 12, true, 12, true},
                                           FontCase{50, 10, true, 10, true}, FontCase{59, 10, true, 10, true},
                                           FontCase{60, 10, true, 8, false}, FontCase{65, 10, true, 8, false},
                                           FontCase{69, 10, true, 8, false}, FontCase{70, 8, false, 8, false},
                                           FontCase{400, 8, false, 8, false}));

// Which sign a colour code must light; both false means that no sign shows.
struct SignCase {
    int colourCode;
    bool red;
    bool green;
};

class SignTest : public ::testing::TestWithParam<SignCase> {};

TEST_P(SignTest, ColourCodeChoosesTheSign) {
    const SignCase c = GetParam();
    frmOKGrazie ok;
    ok.prepare(c.colourCode, QStringLiteral("x"), {});
    // A widget in a window that is not shown reports itself as not visible, so the signs can be
    // checked only after show().
    ok.show();
    EXPECT_EQ(ok.aniRosso->isVisible(), c.red);
    EXPECT_EQ(ok.aniVerde->isVisible(), c.green);

    frmSINOpiccola yesNo;
    yesNo.prepare(c.colourCode, QStringLiteral("x"), {});
    yesNo.show();
    EXPECT_EQ(yesNo.aniRosso->isVisible(), c.red);
    EXPECT_EQ(yesNo.aniVerde->isVisible(), c.green);
}

// White and an unknown code such as 12345 behave like no colour: neither sign appears.
INSTANTIATE_TEST_SUITE_P(Codes, SignTest,
                         ::testing::Values(SignCase{kColourNone, false, false}, SignCase{kColourRed, true, false},
                                           SignCase{kColourGreen, false, true}, SignCase{kColourWhite, false, false},
                                           SignCase{12345, false, false}));

// The title is set by prepare() alone, so neither panel needs showing. Each panel class stands for
// one of the two cases.
TEST(MessagePanels, CaptionIsAssistenteUnlessATitleIsGiven) {
    frmOKGrazie plain;
    plain.prepare(kColourNone, QStringLiteral("x"), {});
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Assistente"));
    frmSINOpiccola titled;
    titled.prepare(kColourNone, QStringLiteral("x"), QStringLiteral("ERRORE DI SISTEMA"));
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("ERRORE DI SISTEMA"));
}

// Sizes and positions are pixels fixed by the constructor; prepare() and show() are not needed for
// them.
TEST(MessagePanels, LayoutComesFromTwips) {
    frmOKGrazie ok;
    EXPECT_EQ(ok.size(), QSize(432, 230));
    EXPECT_EQ(ok.btSiNo->geometry(), QRect(164, 200, 109, 24));
    EXPECT_EQ(ok.aniRosso->geometry(), QRect(353, 71, 61, 75));
    frmSINOpiccola yesNo;
    EXPECT_EQ(yesNo.size(), QSize(454, 234));
    EXPECT_EQ(yesNo.btsiNoOk->geometry(), QRect(72, 199, 87, 24));
    EXPECT_EQ(yesNo.btsiNoNo->geometry(), QRect(169, 199, 87, 24));
    // The object name carries an index in parentheses and differs from the member's name, so a
    // search by name has to use this form.
    EXPECT_EQ(yesNo.btsiNoOk->objectName(), QStringLiteral("btsiNo(0)"));
}

TEST(MessagePanels, LineBreaksShowAsLinesAndMarkupAsText) {
    frmOKGrazie ok;
    ok.prepare(kColourNone, QStringLiteral("<b>uno</b>\r\n\r\ndue"), {});
    // Each CR LF pair becomes one line feed, the blank line between the words stays, and the tags
    // remain as typed.
    EXPECT_EQ(ok.lbMessaggio->text(), QStringLiteral("<b>uno</b>\n\ndue"));
    EXPECT_EQ(ok.lbMessaggio->textFormat(), Qt::PlainText);
}

// One way of closing the open panel, and the answer it must leave.
struct KeyCase {
    const char* name;
    std::function<void(frmSINOpiccola&)> act;
    int answer;
};

TEST(YesNoPanel, EveryWayOfClosingGivesItsAnswer) {
    const KeyCase cases[] = {
        {"OK button", [](frmSINOpiccola& p) { p.btsiNoOk->click(); }, kAnswerOk},
        {"NO button", [](frmSINOpiccola& p) { p.btsiNoNo->click(); }, kAnswerNo},
        {"Enter", [](frmSINOpiccola& p) { QTest::keyClick(&p, Qt::Key_Return); }, kAnswerOk},
        {"keypad Enter", [](frmSINOpiccola& p) { QTest::keyClick(&p, Qt::Key_Enter); }, kAnswerOk},
        {"Esc", [](frmSINOpiccola& p) { QTest::keyClick(&p, Qt::Key_Escape); }, kAnswerNo},
        {"close box", [](frmSINOpiccola& p) { p.close(); }, kAnswerNo},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelAnswer() = c.answer == kAnswerOk ? kAnswerNo : kAnswerOk; // the opposite, to see it change
        frmSINOpiccola panel;
        panel.prepare(kColourRed, QStringLiteral("Do you wish to continue anyway?"), {});
        // Scheduled before exec(), which blocks until the action closes the panel. The cast holds
        // because this panel is the modal one while exec() runs.
        onModal([&c](QWidget& modal) { c.act(static_cast<frmSINOpiccola&>(modal)); });
        // The answer arrives twice, as the result of exec() and in the shared PanelAnswer, and the
        // two must agree.
        EXPECT_EQ(panel.exec(), c.answer);
        EXPECT_EQ(PanelAnswer(), c.answer);
    }
}

TEST(MessagePanel, OkEnterAndEscClearMessageTextAndClose) {
    const std::function<void(frmOKGrazie&)> ways[] = {
        [](frmOKGrazie& p) { p.btSiNo->click(); },
        [](frmOKGrazie& p) { QTest::keyClick(&p, Qt::Key_Return); },
        [](frmOKGrazie& p) { QTest::keyClick(&p, Qt::Key_Escape); },
    };
    for (const auto& way : ways) {
        // Set again on each pass, because closing the panel empties it; otherwise the later ways
        // would start from an empty text and prove nothing.
        MessageText() = QStringLiteral("testo");
        frmOKGrazie panel;
        panel.prepare(kColourNone, MessageText(), {});
        onModal([&way](QWidget& modal) { way(static_cast<frmOKGrazie&>(modal)); });
        panel.exec();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_TRUE(MessageText().isEmpty());
    }
}

// Goes through the free functions that callers use, so the installed presenter, the panel it
// creates and the shared answer and text are tested together.
TEST(WidgetPresenter, QuestionsAndMessagesRunThroughTheRealPanels) {
    // Kept so that the end of the test can put it back; the presenter is shared by the whole
    // program.
    auto previous = setMessagePresenter(std::make_unique<WidgetPresenter>());

    onModal([](QWidget& modal) {
        EXPECT_EQ(modal.objectName(), QStringLiteral("frmSINOpiccola"));
        EXPECT_EQ(modal.findChild<QLabel*>(QStringLiteral("lbMessaggio"))->text(), QStringLiteral("Continuare?"));
        // Closes the question as OK; until then AskYesNo below does not return.
        QTest::keyClick(&modal, Qt::Key_Return);
    });
    EXPECT_EQ(AskYesNo(kColourGreen, QStringLiteral("Continuare?"), QStringLiteral("DOMANDA")), kAnswerOk);
    EXPECT_EQ(PanelAnswer(), kAnswerOk);
    EXPECT_EQ(MessageText(), QStringLiteral("Continuare?")); // the question leaves MessageText alone

    // ShowOkPanel is called with a colour only and takes its message from here, so the text must
    // be set first.
    MessageText() = QStringLiteral("Messaggio preparato");
    onModal([](QWidget& modal) {
        EXPECT_EQ(modal.objectName(), QStringLiteral("frmOKGrazie"));
        EXPECT_EQ(modal.findChild<QLabel*>(QStringLiteral("lbMessaggio"))->text(),
                  QStringLiteral("Messaggio preparato"));
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
    ShowOkPanel(kColourRed);
    EXPECT_TRUE(MessageText().isEmpty());

    setMessagePresenter(std::move(previous));
}

TEST(WidgetPresenter, NoticeDefaultsBeepsAndIsReplacedByTheNextOne) {
    // In place before the first notice, so that its beep is counted and not sounded.
    ScopedRecordingDesktop desktop;
    auto previous = setMessagePresenter(std::make_unique<WidgetPresenter>());

    // An empty text and a duration of 0 ask for the defaults: the standard thanks and 1500 ms.
    ShowTimedNotice({}, 0, true);
    // A QPointer turns null when its widget is deleted, so it can still be tested after the next
    // notice has replaced this one.
    QPointer<FRMspotTemporizzato> first = WidgetPresenter::openNotice();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->lbMessaggioSpot->text(), QStringLiteral("processed, thanks..."));
    EXPECT_EQ(first->TimerSpot.interval(), 1500);
    EXPECT_TRUE(first->TimerSpot.isActive());
    EXPECT_EQ(desktop.beeps, 1);

    ShowTimedNotice(QStringLiteral("Registrato"), 800, true);
    FRMspotTemporizzato* second = WidgetPresenter::openNotice();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    // Either outcome is accepted: the first notice already deleted, or hidden and waiting for
    // deletion.
    EXPECT_TRUE(first == nullptr || !first->isVisible());
    EXPECT_EQ(second->TimerSpot.interval(), 800);
    EXPECT_EQ(desktop.beeps, 2);

    second->onTimerSpot(); // what the timer does when it fires
    EXPECT_FALSE(second->isVisible());
    // Deferred deletions wait for an event loop, and none is running here, so they are carried out
    // by hand before the notice is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WidgetPresenter::openNotice(), nullptr);

    setMessagePresenter(std::move(previous));
}

// The least a QoPanel needs, an object name, so that the tests below see the behaviour of the base
// class alone.
class ConfirmingPanel final : public QoPanel {
public:
    ConfirmingPanel() : QoPanel(QStringLiteral("frmProva")) {}
};

TEST(PanelBase, EscAsksBeforeClosingWhenTheSettingIsOn) {
    struct Case {
        bool confirm;
        std::optional<int> answer; // queued answer, none when no question is expected
        bool closes;
    };
    // With the setting on, NO keeps the panel open and OK closes it; with it off, Esc closes at
    // once and no question may be logged.
    const Case cases[] = {{true, kAnswerNo, false}, {true, kAnswerOk, true}, {false, std::nullopt, true}};
    for (const Case& c : cases) {
        // A new presenter for each case, so that neither logged calls nor unused answers carry
        // over.
        ScopedScriptedPresenter presenter;
        settings().ConfermaUscitaProgramma = SettingFromBool(c.confirm);
        if (c.answer) {
            presenter->queueAnswer(*c.answer);
        }
        ConfirmingPanel panel;
        panel.show();
        QTest::keyClick(&panel, Qt::Key_Escape);
        EXPECT_EQ(panel.isVisible(), !c.closes);
        // Has to stop the test on a mismatch, since front() below needs a logged call.
        ASSERT_EQ(presenter->calls().size(), c.answer ? 1 : 0);
        if (c.answer) {
            const ScriptedPresenter::Call& call = presenter->calls().front();
            EXPECT_EQ(call.kind, ScriptedPresenter::Kind::YesNo);
            EXPECT_EQ(call.colourCode, kColourRed);
            EXPECT_EQ(call.title, QStringLiteral("EXIT PANEL"));
            EXPECT_EQ(call.text, QStringLiteral("Panel will be closed\r\n\r\nDo you confirm?"));
        }
    }
    // The settings are shared and outlive this test, and the last case left the confirmation off.
    settings().ConfermaUscitaProgramma = SettingFromBool(true);
}

// The hook receives the panel in place of a modal run, so nothing blocks and no timer is needed to
// close it. Its result, 7 here, is passed back unchanged as that of openModalPanel.
TEST(PanelBase, ModalOpeningGoesThroughTheHook) {
    QStringList opened;
    ScopedModalPanelHook hook([&opened](QDialog& panel) {
        opened << panel.objectName();
        return 7;
    });
    ConfirmingPanel panel;
    EXPECT_EQ(openModalPanel(panel), 7);
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmProva")});
}

} // namespace
