// The switch help frmShellSwitches.
#include "app/frmShellSwitches.h"

#include "app/frmSplashAutore.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Shows the list of command-line switches as a panel and also offers it as plain text lines. Both
// forms are made from the same rows, headings and note, so a switch added to the table appears in
// each. The ways out differ: the CLOSE button shows the credits splash and then accepts, whereas
// Enter rejects the panel without the credits. A click on the emblem shows the credits and leaves
// the panel open.
struct SwitchRow {
    const char* name;
    const char* explanation;
};

// The texts are decoded as Latin-1, so a character outside that set would come out wrong.
constexpr SwitchRow kRows[] = {
    {"[system]", "will call maintenance System Settings module"},
    {"[profiler]", "will call NELTA profiler (only granted password)"},
    {"[recovery]", "will call the Disaster Recovery panel"},
    {"[tutorial]", "will call the demo clip installed by the setup"},
    {"[help]  [?]", "shows this panel with switches listing"},
};

const QString kHeaderName = QStringLiteral("[SWITCH NAME]");
const QString kHeaderExplanation = QStringLiteral("Explanation and description of the usage");
const QString kNote = QStringLiteral("Square brakets are not written and combination of switches are allowed, still "
                                     "will be processed with internal logics");

// Builds the rich text for the label. Every cell text is escaped, so characters such as "<" or "&"
// in a row cannot break the table. Shading starts off and flips after each row, which tints the
// second and fourth of the five.
QString tableHtml() {
    QString html = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='5'>"
                                  "<tr style='background-color:#dfe8f0'><td><b>%1</b></td><td><b>%2</b></td></tr>")
                       .arg(kHeaderName.toHtmlEscaped(), kHeaderExplanation.toHtmlEscaped());
    bool shaded = false;
    for (const SwitchRow& row : kRows) {
        html += QStringLiteral("<tr%1><td><tt>%2</tt></td><td>%3</td></tr>")
                    .arg(shaded ? QStringLiteral(" style='background-color:#f2f6f9'") : QString(),
                         QString::fromLatin1(row.name).toHtmlEscaped(),
                         QString::fromLatin1(row.explanation).toHtmlEscaped());
        shaded = !shaded;
    }
    return html + QStringLiteral("</table>");
}

QPixmap emblemPicture(int side) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintEmblem(painter, QRectF(2, 2, side - 4, side - 4), QColor(0x1f, 0x5f, 0x8b), 0.3);
    return picture;
}

} // namespace

frmShellSwitches::frmShellSwitches(QWidget* parent)
    : QoPanel(QStringLiteral("frmShellSwitches"), parent), lbTabella(new QLabel(this)), lbNota(new QLabel(this)),
      Command1(new QPushButton(QStringLiteral("CLOSE"), this)), Picture1(new QLabel(this)) {
    setWindowTitle(QStringLiteral("HELP FOR SHELL's SWITCH"));
    setSizeTwips(9600, 4560);
    setEscapeMode(EscapeMode::Close);

    nameControl(Picture1, QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(240, 240, 1200, 1200));
    Picture1->setPixmap(emblemPicture(twips(1200)));
    Picture1->setCursor(Qt::PointingHandCursor);
    Picture1->installEventFilter(this);

    nameControl(lbTabella, QStringLiteral("lbTabella"));
    lbTabella->setGeometry(twipsRect(1680, 240, 7680, 2580));
    lbTabella->setTextFormat(Qt::RichText);
    lbTabella->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbTabella->setText(tableHtml());

    nameControl(lbNota, QStringLiteral("lbNota"));
    lbNota->setGeometry(twipsRect(1680, 2940, 7680, 780));
    lbNota->setTextFormat(Qt::PlainText);
    lbNota->setWordWrap(true);
    lbNota->setText(kNote);

    nameControl(Command1, QStringLiteral("Command1"));
    // Enter only closes the help (keyPressEvent): the button must not take it as a click while it has the focus.
    Command1->setAutoDefault(false);
    Command1->setGeometry(twipsRect(7860, 3900, 1500, 420));
    // The credits come first and the panel closes after them.
    connect(Command1, &QPushButton::clicked, this, [this] {
        ShowCreditsSplash();
        accept();
    });
}

// The name column is padded to 16 characters: "[help]  [?]" has 11 and gets 5 blanks. A name of 16
// or more would run into its explanation, as leftJustified does not cut or add a gap. The result
// is the heading, one line per switch, an empty line and the note.
QStringList frmShellSwitches::switchLines() {
    QStringList lines{kHeaderName.leftJustified(16) + kHeaderExplanation};
    for (const SwitchRow& row : kRows) {
        lines << QString::fromLatin1(row.name).leftJustified(16) + QString::fromLatin1(row.explanation);
    }
    lines << QString() << kNote;
    return lines;
}

// Handles Return and the keypad's Enter before the base class sees them, so neither can press a
// button. Other keys, Escape included, go on to the panel.
void frmShellSwitches::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        reject();
        return;
    }
    QoPanel::keyPressEvent(event);
}

// Any mouse button released on the emblem counts as a click. The event stops here, and everything
// else goes to the panel's own filter.
bool frmShellSwitches::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture1 && event->type() == QEvent::MouseButtonRelease) {
        ShowCreditsSplash();
        return true;
    }
    return QoPanel::eventFilter(watched, event);
}
