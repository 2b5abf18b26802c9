// The yes/no panel frmSINOpiccola.
#include "shell/frmSINOpiccola.h"

#include "shell/ColourSign.h"
#include "shell/MessagePanels.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// Asks one question and turns whatever closes the panel into one of two answers. prepare sets the
// sign, caption and text; onActivate sizes the font, centres the panel on its owner and focuses
// OK. Buttons and keys all call done, which records the answer in the shared PanelAnswer and
// returns the same value as the dialog's result.
frmSINOpiccola::frmSINOpiccola(QWidget* parent)
    : QoPanel(QStringLiteral("frmSINOpiccola"), parent), lbMessaggio(new QLabel(this)),
      btsiNoOk(new QPushButton(QStringLiteral("OK"), this)), btsiNoNo(new QPushButton(QStringLiteral("NO"), this)),
      aniRosso(new ColourSign(ColourSign::Kind::Red, this)), aniVerde(new ColourSign(ColourSign::Kind::Green, this)) {
    setWindowTitle(QStringLiteral("Assistente"));
    setSizeTwips(6810, 3510);
    setEscapeMode(EscapeMode::Ignore); // Esc answers NO, below

    lbMessaggio->setObjectName(QStringLiteral("lbMessaggio"));
    lbMessaggio->setGeometry(twipsRect(180, 165, 5010, 2685));
    lbMessaggio->setTextFormat(Qt::PlainText);
    lbMessaggio->setWordWrap(true);
    lbMessaggio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The index in the name is not the answer: btsiNo(0) answers 1 and btsiNo(1) answers 0.
    btsiNoOk->setObjectName(QStringLiteral("btsiNo(0)"));
    btsiNoOk->setGeometry(twipsRect(1080, 2985, 1305, 360));
    btsiNoOk->setDefault(true);
    // The lambda drops the checked flag that clicked sends; connected directly, that false would
    // reach done as 0, a NO.
    connect(btsiNoOk, &QPushButton::clicked, this, [this] { done(kAnswerOk); });

    btsiNoNo->setObjectName(QStringLiteral("btsiNo(1)"));
    btsiNoNo->setGeometry(twipsRect(2535, 2985, 1305, 360));
    connect(btsiNoNo, &QPushButton::clicked, this, [this] { done(kAnswerNo); });

    aniRosso->setGeometry(twipsRect(5640, 870, 915, 1125));
    aniVerde->setGeometry(twipsRect(5640, 870, 915, 1125));
    showSignForColour(kColourNone, aniRosso, aniVerde);
}

void frmSINOpiccola::prepare(int colourCode, const QString& message, const QString& title) {
    showSignForColour(colourCode, aniRosso, aniVerde);
    if (!title.isEmpty()) {
        setWindowTitle(title);
    }
    m_message = message;
    lbMessaggio->setText(displayText(message));
}

QFont frmSINOpiccola::messageFont(QFont font, qsizetype length) {
    if (length < 50) {
        font.setPointSize(12);
        // The middle step ends at 60 here, not at 70 as in frmOKGrazie: 65 characters give 8
        // points regular here and 10 bold there.
        font.setBold(true);
    } else if (length < 60) {
        font.setPointSize(10);
        font.setBold(true);
    } else {
        font.setPointSize(8);
        font.setBold(false);
    }
    return font;
}

void frmSINOpiccola::onActivate() {
    lbMessaggio->setFont(messageFont(font(), m_message.size()));
    lbMessaggio->setText(displayText(m_message));
    restoreNormalPointer();
    centreOnOwner(*this);
    btsiNoOk->setFocus();
}

void frmSINOpiccola::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        done(kAnswerOk);
        return;
    case Qt::Key_Escape:
        event->accept();
        done(kAnswerNo);
        return;
    default:
        QoPanel::keyPressEvent(event);
    }
}

// Qt's reject() also ends in this virtual method with 0, so a dismissed panel counts as NO. Any
// result but kAnswerOk becomes kAnswerNo, and PanelAnswer is set before the base call ends the
// modal loop.
void frmSINOpiccola::done(int result) {
    PanelAnswer() = result == kAnswerOk ? kAnswerOk : kAnswerNo;
    QoPanel::done(PanelAnswer());
}
