// The clipboard panel of the registry's listing.
#include "registry/ui/frmMettiInClipBoard.h"

#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Utilities.h"
#include "registry/ui/ListingOutput.h"
#include "ui/ControlNames.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kTransferredNoticeMs = 2222;

} // namespace

// Builds and wires the panel in one go, while the listing itself is read from the grid when
// MettiInClipBoard runs. The grid is kept by reference, so it must outlive the panel.
frmMettiInClipBoard::frmMettiInClipBoard(AppContext& context, QTableView& grid, QWidget* parent)
    : QoPanel(QStringLiteral("frmMettiInClipBoard"), parent), m_context(context), m_grid(grid) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setSizeTwips(7080, 5625);
    setEscapeMode(EscapeMode::Close);

    lbTesto = listingPanelText(*this, QStringLiteral("Il contenuto della griglia dati può essere portato nella memoria "
                                                     "transiente del vostro sistema (clipboard)"));
    Image1 = listingPanelPicture(*this, QStyle::SP_DialogSaveButton, QStringLiteral("put listing in clipboard"));

    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("CLIPBOARD"), this);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);
    Command2->setDefault(true);

    txtAsciifileForClipboard = new QTextEdit(this);
    nameControl(txtAsciifileForClipboard, QStringLiteral("txtAsciifileForClipboard"));
    txtAsciifileForClipboard->setAcceptRichText(false);
    txtAsciifileForClipboard->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(lbTesto);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    layout->addLayout(buttons);

    // The result is dropped because MettiInClipBoard closes the panel itself through accept() on
    // success and leaves it open after a failure, so the user can try again or leave with CHIUDI.
    connect(Command2, &QPushButton::clicked, this, [this] { static_cast<void>(MettiInClipBoard()); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void frmMettiInClipBoard::onActivate() {
    centreOnOwner(*this);
}

// Writes the listing to a time-stamped work file, reads it back and puts what was read on the
// clipboard. The wait cursor is set first, so a new return path needs restoreNormalPointer() as
// the two present ones have.
bool frmMettiInClipBoard::MettiInClipBoard() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString name = TimeStampName(generalDateText(now()).trimmed()) + QStringLiteral(".txt");
    const QString path = AddBackslash(SpoolFolder()) + name;
    DeleteFileIfAny(path);

    // The clipboard receives the file as it was read back, so a file that could not be written or read is never
    // reported as transferred. The file's writer ends the text with its own line end.
    QString text = listingText(listingOf(m_grid));
    // The last two characters are taken as the listing's closing line end. QString::chop on a text
    // of two characters or fewer leaves it empty instead of failing.
    text.chop(2);
    // WriteTextFile reports success as 0. A failed write leaves fileText empty, so it meets a
    // failed or empty read in the same error branch.
    const bool written = WriteTextFile(text, path) == 0;
    const QString fileText = written ? ReadTextFile(path) : QString();
    txtAsciifileForClipboard->setPlainText(fileText);
    // Cleared before the outcome is tested, so a failure does not leave older clipboard content
    // that could be taken for the listing.
    desktopService().setClipboardText(QString());
    if (fileText.isEmpty()) {
        DeleteFileIfAny(path);
        restoreNormalPointer();
        ShowOkPanel(kColourRed, QStringLiteral("Sorry, an error occurred while saving on the clipboard of the system"),
                    QStringLiteral("NELTA MEMORY SAFETY CHECK"));
        return false;
    }
    desktopService().setClipboardText(fileText);

    ShowTimedNotice(QStringLiteral("TABULATO TRASFERITO IN CLIPBOARD, GRAZIE."), kTransferredNoticeMs);
    // The clipboard already holds its own text here, so the answer decides just the fate of the
    // work file: kAnswerOk keeps it on disk and opens it, another answer deletes it.
    if (AskYesNo(kColourGreen, QStringLiteral("Gradite visualizzare il tabulato in meoria come file modificabile ?"),
                 QStringLiteral("SCELTA OPZIONALE OPERATORE")) == kAnswerOk) {
        static_cast<void>(desktopService().openDocument(path));
    } else {
        DeleteFileIfAny(path);
    }
    restoreNormalPointer();
    accept();
    return true;
}
