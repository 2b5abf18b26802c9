// What the message panel and the yes/no panel share: the message label, the two colour signs, preparing them
// for a call, and the label's font chosen from the length of the message each time the panel comes up.
#pragma once

#include "ui/PanelSupport.h"

#include <QFont>

class ColourSign;
class QLabel;

class MessagePanelBase : public QoPanel {
    Q_OBJECT
public:
    // Sign by colour code, caption from the title when one is given, and the text to show.
    void prepare(int colourCode, const QString& message, const QString& title);

    // The label's font for a message of the given length, from the panel's base font: 12 points bold below 50
    // characters, 10 points bold below regularFrom, 8 points regular from there on.
    [[nodiscard]] static QFont messageFont(QFont base, qsizetype length, qsizetype regularFrom);

    QLabel* lbMessaggio;
    ColourSign* aniRosso;
    ColourSign* aniVerde;

protected:
    // regularFrom: the message length from which the label turns to 8 points regular.
    MessagePanelBase(const QString& name, qsizetype regularFrom, QWidget* parent);

    // Places the label and both signs (twips).
    void placeParts(const QRect& label, const QRect& signs);
    // Resets the label's font from the message length and shows the message again.
    void refreshMessage();

private:
    QString m_message;
    qsizetype m_regularFrom;
};
