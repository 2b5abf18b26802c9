// The yes/no panel frmSINOpiccola.
#include "ui/frmSINOpiccola.h"

#include "core/MessagePanels.h"
#include "ui/ControlNames.h"

#include <QKeyEvent>
#include <QPushButton>

// Asks a question and reduces each way of closing to one of two answers. The buttons and the keys
// call done() with kAnswerOk or kAnswerNo, and done() stores the answer in the shared PanelAnswer
// before it closes the dialog.
frmSINOpiccola::frmSINOpiccola(QWidget* parent)
    : MessagePanelBase(QStringLiteral("frmSINOpiccola"), 60, parent),
      btsiNoOk(new QPushButton(QStringLiteral("OK"), this)), btsiNoNo(new QPushButton(QStringLiteral("NO"), this)) {
    setSizeTwips(6810, 3510);
    setEscapeMode(EscapeMode::Ignore); // Esc answers NO, below
    placeParts(twipsRect(180, 165, 5010, 2685), twipsRect(5640, 870, 915, 1125));

    nameControl(btsiNoOk, QStringLiteral("btsiNo(0)"));
    btsiNoOk->setGeometry(twipsRect(1080, 2985, 1305, 360));
    btsiNoOk->setDefault(true);
    connect(btsiNoOk, &QPushButton::clicked, this, [this] { done(kAnswerOk); });

    nameControl(btsiNoNo, QStringLiteral("btsiNo(1)"));
    btsiNoNo->setGeometry(twipsRect(2535, 2985, 1305, 360));
    connect(btsiNoNo, &QPushButton::clicked, this, [this] { done(kAnswerNo); });
}

void frmSINOpiccola::onActivate() {
    refreshMessage();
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

void frmSINOpiccola::done(int result) {
    // Whatever is not kAnswerOk counts as NO: a result of 2, for example, is stored and returned
    // as 0. The stored value is the one passed on, so PanelAnswer and the dialog's result cannot
    // differ.
    PanelAnswer() = result == kAnswerOk ? kAnswerOk : kAnswerNo;
    QoPanel::done(PanelAnswer());
}
