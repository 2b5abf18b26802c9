// The message panel frmOKGrazie.
#include "shell/frmOKGrazie.h"

#include "shell/ColourSign.h"
#include "shell/MessagePanels.h"
#include "shell/Skins.h"
#include "shell/WindowHelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// Shows one message with a colour sign and waits for a single acknowledgement. prepare fills the
// panel before it is shown; onActivate then fits the font to the text, applies the skin and gives
// the button the focus. The button, Enter and Esc all meet in closeWithOk, which empties the
// shared MessageText and accepts the dialog.
frmOKGrazie::frmOKGrazie(QWidget* parent)
    : QoPanel(QStringLiteral("frmOKGrazie"), parent), lbMessaggio(new QLabel(this)),
      btSiNo(new QPushButton(QStringLiteral("O.K."), this)), aniRosso(new ColourSign(ColourSign::Kind::Red, this)),
      aniVerde(new ColourSign(ColourSign::Kind::Green, this)) {
    setWindowTitle(QStringLiteral("Assistente"));
    setSizeTwips(6480, 3450);
    setEscapeMode(EscapeMode::Ignore); // Esc is the panel's own key, handled below

    lbMessaggio->setObjectName(QStringLiteral("lbMessaggio"));
    lbMessaggio->setGeometry(twipsRect(180, 135, 5010, 2685));
    lbMessaggio->setTextFormat(Qt::PlainText);
    lbMessaggio->setWordWrap(true);
    lbMessaggio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    btSiNo->setObjectName(QStringLiteral("btSiNo"));
    btSiNo->setGeometry(twipsRect(2460, 3000, 1635, 360));
    btSiNo->setDefault(true);
    connect(btSiNo, &QPushButton::clicked, this, &frmOKGrazie::closeWithOk);

    // Both signs take the same rectangle, since showSignForColour leaves at most one of them
    // visible.
    aniRosso->setGeometry(twipsRect(5295, 1065, 915, 1125));
    aniVerde->setGeometry(twipsRect(5295, 1065, 915, 1125));
    showSignForColour(kColourNone, aniRosso, aniVerde);
}

void frmOKGrazie::prepare(int colourCode, const QString& message, const QString& title) {
    showSignForColour(colourCode, aniRosso, aniVerde);
    // An empty title keeps the present caption: "Assistente" on a new panel, the last title given
    // on a reused one.
    if (!title.isEmpty()) {
        setWindowTitle(title);
    }
    m_message = message;
    lbMessaggio->setText(displayText(message));
}

QFont frmOKGrazie::messageFont(QFont font, qsizetype length) {
    // The text shrinks in steps to fit the label: 49 characters give 12 points bold, 50 give 10
    // bold, 70 give 8 regular.
    if (length < 50) {
        font.setPointSize(12);
        font.setBold(true);
    } else if (length < 70) {
        font.setPointSize(10);
        font.setBold(true);
    } else {
        font.setPointSize(8);
        font.setBold(false);
    }
    return font;
}

void frmOKGrazie::onActivate() {
    // The length is that of the stored message, not of what displayText makes of it.
    lbMessaggio->setFont(messageFont(font(), m_message.size()));
    lbMessaggio->setText(displayText(m_message));
    static_cast<void>(ApplySkin(this));
    restoreNormalPointer();
    CenterForm(this);
    btSiNo->setFocus();
}

void frmOKGrazie::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        closeWithOk();
        return;
    default:
        QoPanel::keyPressEvent(event);
    }
}

void frmOKGrazie::closeWithOk() {
    // Emptied before accept() ends the modal loop, so the resuming caller finds no old text.
    MessageText().clear();
    accept();
}
