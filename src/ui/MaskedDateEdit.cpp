// The date editor with an empty state.
#include "ui/MaskedDateEdit.h"

#include <QLocale>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace {

// A line edit that keeps its date in m_date and switches between a masked dd/mm/yyyy text for
// editing and an optional display text without focus. Whether an input mask is set tells which
// form is showing. Typing and setDate both update m_date and emit dateChanged; a flag stops a
// listener that calls setDate in reply from rewriting the text under the cursor.
const QString kMask = QStringLiteral("99/99/9999;_");

} // namespace

MaskedDateEdit::MaskedDateEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(kMask);
    connect(this, &QLineEdit::textEdited, this, &MaskedDateEdit::takeTypedText);
}

QString MaskedDateEdit::editText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QDate MaskedDateEdit::parseEditText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    // 31/02/2024 fits the pattern, but the calendar check turns it into a null date.
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    return date.isValid() ? date : QDate();
}

void MaskedDateEdit::setDate(const QDate& date) {
    const QDate value = date.isValid() ? date : QDate();
    if (m_announcingTyped && value == m_date) {
        // A view binding hands back the date just typed (or none, for a date half typed): the text stays as the
        // user is typing it, with its cursor, so that the next digit lands where it belongs.
        return;
    }
    const bool changed = value != m_date;
    m_date = value;
    if (hasFocus() || m_displayFormat.isEmpty()) {
        showEditForm();
    } else {
        showDisplayFormIfComplete();
    }
    if (changed) {
        emit dateChanged(m_date);
    }
}

void MaskedDateEdit::setDisplayFormat(const QString& format) {
    m_displayFormat = format;
    if (!hasFocus()) {
        showDisplayFormIfComplete();
    }
}

void MaskedDateEdit::showEditForm() {
    if (inputMask().isEmpty()) {
        setInputMask(kMask);
    }
    setText(editText(m_date));
}

void MaskedDateEdit::showDisplayFormIfComplete() {
    if (m_displayFormat.isEmpty() || !m_date.isValid()) {
        // A half typed date is left as it stands when focus goes; only a leftover display text is
        // turned back into the edit form.
        if (inputMask().isEmpty()) {
            showEditForm();
        }
        return;
    }
    setInputMask(QString());
    setText(QLocale(QLocale::Italian, QLocale::Italy).toString(m_date, m_displayFormat));
}

void MaskedDateEdit::takeTypedText(const QString& text) {
    const QDate typed = parseEditText(text);
    // Deleting a digit of a complete date announces a null date once; further partial typing
    // compares null with null and stays silent.
    if (typed != m_date) {
        m_date = typed;
        const QScopedValueRollback announcing(m_announcingTyped, true);
        emit dateChanged(m_date);
    }
}

void MaskedDateEdit::focusInEvent(QFocusEvent* event) {
    if (inputMask().isEmpty()) {
        showEditForm();
    }
    QLineEdit::focusInEvent(event);
}

void MaskedDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    showDisplayFormIfComplete();
}
