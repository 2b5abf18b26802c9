// The date editor with an empty state, typed into with real key events while a view binding writes every date
// it announces back into it, as the panels' models do: Backspace and typing over a selection edit the digits
// under the mask, the empty mask is the empty value, and the date follows what is typed.
#include "ui/MaskedDateEdit.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

// Texts and dates readable in the failures.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QDate& date, std::ostream* os) {
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("no date"));
}

namespace {

// Keys typed one by one; '\b' is Backspace.
void typeKeys(QWidget* editor, const char* keys) {
    for (const char* key = keys; *key != '\0'; ++key) {
        if (*key == '\b') {
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(editor, QString(QLatin1Char(*key)));
        }
    }
}

class MaskedDateEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(300, 80);
        m_editor->setGeometry(10, 10, 200, 30);
        // The binding of a model: what the editor announces comes straight back to it.
        QObject::connect(m_editor, &MaskedDateEdit::dateChanged, m_editor,
                         [this](const QDate& date) { m_editor->setDate(date); });
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_editor->setFocus();
    }

    QWidget m_window;
    MaskedDateEdit* m_editor = new MaskedDateEdit(&m_window);
};

TEST_F(MaskedDateEditTest, BackspaceAndTypingOverASelectionEditDigitByDigitUnderTheMask) {
    struct Case {
        const char* what;
        QDate start;
        int cursor;    // where the cursor is put, or the selection starts
        int selection; // characters selected from the cursor on; 0: none, -1: all
        const char* keys;
        const char* shown;
        QDate date;
    };
    const QDate june15(1988, 6, 15);
    const Case cases[] = {
        {"backspace at the end", june15, 10, 0, "\b", "15/06/198_", QDate()},
        {"backspace then a digit", june15, 10, 0, "\b9", "15/06/1989", QDate(1989, 6, 15)},
        {"backspace after the day", june15, 3, 0, "\b2", "12/06/1988", QDate(1988, 6, 12)},
        {"backspace after the month", june15, 6, 0, "\b7", "15/07/1988", QDate(1988, 7, 15)},
        {"the year typed over", june15, 6, 4, "1990", "15/06/1990", QDate(1990, 6, 15)},
        {"part of the year typed over", june15, 6, 4, "19", "15/06/19__", QDate()},
        {"the month typed over", june15, 3, 2, "11", "15/11/1988", QDate(1988, 11, 15)},
        {"everything typed over", june15, 0, -1, "01021970", "01/02/1970", QDate(1970, 2, 1)},
        {"everything erased", june15, 0, -1, "\b", "__/__/____", QDate()},
        {"erased digit by digit", june15, 10, 0, "\b\b\b\b\b\b\b\b", "__/__/____", QDate()},
        {"erased then typed again", june15, 10, 0, "\b\b\b\b\b\b\b\b01011999", "01/01/1999", QDate(1999, 1, 1)},
        {"typed into the empty mask", QDate(), 0, 0, "07032024", "07/03/2024", QDate(2024, 3, 7)},
        {"no such day", QDate(), 0, 0, "31022024", "31/02/2024", QDate()},
    };
    for (const Case& c : cases) {
        m_editor->setDate(c.start);
        if (c.selection < 0) {
            m_editor->selectAll();
        } else if (c.selection > 0) {
            m_editor->setSelection(c.cursor, c.selection);
        } else {
            m_editor->setCursorPosition(c.cursor);
        }
        typeKeys(m_editor, c.keys);
        EXPECT_EQ(m_editor->displayText(), QString::fromLatin1(c.shown)) << c.what;
        EXPECT_EQ(m_editor->date(), c.date) << c.what;
    }
}

TEST_F(MaskedDateEditTest, TheProgramStillEmptiesOrSetsTheFieldWhatEverWasTypedInIt) {
    m_editor->setDate(QDate(1988, 6, 15));
    m_editor->setCursorPosition(10);
    typeKeys(m_editor, "\b");
    ASSERT_EQ(m_editor->displayText(), QStringLiteral("15/06/198_"));
    // A half-typed date is no date: emptying the field clears the digits left.
    m_editor->setDate(QDate());
    EXPECT_EQ(m_editor->displayText(), QStringLiteral("__/__/____"));
    m_editor->setDate(QDate(2001, 12, 24));
    EXPECT_EQ(m_editor->displayText(), QStringLiteral("24/12/2001"));
}

TEST_F(MaskedDateEditTest, AnEditorWithADisplayFormEditsTheSameWayOnceFocused) {
    auto* other = new MaskedDateEdit(&m_window);
    other->setGeometry(10, 45, 200, 30);
    other->show();
    other->setDisplayFormat(QStringLiteral("dd, MMM yyyy"));
    QObject::connect(other, &MaskedDateEdit::dateChanged, other, [other](const QDate& date) { other->setDate(date); });
    other->setDate(QDate(2024, 3, 7));
    EXPECT_EQ(other->displayText(), QStringLiteral("07, mar 2024"));
    other->setFocus();
    ASSERT_EQ(other->displayText(), QStringLiteral("07/03/2024"));
    other->setSelection(0, 2);
    typeKeys(other, "12");
    other->setCursorPosition(10);
    typeKeys(other, "\b3");
    EXPECT_EQ(other->displayText(), QStringLiteral("12/03/2023"));
    EXPECT_EQ(other->date(), QDate(2023, 3, 12));
    m_editor->setFocus();
    EXPECT_EQ(other->displayText(), QStringLiteral("12, mar 2023"));
}

} // namespace
