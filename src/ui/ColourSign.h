// The animated signs at the right of the message panels: red (errors, warnings, serious questions) and green
// (information, reassuring questions), drawn in code with a slow pulsing halo.
#pragma once

#include <QTimer>
#include <QWidget>

class ColourSign final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Red, Green };

    ColourSign(Kind kind, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool animating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advance();

    Kind m_kind;
    QTimer m_timer;
    int m_phase = 0; // 0 .. kPhases - 1
};

// Shows the sign the colour code asks for (255 red, 65280 green, anything else none) and hides the other.
void showSignForColour(int colourCode, ColourSign* red, ColourSign* green);
