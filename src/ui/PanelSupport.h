// The pattern every panel of the program follows, in one small base class and a few helpers.
//
// A panel is a QDialog derived from QoPanel (the main menu, the one modeless window, is a QWidget):
//   * its object name is the panel's name ("frmDolore") and its controls carry the names of the panel's controls;
//   * sizes and positions are given in twips (twipsRect / setSizeTwips; 15 twips = 1 pixel);
//   * the skin in use is applied when the panel loads (first shown); override onLoad() for the rest of the
//     loading, and set PanelOpenOk() to false there to veto the showing (openModalPanel then does not show it);
//   * Esc closes the panel, after the yes/no question "Panel will be closed" when ConfermaUscitaProgramma is on
//     (setEscapeMode chooses: confirm, close at once, or leave Esc alone); the close box closes without asking;
//   * a panel of another library is opened through the context's panel opener (context/PanelOpener.h); the opener,
//     and a panel for its own dialogs, open modally with openModalPanel(), which goes through a process-wide hook,
//     so tests replace the hook to drive or record the inner panel instead of waiting on a modal loop;
//   * pauses (splash narration, credits) go through uiPause(), which tests replace with a no-op.
//
// A minimal panel:
//     class frmEsempio final : public QoPanel {
//     public:
//         explicit frmEsempio(QWidget* parent = nullptr) : QoPanel(QStringLiteral("frmEsempio"), parent)
//         {
//             setWindowTitle(QStringLiteral("..."));
//             setSizeTwips(6000, 4000);
//             auto* ok = new QPushButton(QStringLiteral("OK"), this);
//             ok->setObjectName(QStringLiteral("cmdOK"));
//             ok->setGeometry(twipsRect(120, 3300, 1200, 360));
//         }
//     };
//     frmEsempio panel(owner);
//     openModalPanel(panel);
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>

// 15 twips make one pixel.
[[nodiscard]] constexpr int twips(int value) {
    return value / 15;
}
[[nodiscard]] QRect twipsRect(int left, int top, int width, int height);
// Places the widgets side by side over the row, gap pixels apart, each as wide as its caption needs (its size hint
// under the current skin and font) with what is left of the row shared out among them; when the row is too narrow
// for every caption, the widths shrink in proportion.
void spreadInRow(const QList<QWidget*>& widgets, const QRect& row, int gap);

// Converts the system's CR LF line breaks into the line feeds a label shows.
[[nodiscard]] QString displayText(const QString& text);

class QoPanel : public QDialog {
    Q_OBJECT
public:
    enum class EscapeMode {
        Confirm, // ask "Panel will be closed" when ConfermaUscitaProgramma is on, then close
        Close,   // close at once
        Ignore,  // the panel handles Esc itself (or not at all)
    };

    explicit QoPanel(const QString& name, QWidget* parent = nullptr);

    // Fixed size of the panel's client area.
    void setSizeTwips(int width, int height);
    void setEscapeMode(EscapeMode mode) { m_escapeMode = mode; }
    // Title of the Esc confirmation ("EXIT PANEL" unless a panel names it otherwise).
    void setEscapeTitle(const QString& title) { m_escapeTitle = title; }
    [[nodiscard]] bool loaded() const { return m_loaded; }

    // Runs the loading now (skin, then onLoad) if it has not run yet; showing the panel runs it too.
    void load();

protected:
    // The panel's own loading, after the skin was applied.
    virtual void onLoad() {}
    // Each time the panel comes up.
    virtual void onActivate() {}
    // Esc pressed; the default follows the escape mode.
    virtual void onEscape();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    EscapeMode m_escapeMode = EscapeMode::Confirm;
    QString m_escapeTitle;
    bool m_loaded = false;
};

// Asks the exit question when ConfermaUscitaProgramma is on; true when the panel may close.
[[nodiscard]] bool ConfirmPanelExit(const QString& title = {});

// Opens a panel modally over its owner and returns the dialog's result code. A QoPanel not loaded yet loads first;
// when its loading vetoes the showing (PanelOpenOk false) it is not shown and the result is Rejected. Goes
// through the hook below.
int openModalPanel(QDialog& panel);
using ModalPanelHook = std::function<int(QDialog&)>;
// Installs the hook openModalPanel uses and returns the one it replaces; an empty hook restores exec().
ModalPanelHook setModalPanelHook(ModalPanelHook hook);

// Pauses the user-interface thread for ms milliseconds while window events keep running.
void uiPause(int ms);
using PauseHook = std::function<void(int)>;
// Installs the hook uiPause uses and returns the one it replaces; an empty hook restores the real pause.
PauseHook setPauseHook(PauseHook hook);

// Installs a hook for the life of the object and restores the previous one after (tests).
template <typename Hook, Hook (*Set)(Hook)>
class ScopedHook {
public:
    explicit ScopedHook(Hook hook) : m_previous(Set(std::move(hook))) {}
    ~ScopedHook() { Set(std::move(m_previous)); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook m_previous;
};
using ScopedModalPanelHook = ScopedHook<ModalPanelHook, &setModalPanelHook>;
using ScopedPauseHook = ScopedHook<PauseHook, &setPauseHook>;

// A multi-line text box that does not keep the keyboard: Tab and Shift+Tab go on to the next and previous controls
// as from every other box of a panel, Ctrl+Tab writes a tab character into the text.
void letTabLeave(class QPlainTextEdit& box);

// Places a window at the centre of its owner (parent window), or of the screen when it has none.
void centreOnOwner(QWidget& window);
// Puts back the normal mouse pointer, whatever busy pointers were set before.
void restoreNormalPointer();
