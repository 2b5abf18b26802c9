// The widget presenter: the message panels on screen.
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

// The window the panels are modal over: the active modal panel or window, else a visible window of the program
// (the splash during start-up), so that a panel never opens behind it.
QWidget* owner() {
    if (QWidget* active = QApplication::activeModalWidget()) {
        return active;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::ToolTip) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

void WidgetPresenter::showOkPanel(int colourCode, const QString& message, const QString& title) {
    frmOKGrazie panel(owner());
    panel.prepare(colourCode, message, title);
    static_cast<void>(panel.exec());
}

int WidgetPresenter::askYesNo(int colourCode, const QString& message, const QString& title) {
    frmSINOpiccola panel(owner());
    panel.prepare(colourCode, message, title);
    return panel.exec() == kAnswerOk ? kAnswerOk : kAnswerNo;
}

void WidgetPresenter::showTimedNotice(const QString& text, int durationMs, bool nonModal) {
    desktopService().beep();
    if (FRMspotTemporizzato* previous = noticeSlot()) {
        previous->onTimerSpot();
    }
    // The notice deletes itself once it has closed; until then its owner window (if any) also holds it.
    auto* notice = new FRMspotTemporizzato(owner());
    QObject::connect(notice, &QDialog::finished, notice, &QObject::deleteLater);
    noticeSlot() = notice;
    notice->start(text, durationMs);
    if (nonModal) {
        notice->show();
    } else {
        notice->exec();
    }
}

FRMspotTemporizzato* WidgetPresenter::openNotice() {
    return noticeSlot();
}
