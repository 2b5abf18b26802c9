// Window helpers over QApplication's top-level widgets.
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// Finds one of the program's own top-level windows by its exact title and remembers it for later
// calls, and also closes or centres windows. FindWindowByTitle has to come first, because
// ShowFoundWindow and SetFoundWindowText act on the single process-wide record it fills. The flag
// beside the QPointer tells a search that found nothing from a window that was found and has since
// been deleted.
struct RememberedWindow {
    bool remembered = false;
    QPointer<QWidget> window;
};

RememberedWindow& remembered() {
    static RememberedWindow value;
    return value;
}

// Lets window events run for the delay, so that windows being opened can appear.
void letEventsRun(int delayMs) {
    if (delayMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    const QDeadlineTimer deadline(delayMs);
    while (!deadline.hasExpired()) {
        // processEvents returns as soon as nothing is pending, so it is called again until the
        // deadline; the remaining time limits each pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(deadline.remainingTime()));
    }
}

bool isForm(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    // Leaves out other top-level widgets such as popups, tool tips and splash screens.
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

bool FindWindowByTitle(const QString& title, int delayMs) {
    // An empty title returns before the record is touched, so an earlier find stays remembered.
    if (title.isEmpty()) {
        return false;
    }
    letEventsRun(delayMs);
    RememberedWindow& found = remembered();
    // Cleared before the search, so a failed search also forgets the earlier window.
    found.remembered = false;
    found.window.clear();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (isForm(window) && window->windowTitle() == title) {
            found.remembered = true;
            found.window = window;
            return true;
        }
    }
    return false;
}

bool ShowFoundWindow(int delayMs) {
    RememberedWindow& found = remembered();
    // Nothing remembered counts as success here, whereas SetFoundWindowText returns false for it.
    if (!found.remembered) {
        return true;
    }
    if (delayMs > 0) {
        letEventsRun(delayMs);
    }
    // Tested after the events have run, since they may delete the window.
    if (found.window.isNull()) {
        return false;
    }
    found.window->showNormal();
    found.window->raise();
    found.window->activateWindow();
    return true;
}

bool SetFoundWindowText(const QString& text, int /*timeoutMs*/) {
    RememberedWindow& found = remembered();
    if (!found.remembered || found.window.isNull()) {
        return false;
    }
    found.window->setWindowTitle(text);
    return true;
}

void UnloadAllForms() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Closing one form can delete others, so each is held by a QPointer and checked just before
    // its turn.
    QList<QPointer<QWidget>> forms;
    for (QWidget* window : windows) {
        if (isForm(window) && window->objectName() != QLatin1String("frmMain")) {
            forms.append(window);
        }
    }
    for (const QPointer<QWidget>& form : forms) {
        if (!form.isNull()) {
            form->close();
        }
    }
}

void CenterForm(QWidget* form) {
    if (form == nullptr) {
        return;
    }
    const QScreen* screen = form->screen() != nullptr ? form->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The frame includes the title bar and borders, and move() places the frame's corner, so the
    // whole window is centred, not just its client area.
    QRect frame = form->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
    form->update();
}
