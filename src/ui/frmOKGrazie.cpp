// The message panel frmOKGrazie.
#include "ui/frmOKGrazie.h"

#include "core/MessagePanels.h"
#include "ui/ControlNames.h"
#include "ui/Skins.h"
#include "ui/WindowHelpers.h"

#include <QKeyEvent>
#include <QPushButton>

// Shows one message with a single way out. onActivate refreshes the text, applies the skin and
// puts the focus on the button; the button, Enter and Esc then all meet in closeWithOk, so each of
// them leaves the same state behind.
frmOKGrazie::frmOKGrazie(QWidget* parent)
    : MessagePanelBase(QStringLiteral("frmOKGrazie"), 70, parent),
      btSiNo(new QPushButton(QStringLiteral("O.K."), this)) {
    setSizeTwips(6480, 3450);
    setEscapeMode(EscapeMode::Ignore); // Esc is the panel's own key, handled below
    placeParts(twipsRect(180, 135, 5010, 2685), twipsRect(5295, 1065, 915, 1125));

    nameControl(btSiNo, QStringLiteral("btSiNo"));
    btSiNo->setGeometry(twipsRect(2460, 3000, 1635, 360));
    btSiNo->setDefault(true);
    connect(btSiNo, &QPushButton::clicked, this, &frmOKGrazie::closeWithOk);
}

void frmOKGrazie::onActivate() {
    refreshMessage();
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

// Empties the shared message text before accept() ends the dialog, so code that resumes after the
// modal loop already finds it empty.
void frmOKGrazie::closeWithOk() {
    MessageText().clear();
    accept();
}
