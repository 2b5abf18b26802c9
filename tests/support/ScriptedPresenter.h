// A presenter for tests and headless runs: records every panel call and answers questions from a queue.
#pragma once

#include "core/MessagePanels.h"

#include <QList>
#include <deque>

class ScriptedPresenter final : public MessagePresenter {
public:
    enum class Kind { OkPanel, YesNo, TimedNotice };

    struct Call {
        Kind kind;
        int colourCode = kColourNone; // not used by notices
        QString text;
        QString title;         // not used by notices
        int durationMs = 0;    // notices only
        bool nonModal = false; // notices only
    };

    // Answers given to the next questions, in order; when none is queued the answer is NO.
    void queueAnswer(int answer) { m_answers.push_back(answer); }

    [[nodiscard]] const QList<Call>& calls() const { return m_calls; }
    // The calls of one kind, in their order.
    [[nodiscard]] QList<Call> callsOf(Kind kind) const;
    void clearCalls() { m_calls.clear(); }

    void showOkPanel(int colourCode, const QString& message, const QString& title) override;
    int askYesNo(int colourCode, const QString& message, const QString& title) override;
    void showTimedNotice(const QString& text, int durationMs, bool nonModal) override;

private:
    QList<Call> m_calls;
    std::deque<int> m_answers;
};

// Installs a scripted presenter for the life of the object and restores the previous one after.
class ScopedScriptedPresenter {
public:
    ScopedScriptedPresenter();
    ~ScopedScriptedPresenter();
    ScopedScriptedPresenter(const ScopedScriptedPresenter&) = delete;
    ScopedScriptedPresenter& operator=(const ScopedScriptedPresenter&) = delete;

    ScriptedPresenter& operator*() { return *m_presenter; }
    ScriptedPresenter* operator->() { return m_presenter; }

private:
    ScriptedPresenter* m_presenter;
    std::unique_ptr<MessagePresenter> m_previous;
};
