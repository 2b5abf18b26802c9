// The parts shared by the message panel and the yes/no panel.
#include "ui/MessagePanelBase.h"

#include "core/MessagePanels.h"
#include "ui/ColourSign.h"
#include "ui/ControlNames.h"

#include <QLabel>

// Holds the label, the two signs and the current message for the panels derived from it. prepare
// sets sign, caption and text for a call; refreshMessage later picks the font from the length of
// the stored message, not of its displayed form, and writes the text again.
MessagePanelBase::MessagePanelBase(const QString& name, qsizetype regularFrom, QWidget* parent)
    : QoPanel(name, parent), lbMessaggio(new QLabel(this)), aniRosso(new ColourSign(ColourSign::Kind::Red, this)),
      aniVerde(new ColourSign(ColourSign::Kind::Green, this)), m_regularFrom(regularFrom) {
    setWindowTitle(QStringLiteral("Assistente"));
    nameControl(lbMessaggio, QStringLiteral("lbMessaggio"));
    nameControl(aniRosso, QStringLiteral("aniRosso"));
    nameControl(aniVerde, QStringLiteral("aniVerde"));
    lbMessaggio->setTextFormat(Qt::PlainText);
    lbMessaggio->setWordWrap(true);
    lbMessaggio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    showSignForColour(kColourNone, aniRosso, aniVerde);
}

void MessagePanelBase::placeParts(const QRect& label, const QRect& signs) {
    lbMessaggio->setGeometry(label);
    aniRosso->setGeometry(signs);
    aniVerde->setGeometry(signs);
}

void MessagePanelBase::prepare(int colourCode, const QString& message, const QString& title) {
    showSignForColour(colourCode, aniRosso, aniVerde);
    // An empty title keeps the present caption, which on a reused panel is the previous call's.
    if (!title.isEmpty()) {
        setWindowTitle(title);
    }
    m_message = message;
    lbMessaggio->setText(displayText(message));
}

QFont MessagePanelBase::messageFont(QFont font, qsizetype length, qsizetype regularFrom) {
    // With regularFrom at 200, 49 characters give 12 points, 50 to 199 give 10 and 200 gives 8. A
    // regularFrom of 50 or less leaves the middle size unused.
    if (length < 50) {
        font.setPointSize(12);
        font.setBold(true);
    } else if (length < regularFrom) {
        font.setPointSize(10);
        font.setBold(true);
    } else {
        font.setPointSize(8);
        font.setBold(false);
    }
    return font;
}

void MessagePanelBase::refreshMessage() {
    lbMessaggio->setFont(messageFont(font(), m_message.size(), m_regularFrom));
    lbMessaggio->setText(displayText(m_message));
}
