// The widget presenter: the message panels on screen.
//
// Every panel shown here runs a nested event loop, and anything can happen while it runs: timers fire, another
// notice replaces the open one, the window the panel was opened over goes away. So no panel is a stack object (its
// owner window could delete it under the loop), each is deleted only by the call that made it once its loop is
// over (and only when nobody deleted it meanwhile), a notice that is replaced is only closed, and a panel never
// takes a notice as its owner window: a notice goes away by itself and would take its children with it.
#include "ui/WidgetPresenter.h"

#include "core/DesktopService.h"
#include "ui/FRMspotTemporizzato.h"
#include "ui/frmOKGrazie.h"
#include "ui/frmSINOpiccola.h"

#include <QApplication>
#include <QPointer>

namespace {

QPointer<FRMspotTemporizzato>& noticeSlot() {
    static QPointer<FRMspotTemporizzato> notice;
    return notice;
}

// A window a panel may be modal over: visible, and not a notice.
QWidget* usableOwner(QWidget* window) {
    while (window != nullptr && qobject_cast<FRMspotTemporizzato*>(window) != nullptr) {
        window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    }
    return window;
}

// The window the panels are modal over: the active modal panel or window, else a visible window of the program
// (the splash during start-up), so that a panel never opens behind it.
QWidget* owner() {
    if (QWidget* active = usableOwner(QApplication::activeModalWidget())) {
        return active;
    }
    if (QWidget* active = usableOwner(QApplication::activeWindow())) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::ToolTip &&
            qobject_cast<FRMspotTemporizzato*>(window) == nullptr) {
            return window;
        }
    }
    return nullptr;
}

// Runs the panel's modal loop and deletes the panel afterwards, unless its owner already did.
int execAndDelete(QPointer<QDialog> panel) {
    const int result = panel->exec();
    delete panel.data();
    return result;
}

} // namespace

void WidgetPresenter::showOkPanel(int colourCode, const QString& message, const QString& title) {
    auto* panel = new frmOKGrazie(owner());
    panel->prepare(colourCode, message, title);
    static_cast<void>(execAndDelete(panel));
}

int WidgetPresenter::askYesNo(int colourCode, const QString& message, const QString& title) {
    auto* panel = new frmSINOpiccola(owner());
    panel->prepare(colourCode, message, title);
    return execAndDelete(panel) == kAnswerOk ? kAnswerOk : kAnswerNo;
}

void WidgetPresenter::showTimedNotice(const QString& text, int durationMs, bool nonModal) {
    desktopService().beep();
    if (FRMspotTemporizzato* previous = noticeSlot()) {
        // Closed, not deleted: a modal one is deleted by the call that shows it, once its loop is over.
        previous->finish();
    }
    auto* notice = new FRMspotTemporizzato(owner());
    noticeSlot() = notice;
    notice->start(text, durationMs);
    if (nonModal) {
        // Nobody waits on it: it goes once it has closed, from the event loop, never from inside a call of its own.
        QObject::connect(notice, &QDialog::finished, notice, &QObject::deleteLater);
        notice->show();
    } else {
        static_cast<void>(execAndDelete(notice));
    }
}

FRMspotTemporizzato* WidgetPresenter::openNotice() {
    return noticeSlot();
}
