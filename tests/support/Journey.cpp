// The journey driver.
#include "support/Journey.h"

#include "ui/FRMspotTemporizzato.h"
#include "ui/WidgetPresenter.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Nothing a user waits for takes this long: after it, the journey is stuck.
constexpr qint64 kStuckAfterMs = 20000;

QElapsedTimer& journeyClock() {
    static QElapsedTimer elapsed;
    if (!elapsed.isValid()) {
        elapsed.start();
    }
    return elapsed;
}

QString messageOf(QWidget& panel) {
    const auto* label = panel.findChild<QLabel*>(QStringLiteral("lbMessaggio"));
    return label != nullptr ? label->text() : QString();
}

bool isQuestion(const QWidget& panel) {
    return panel.objectName() == QLatin1String("frmSINOpiccola");
}

bool isMessage(const QWidget& panel) {
    return panel.objectName() == QLatin1String("frmOKGrazie");
}

// The text as the panels show it (CR LF as line feeds), so that scripts may quote the system's texts either way.
QString shown(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

} // namespace

Journey::Journey() {
    m_tick.setInterval(1);
    connect(&m_tick, &QTimer::timeout, this, &Journey::tick);
}

Journey::~Journey() = default;

Journey& Journey::then(const QString& panel, Action action) {
    m_steps.append({panel, {}, std::move(action)});
    return *this;
}

Journey& Journey::answer(const QString& text, bool yes) {
    m_steps.append({QStringLiteral("frmSINOpiccola"), text, [yes](QWidget& panel) {
                        pressControl(panel, yes ? QStringLiteral("btsiNo(0)") : QStringLiteral("btsiNo(1)"));
                    }});
    return *this;
}

Journey& Journey::acknowledge(const QString& text) {
    m_steps.append(
        {QStringLiteral("frmOKGrazie"), text, [](QWidget& panel) { pressControl(panel, QStringLiteral("btSiNo")); }});
    return *this;
}

Journey& Journey::waitForNotice(const QString& text) {
    m_steps.append({QString(), text, {}});
    return *this;
}

QStringList Journey::notices() const {
    QStringList found;
    for (const QString& line : m_seen) {
        if (line.startsWith(QLatin1String("notice: "))) {
            found << line.mid(8);
        }
    }
    return found;
}

void Journey::run(const std::function<void()>& start) {
    m_lastProgress = journeyClock().elapsed();
    m_tick.start();
    start();
    // Until the script is played and the program is back where it started: no panel, no notice up.
    while (m_next < m_steps.size() || QApplication::activeModalWidget() != nullptr ||
           WidgetPresenter::openNotice() != nullptr || !m_busy.isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the tick keeps events coming
        if (journeyClock().elapsed() - m_lastProgress > kStuckAfterMs) {
            closeEverything(QStringLiteral("the program did not come back"));
            break;
        }
    }
    m_tick.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (qsizetype i = m_next; i < m_steps.size(); ++i) {
        ADD_FAILURE() << "the journey never reached " << m_steps[i].panel.toStdString()
                      << (m_steps[i].text.isEmpty() ? std::string() : " \"" + m_steps[i].text.toStdString() + "\"")
                      << "; it saw: " << m_seen.join(QStringLiteral(" | ")).toStdString();
    }
}

void Journey::dispatch(QWidget& panel, Action action) {
    m_busy.append(&panel);
    QPointer<QWidget> target(&panel);
    // From the event loop, not from this timer's slot: the action may open panels with loops of their own, and
    // this timer must keep ticking inside them.
    QMetaObject::invokeMethod(
        this,
        [this, target, action = std::move(action)] {
            if (target != nullptr) {
                action(*target);
            }
            m_busy.removeOne(target);
            m_busy.removeAll(nullptr);
            m_lastProgress = journeyClock().elapsed();
        },
        Qt::QueuedConnection);
}

void Journey::tick() {
    // What a window manager does: the window on top is the active one, so that focus moves into a panel that opens
    // and comes back to the one below when it closes.
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->isWindow() && window->windowType() != Qt::ToolTip &&
                qobject_cast<FRMspotTemporizzato*>(window) == nullptr) {
                top = window;
            }
        }
    }
    if (top != nullptr && top->isVisible() && QApplication::activeWindow() != top) {
        top->activateWindow();
    }
    // A notice goes as soon as it is up, by its own timer.
    if (FRMspotTemporizzato* notice = WidgetPresenter::openNotice(); notice != nullptr && notice->isVisible()) {
        if (!m_handled.contains(notice)) {
            m_handled.append(notice);
            m_seen << QStringLiteral("notice: ") + notice->lbMessaggioSpot->text();
            m_lastProgress = journeyClock().elapsed();
        }
        if (notice->TimerSpot.isActive() && notice->TimerSpot.interval() != 0) {
            notice->TimerSpot.start(0);
        }
    }
    // A step that waits for a notice is played once the notice has shown.
    if (m_next < m_steps.size() && m_steps[m_next].panel.isEmpty() &&
        !notices().filter(shown(m_steps[m_next].text)).isEmpty()) {
        ++m_next;
        m_lastProgress = journeyClock().elapsed();
    }
    if (!actOnTheActivePanel() && journeyClock().elapsed() - m_lastProgress > kStuckAfterMs) {
        closeEverything(QStringLiteral("nothing happened for a long while"));
    }
}

bool Journey::actOnTheActivePanel() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || qobject_cast<FRMspotTemporizzato*>(modal) != nullptr ||
        m_handled.contains(modal) || m_busy.contains(modal)) {
        return false;
    }
    const QString name = modal->objectName();
    const QString message = messageOf(*modal);
    const bool messagePanel = isQuestion(*modal) || isMessage(*modal);
    if (m_next < m_steps.size()) {
        const Step& step = m_steps[m_next];
        if (step.panel == name && (step.text.isEmpty() || message.contains(shown(step.text)))) {
            ++m_next;
            if (messagePanel) {
                m_handled.append(modal);
            }
            m_seen << (isQuestion(*modal)  ? QStringLiteral("question: ") + message
                       : isMessage(*modal) ? QStringLiteral("message: ") + message
                                           : QStringLiteral("panel: ") + name);
            m_lastProgress = journeyClock().elapsed();
            dispatch(*modal, step.action);
            return true;
        }
    }
    if (!messagePanel) {
        return false;
    }
    // Unexpected: the journey fails, and the panel is answered NO / O.K. so that the program goes on.
    m_handled.append(modal);
    m_seen << QStringLiteral("unexpected: ") + message;
    ADD_FAILURE() << "unexpected " << (isQuestion(*modal) ? "question" : "message") << ": " << message.toStdString()
                  << " (waiting for "
                  << (m_next < m_steps.size()
                          ? (m_steps[m_next].panel.isEmpty() ? "the notice " + m_steps[m_next].text.toStdString()
                                                             : m_steps[m_next].panel.toStdString())
                          : std::string("nothing"))
                  << ")";
    const QString button = isQuestion(*modal) ? QStringLiteral("btsiNo(1)") : QStringLiteral("btSiNo");
    dispatch(*modal, [button](QWidget& panel) { pressControl(panel, button); });
    m_lastProgress = journeyClock().elapsed();
    return true;
}

void Journey::closeEverything(const QString& why) {
    ADD_FAILURE() << "the journey is stuck (" << why.toStdString()
                  << "); it saw: " << m_seen.join(QStringLiteral(" | ")).toStdString();
    m_steps.resize(m_next); // nothing more to play
    m_lastProgress = journeyClock().elapsed();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

QWidget* controlOf(QWidget& panel, const QString& name) {
    for (QWidget* child : panel.findChildren<QWidget*>()) {
        if (child->objectName() == name && child->accessibleDescription() == name) {
            return child;
        }
    }
    ADD_FAILURE() << panel.objectName().toStdString() << " has no control " << name.toStdString()
                  << " (object name and accessible description)";
    return nullptr;
}

void pressControl(QWidget& panel, const QString& name) {
    QWidget* control = controlOf(panel, name);
    if (control == nullptr) {
        return;
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QAccessibleActionInterface* actions = accessible != nullptr ? accessible->actionInterface() : nullptr;
    // A check box offers its press as "toggle".
    const QString action =
        actions != nullptr && actions->actionNames().contains(QAccessibleActionInterface::toggleAction())
            ? QAccessibleActionInterface::toggleAction()
            : QAccessibleActionInterface::pressAction();
    if (actions == nullptr || !actions->actionNames().contains(action)) {
        ADD_FAILURE() << name.toStdString() << " cannot be pressed through the accessibility interface";
        return;
    }
    if (!control->isEnabled()) {
        ADD_FAILURE() << name.toStdString() << " is disabled";
        return;
    }
    // A button's press is its click; assistive technology animates it (released after a pause), the journey clicks
    // at once, so that the press has done its work when the step's action returns.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return;
    }
    actions->doAction(action);
}

void setValueOf(QWidget& panel, const QString& name, int value) {
    QWidget* control = controlOf(panel, name);
    if (control == nullptr) {
        return;
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QAccessibleValueInterface* values = accessible != nullptr ? accessible->valueInterface() : nullptr;
    if (values == nullptr) {
        ADD_FAILURE() << name.toStdString() << " takes no value through the accessibility interface";
        return;
    }
    values->setCurrentValue(value);
}

void typeInto(QWidget& panel, const QString& name, const QString& text) {
    QWidget* control = controlOf(panel, name);
    if (control == nullptr) {
        return;
    }
    control->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->home(false);
    }
    QTest::keyClicks(control, text);
}
