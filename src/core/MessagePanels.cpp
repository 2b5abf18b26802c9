// Shared panel state and the dispatch of panel calls to the installed presenter.
#include "core/MessagePanels.h"

#include <cstdio>

namespace {

// Serves until another presenter is installed, so the panel calls work without any widgets. It
// writes panels as lines on stderr, ignores the colour code and the notice's duration, and returns
// kAnswerNo at once instead of waiting for input.
class ConsolePresenter final : public MessagePresenter {
public:
    void showOkPanel(int, const QString& message, const QString& title) override { print(title, message); }
    int askYesNo(int, const QString& message, const QString& title) override {
        print(title, message);
        return kAnswerNo;
    }
    void showTimedNotice(const QString& text, int, bool) override { print({}, text); }

private:
    static void print(const QString& title, const QString& message) {
        const QByteArray line = (title.isEmpty() ? message : title + QStringLiteral(": ") + message).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
    }
};

// Built on first use and never left null, which lets messagePresenter dereference it without a
// check.
std::unique_ptr<MessagePresenter>& presenterSlot() {
    static std::unique_ptr<MessagePresenter> slot = std::make_unique<ConsolePresenter>();
    return slot;
}

} // namespace

MessagePresenter::~MessagePresenter() = default;

QString& MessageText() {
    static QString value;
    return value;
}

int& PanelAnswer() {
    static int value = kAnswerNo;
    return value;
}

bool& PanelOpenOk() {
    static bool value = false;
    return value;
}

std::unique_ptr<MessagePresenter> setMessagePresenter(std::unique_ptr<MessagePresenter> presenter) {
    if (!presenter) {
        presenter = std::make_unique<ConsolePresenter>();
    }
    // After the swap the parameter holds the previous presenter, so the return hands its ownership
    // to the caller.
    presenterSlot().swap(presenter);
    return presenter;
}

MessagePresenter& messagePresenter() {
    return *presenterSlot();
}

void ShowOkPanel(int colourCode, const QString& text, const QString& title) {
    // Empty text keeps what MessageText already holds, so a caller may fill it beforehand.
    if (!text.isEmpty()) {
        MessageText() = text;
    }
    messagePresenter().showOkPanel(colourCode, MessageText(), title);
    MessageText().clear();
}

int AskYesNo(int colourCode, const QString& text, const QString& title) {
    if (!text.isEmpty()) {
        MessageText() = text;
    }
    // Any result other than kAnswerOk is stored as kAnswerNo, so PanelAnswer receives only these
    // two values here.
    PanelAnswer() = messagePresenter().askYesNo(colourCode, MessageText(), title) == kAnswerOk ? kAnswerOk : kAnswerNo;
    return PanelAnswer();
}

void ShowTimedNotice(const QString& text, int durationMs, bool nonModal) {
    messagePresenter().showTimedNotice(text.isEmpty() ? QStringLiteral("processed, thanks...") : text,
                                       durationMs == 0 ? 1500 : durationMs, nonModal);
}
