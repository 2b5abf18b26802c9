// The panel base class and the hooks for modal opening and pauses.
#include "ui/PanelSupport.h"

#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "ui/Skins.h"
#include "ui/WindowHelpers.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

namespace {

// Gives panels one life cycle: load once with the skin, show, and close on Esc after an optional
// question. openModalPanel loads a QoPanel before showing it, so the loading can refuse through
// the shared PanelOpenOk flag, and then passes the panel to the installed hook or to exec(). The
// modal and pause hooks live in function-local statics shared by the whole process, and their
// setters swap a new hook in and hand the old one back. The other helpers cover twips geometry,
// line breaks, window centring, the pointer and the Tab key.
ModalPanelHook& modalHookSlot() {
    static ModalPanelHook hook;
    return hook;
}

PauseHook& pauseHookSlot() {
    static PauseHook hook;
    return hook;
}

// Writes a tab for Ctrl+Tab into the text box it watches.
class CtrlTabWritesTab final : public QObject {
public:
    explicit CtrlTabWritesTab(QPlainTextEdit& box) : QObject(&box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_box && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A read-only box is left out, because insertPlainText would change its text all the
            // same.
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier && !m_box.isReadOnly()) {
                m_box.insertPlainText(QStringLiteral("\t"));
                // True stops the event here, so the box does not handle the same key press a
                // second time.
                return true;
            }
        }
        return false;
    }

private:
    QPlainTextEdit& m_box;
};

} // namespace

QRect twipsRect(int left, int top, int width, int height) {
    // Each value is divided on its own and the fraction dropped, so edges can differ by a pixel
    // from a sum taken in twips: left 100 and width 100 give 6 + 6 = 12, while twips(200) is 13.
    return {twips(left), twips(top), twips(width), twips(height)};
}

void spreadInRow(const QList<QWidget*>& widgets, const QRect& row, int gap) {
    if (widgets.isEmpty()) {
        return;
    }
    const int count = static_cast<int>(widgets.size());
    const int room = row.width() - gap * (count - 1);
    int needed = 0;
    for (const QWidget* widget : widgets) {
        needed += widget->sizeHint().width();
    }
    // For a row 300 wide with gap 10 and three widgets, room is 280. Hints of 60, 80 and 80 need
    // 220, so each gets 20 spare: widths 80, 100 and 100. Hints of 140 each need 420, so scale is
    // 2/3 and spare 0: widths 93, 93 and, for the last, 94.
    const double scale = needed > room && needed > 0 ? static_cast<double>(room) / needed : 1.0;
    const int spare = needed > room ? 0 : (room - needed) / count;
    int left = row.left();
    for (int i = 0; i < count; ++i) {
        // The last one ends on the row's edge whatever the rounding left over.
        const int width =
            i == count - 1 ? row.right() + 1 - left : static_cast<int>(widgets[i]->sizeHint().width() * scale) + spare;
        widgets[i]->setGeometry(left, row.top(), width, row.height());
        left += width + gap;
    }
}

QString displayText(const QString& text) {
    QString shown = text;
    // The pairs go first: replacing lone CRs before them would turn each CR LF into two line
    // feeds.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QoPanel::QoPanel(const QString& name, QWidget* parent) : QDialog(parent) {
    setObjectName(name);
    // The panels are fixed screen models; no size grip, no context help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(false);
}

void QoPanel::setSizeTwips(int width, int height) {
    setFixedSize(twips(width), twips(height));
}

void QoPanel::load() {
    if (m_loaded) {
        return;
    }
    // Set before the skin and onLoad run, so that a load() reached again from inside them returns
    // at once.
    m_loaded = true;
    static_cast<void>(ApplySkin(this));
    onLoad();
}

void QoPanel::showEvent(QShowEvent* event) {
    // Does nothing when openModalPanel has already loaded the panel. PanelOpenOk is not read on
    // this path, so a veto counts only for panels opened through openModalPanel.
    load();
    QDialog::showEvent(event);
    onActivate();
}

void QoPanel::keyPressEvent(QKeyEvent* event) {
    // Plain Esc must not reach QDialog, which would reject the panel itself and bypass the escape
    // mode.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        onEscape();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QoPanel::onEscape() {
    switch (m_escapeMode) {
    case EscapeMode::Confirm:
        if (ConfirmPanelExit(m_escapeTitle)) {
            reject();
        }
        break;
    case EscapeMode::Close:
        reject();
        break;
    case EscapeMode::Ignore:
        break;
    }
}

bool ConfirmPanelExit(const QString& title) {
    if (!SettingIsTrue(settings().ConfermaUscitaProgramma)) {
        return true;
    }
    return AskYesNo(kColourRed, QStringLiteral("Panel will be closed\r\n\r\nDo you confirm?"),
                    title.isEmpty() ? QStringLiteral("EXIT PANEL") : title) == kAnswerOk;
}

int openModalPanel(QDialog& panel) {
    // The panel's loading runs before it shows, so that it can veto its own showing.
    if (auto* ours = qobject_cast<QoPanel*>(&panel); ours != nullptr && !ours->loaded()) {
        // The flag is shared by all panels, so it is raised before loading, lest an old veto count
        // against this panel, and raised again after a veto. A panel that is already loaded skips
        // this block and cannot veto again.
        PanelOpenOk() = true;
        ours->load();
        if (!PanelOpenOk()) {
            PanelOpenOk() = true;
            return QDialog::Rejected;
        }
    }
    if (const ModalPanelHook& hook = modalHookSlot()) {
        return hook(panel);
    }
    return panel.exec();
}

ModalPanelHook setModalPanelHook(ModalPanelHook hook) {
    // After the swap the by-value parameter holds the previous hook, which is what goes back to
    // the caller.
    modalHookSlot().swap(hook);
    return hook;
}

void uiPause(int ms) {
    // The hook receives ms as given, zero and negative values included; the check below guards
    // only the real pause.
    if (const PauseHook& hook = pauseHookSlot()) {
        hook(ms);
        return;
    }
    if (ms <= 0) {
        return;
    }
    // Window events (repaints, timers) keep running; the user's input waits until the pause is over.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

PauseHook setPauseHook(PauseHook hook) {
    pauseHookSlot().swap(hook);
    return hook;
}

void centreOnOwner(QWidget& window) {
    const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    // A hidden owner has no useful place on screen, so the window is centred as if it had none.
    if (owner == nullptr || !owner->isVisible()) {
        CenterForm(&window);
        return;
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    window.move(frame.topLeft());
}

void restoreNormalPointer() {
    // Override cursors form a stack and each restore removes one, hence the loop until none is
    // left.
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void letTabLeave(QPlainTextEdit& box) {
    box.setTabChangesFocus(true);
    // The filter's constructor makes it a child of the box, so the box owns and deletes it.
    box.installEventFilter(new CtrlTabWritesTab(box));
}
