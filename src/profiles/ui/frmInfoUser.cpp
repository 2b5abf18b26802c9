// The information panel frmInfoUser.
#include "profiles/ui/frmInfoUser.h"

#include "context/AppContext.h"
#include "core/Settings.h"
#include "ui/ControlNames.h"
#include "ui/ScreenShot.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds a read-only panel of fixed Italian texts with a print and a close button. The constructor
// lays out every label through this helper, which gives them all the same plain-text, wrapping,
// top-left form, and then connects the buttons. Closing by button and closing by Enter both end in
// reject, so the panel never reports an accepted result.
QLabel* text(QWidget* parent, const QString& name, const QString& shown, const QRect& place, int points, bool bold) {
    auto* label = new QLabel(shown, parent);
    nameControl(label, name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

frmInfoUser::frmInfoUser(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmInfoUser"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("USER PROFILE INFORMATION"));
    setSizeTwips(11700, 8700);
    setEscapeMode(EscapeMode::Close);

    // The labels without a member are still owned by the panel as their Qt parent and are deleted
    // with it.
    text(this, QStringLiteral("lbTitolo"), QStringLiteral("IMPORTANTI INFORMAZIONI ALL'UTENTE"),
         twipsRect(480, 360, 10740, 480), 14, true);
    text(this, QStringLiteral("lbSottotitolo"), QStringLiteral("PANNELLO CON LE INFORMAZIONI DELL'UTENTE"),
         twipsRect(480, 960, 10740, 420), 11, true);
    text(this, QStringLiteral("lbSpiegazione"),
         QStringLiteral("Il profilo utente raccoglie i dati dell'istituzione che usa il programma: la struttura, il "
                        "reparto o laboratorio, l'indirizzo, il responsabile e i recapiti. Il nome del responsabile "
                        "compare nel menu principale; i dati registrati con \"REGISTRA UTENTE\" sono ripresi a ogni "
                        "avvio del programma. Il logo e il banner dell'istituzione sono i file logocliente.img e "
                        "bannercliente.img della cartella di sistema."),
         twipsRect(480, 1620, 10740, 2100), 10, false);
    // Built like the other labels, but kept in a public member so that code outside can reach it.
    lbPrivacy = text(this, QStringLiteral("lbPrivacy"),
                     QStringLiteral("I dati compilati dal medico che usa il programma sono trattati all'interno del "
                                    "software in modo conforme alle prescrizioni di legge in materia di Privacy "
                                    "(Dlg196/03)"),
                     twipsRect(480, 4080, 10740, 1200), 10, true);

    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("stampa"), this);
    Command2->setGeometry(twipsRect(6600, 7800, 2100, 480));
    // A push button in a dialog is otherwise auto-default and could take the Enter key; here Enter
    // is left to keyPressEvent, which closes.
    Command2->setAutoDefault(false);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("chiudi"), this);
    Command1->setGeometry(twipsRect(9000, 7800, 2220, 480));
    Command1->setAutoDefault(false);

    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command2, &QPushButton::clicked, this, [this] {
        // The viewer's path is read from the settings at each click, so a later change counts. The
        // outcome is dropped on purpose: the panel does nothing with it.
        static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                           QStringLiteral("NELTA screen shot from advisor and help system ")));
    });
}

// Qt reports the main Enter key and the keypad's as two different keys, so both are tested. Either
// closes the panel, and every other key goes on to the base class.
void frmInfoUser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    QoPanel::keyPressEvent(event);
}
