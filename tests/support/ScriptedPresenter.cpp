// Scripted presenter: the test double of the message panels.
#include "support/ScriptedPresenter.h"

// Each panel call is appended to one log in call order and returns at once, so no window opens; a
// question also takes its reply from the front of the answer queue. The scoped object installs
// such a presenter and hands the previous one back when it is destroyed.
void ScriptedPresenter::showOkPanel(int colourCode, const QString& message, const QString& title) {
    m_calls.append({Kind::OkPanel, colourCode, message, title, 0, false});
}

int ScriptedPresenter::askYesNo(int colourCode, const QString& message, const QString& title) {
    m_calls.append({Kind::YesNo, colourCode, message, title, 0, false});
    if (m_answers.empty()) {
        return kAnswerNo;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void ScriptedPresenter::showTimedNotice(const QString& text, int durationMs, bool nonModal) {
    m_calls.append({Kind::TimedNotice, kColourNone, text, {}, durationMs, nonModal});
}

QList<ScriptedPresenter::Call> ScriptedPresenter::callsOf(Kind kind) const {
    QList<Call> found;
    for (const Call& call : m_calls) {
        if (call.kind == kind) {
            found << call;
        }
    }
    return found;
}

ScopedScriptedPresenter::ScopedScriptedPresenter() {
    auto presenter = std::make_unique<ScriptedPresenter>();
    // The raw pointer is taken before the move, which leaves the local pointer null.
    m_presenter = presenter.get();
    m_previous = setMessagePresenter(std::move(presenter));
}

ScopedScriptedPresenter::~ScopedScriptedPresenter() {
    setMessagePresenter(std::move(m_previous));
}
