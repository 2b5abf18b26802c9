// The message panels seen from the logic: shared panel state, the three panel calls and the one
// process-wide presenter that shows them. The widget presenter lives in the panel library; tests
// install a scripted presenter.
#pragma once

#include <QString>
#include <memory>

// Colour codes that choose the sign shown on the message panels.
inline constexpr int kColourNone = 0;
inline constexpr int kColourRed = 255;
inline constexpr int kColourGreen = 65280;
inline constexpr int kColourWhite = 16777215;

// The line breaks of the messages' texts.
inline const QString kLineBreak = QStringLiteral("\r\n");
inline const QString kBlankLine = QStringLiteral("\r\n\r\n");

// Answers left in PanelAnswer by the yes/no panel.
inline constexpr int kAnswerNo = 0;
inline constexpr int kAnswerOk = 1;

// Process-wide shared panel state.
QString& MessageText();
int& PanelAnswer();
bool& PanelOpenOk();

class MessagePresenter {
public:
    virtual ~MessagePresenter();
    // Shows the message panel modally; message is the text to display (MessageText at call time).
    virtual void showOkPanel(int colourCode, const QString& message, const QString& title) = 0;
    // Shows the yes/no panel modally and returns kAnswerOk or kAnswerNo.
    [[nodiscard]] virtual int askYesNo(int colourCode, const QString& message, const QString& title) = 0;
    // Beeps and shows a self-closing notice; text and duration are already defaulted.
    virtual void showTimedNotice(const QString& text, int durationMs, bool nonModal) = 0;
};

// Installs the presenter every panel call goes to and returns the one it replaces.
// Passing nullptr restores the console presenter (stderr, every question answered NO).
std::unique_ptr<MessagePresenter> setMessagePresenter(std::unique_ptr<MessagePresenter> presenter);
MessagePresenter& messagePresenter();

// When text is given it becomes MessageText; the panel always displays MessageText.
// The message panel clears MessageText when it closes.
void ShowOkPanel(int colourCode = kColourNone, const QString& text = {}, const QString& title = {});
// Leaves the answer in PanelAnswer and returns it; MessageText is left as it was.
int AskYesNo(int colourCode = kColourNone, const QString& text = {}, const QString& title = {});
// Empty text shows "processed, thanks..."; a duration of 0 means 1500 ms.
void ShowTimedNotice(const QString& text = {}, int durationMs = 0, bool nonModal = false);
