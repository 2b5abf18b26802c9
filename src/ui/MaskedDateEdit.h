// A date editor with an empty state: while edited it shows the mask "__/__/____" and takes dd/mm/yyyy; a date
// that is not complete or not in the calendar reads as empty. With a display format it shows a complete date in
// that form while it has not the focus ("dd, MMM yyyy" gives "07, mar 2024").
#pragma once

#include <QDate>
#include <QLineEdit>

class MaskedDateEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedDateEdit(QWidget* parent = nullptr);

    // The date shown; a null date when the editor is empty or holds no whole date.
    [[nodiscard]] QDate date() const { return m_date; }
    // Shows the date (a null date empties the editor); emits dateChanged when the value changes. While the editor
    // announces a typed date, being handed that same date back leaves the typed text alone.
    void setDate(const QDate& date);
    // The form of a complete date while the editor has not the focus; empty: always dd/mm/yyyy.
    void setDisplayFormat(const QString& format);

    // The date in the edited form dd/mm/yyyy, and the reading of such a text (null when it is no whole date).
    [[nodiscard]] static QString editText(const QDate& date);
    [[nodiscard]] static QDate parseEditText(const QString& text);

signals:
    void dateChanged(const QDate& date);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showEditForm();
    void showDisplayFormIfComplete();
    void takeTypedText(const QString& text);

    QDate m_date;
    QString m_displayFormat;
    bool m_announcingTyped = false;
};
