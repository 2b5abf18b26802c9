// Journeys through the real program: the real panels, the real message panels with their timers and nested event
// loops, driven from inside those loops as a user would drive them. A journey is a script of steps, each waiting for a
// panel to be the active modal window and then acting on it (typing, pressing its buttons through the accessibility
// interface, answering its question with the question panel's own button). Notices are let go by their own timer at
// once. The journey also does what a window manager does: the window on top is made the active one, so focus moves
// into a panel that opens and returns to the one below when it closes. Anything the script did not expect (a message, a
// question) fails the test and is closed, so that a journey never hangs; a watchdog closes every panel when nothing
// happens for a long while.
//
//     Journey journey;
//     journey.then("frmSchedaPazienteOQ", [](QWidget& chart) { ...; pressControl(chart, "cmdRegistra"); })
//            .answer("data precedente", true)
//            .then("frmDolore", [](QWidget& tracing) { pressControl(tracing, "Command1"); });
//     journey.run([&] { pressControl(menu, "BTNuovoRecord"); });
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

class Journey final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget& panel)>;

    Journey();
    ~Journey() override;

    // Waits until the panel named `panel` is the active modal window, then runs the action on it (from the event loop,
    // so that the action may open further panels).
    Journey& then(const QString& panel, Action action);
    // The question panel asking something that contains `text`: OK (yes) or NO, pressed on the panel.
    Journey& answer(const QString& text, bool yes);
    // The message panel telling something that contains `text`: O.K., pressed on the panel.
    Journey& acknowledge(const QString& text);
    // Waits until a notice containing `text` has shown (what the program tells by itself, from a timer).
    Journey& waitForNotice(const QString& text);

    // Runs start (a user's action that opens the first panel) and plays the script from the panels' event loops
    // until start returns. Every step must have been played.
    void run(const std::function<void()>& start);

    // What the journey met, in order: "notice: <text>", "question: <text>", "message: <text>", "panel: <name>".
    [[nodiscard]] const QStringList& seen() const { return m_seen; }
    [[nodiscard]] QStringList notices() const;

private:
    struct Step {
        QString panel;
        QString text; // for the message panels: what their message contains
        Action action;
    };

    void tick();
    // Plays the next step on the active modal panel, or closes an unexpected message; false when nothing was done.
    bool actOnTheActivePanel();
    void dispatch(QWidget& panel, Action action);
    void closeEverything(const QString& why);

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QTimer m_tick;
    QList<QPointer<QWidget>> m_handled; // notices and message panels already seen (each is acted on once)
    QList<QPointer<QWidget>> m_busy;    // panels whose step's action has not returned yet
    QStringList m_seen;
    qint64 m_lastProgress = 0;
};

// The control of the panel whose system name (object name and accessible description) is `name`; fails the test
// when there is none.
QWidget* controlOf(QWidget& panel, const QString& name);
// Presses the named control through the accessibility interface, as assistive technology would.
void pressControl(QWidget& panel, const QString& name);
// Sets the named control's value (a slider, a bar) through the accessibility interface.
void setValueOf(QWidget& panel, const QString& name, int value);
// Gives the named control the focus and types the text into it with key events.
void typeInto(QWidget& panel, const QString& name, const QString& text);
