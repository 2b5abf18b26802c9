// The main menu frmIPE.
#include "app/frmIPE.h"

#include "app/frmLogoCV.h"
#include "app/frmSplashAutore.h"
#include "core/ProgramVersion.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"
#include "ui/PanelSupport.h"
#include "ui/Skins.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Builds the main menu in fixed pixel positions and turns its clicks into the actions handed in by
// the caller. A click on a large button passes to a hidden command button, which calls run or, for
// "CHIUDI", onChiudi; the two tool buttons call run directly. The emblem and the credits label are
// plain labels, so their clicks arrive through eventFilter. Both ways of closing meet in
// closeEvent, which closes the other windows and then emits unloaded.
QPushButton* colourButton(QWidget* parent, const QString& name, const QString& caption, MenuGlyph glyph) {
    auto* button = new QPushButton(caption, parent);
    nameControl(button, name);
    button->setProperty("colourButton", true);
    button->setIcon(menuGlyph(glyph, 40));
    button->setIconSize(QSize(40, 40));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

// The button is never seen, but a hidden button that is enabled still emits clicked when click()
// is called, and the forwarding from the large buttons relies on that.
QPushButton* hiddenCommand(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    nameControl(button, name);
    button->hide();
    return button;
}

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& tip, MenuGlyph glyph) {
    auto* button = new QToolButton(parent);
    nameControl(button, name);
    button->setToolTip(tip);
    button->setIcon(menuGlyph(glyph, 30, QColor(0x1f, 0x4e, 0x79)));
    button->setIconSize(QSize(30, 30));
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPixmap emblemPicture(int side, const QColor& ink) {
    QPixmap picture(side, side);
    // A new pixmap has undefined content, so it is cleared before the emblem is painted. The
    // emblem keeps one pixel free on each side: side 84 gives a square of 82.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintEmblem(painter, QRectF(1, 1, side - 2, side - 2), ink, 0.35);
    return picture;
}

} // namespace

// An empty volume means local mode. A volume "N:" gives "Modalità NETWORK (Vol.N:)", with the
// value inserted as it stands.
QString frmIPE::networkModeText(const QString& volumeLan) {
    if (volumeLan.isEmpty()) {
        return QStringLiteral("Modalità LOCALE") + QStringLiteral(" (Vol C:)");
    }
    return QStringLiteral("Modalità NETWORK") + QStringLiteral(" (Vol.") + volumeLan + QStringLiteral(")");
}

frmIPE::frmIPE(const MainMenuFacts& facts, MainMenuActions actions, std::function<void()> removeWorkFiles,
               QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_removeWorkFiles(std::move(removeWorkFiles)) {
    setObjectName(QStringLiteral("frmIPE"));
    setWindowTitle(QStringLiteral("QO-TARN - menu principale"));
    setAttribute(Qt::WA_StyledBackground);

    // Header band: title and the maker's emblem.
    auto* header = new QWidget(this);
    nameControl(header, QStringLiteral("picTestata"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setGeometry(0, 0, twips(11700), 118);

    dxLabel1 = new QLabel(QStringLiteral("QO - TARN"), header);
    nameControl(dxLabel1, QStringLiteral("dxLabel1"));
    dxLabel1->setGeometry(36, 18, 520, 58);
    QFont title = font();
    title.setPointSize(30);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    dxLabel1->setFont(title);

    auto* subtitle =
        new QLabel(QStringLiteral("Registro clinico dell'endometriosi  ·  indice composito di Varenta"), header);
    nameControl(subtitle, QStringLiteral("lbSottotitolo"));
    subtitle->setGeometry(38, 76, 560, 24);

    Picture2 = new QLabel(header);
    nameControl(Picture2, QStringLiteral("Picture2"));
    // Placed from the right edge: the window's width less a margin of 36 and the emblem's own 84.
    // The top of 17 centres it in the header, as (118 - 84) / 2 = 17.
    Picture2->setGeometry(twips(11700) - 36 - 84, 17, 84, 84);
    Picture2->setPixmap(emblemPicture(84, QColor(255, 255, 255, 200)));
    Picture2->setCursor(Qt::PointingHandCursor);
    Picture2->setToolTip(QStringLiteral("QO-TARN"));
    // A QLabel has no clicked signal, so the menu watches its mouse events in eventFilter; Label1
    // is handled the same way.
    Picture2->installEventFilter(this);

    // The four large colour buttons.
    dxLabel2 = new QLabel(QStringLiteral("attività disponibili"), this);
    nameControl(dxLabel2, QStringLiteral("dxLabel2"));
    dxLabel2->setGeometry(40, 136, 400, 26);
    QFont heading = font();
    heading.setPointSize(12);
    heading.setBold(true);
    dxLabel2->setFont(heading);

    PannelloMainMenu = new QWidget(this);
    nameControl(PannelloMainMenu, QStringLiteral("PannelloMainMenu"));
    PannelloMainMenu->setAttribute(Qt::WA_StyledBackground);
    PannelloMainMenu->setGeometry(36, 166, twips(11700) - 72, 306);
    auto* grid = new QGridLayout(PannelloMainMenu);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);
    BTNuovoRecord = colourButton(PannelloMainMenu, QStringLiteral("BTNuovoRecord"), QStringLiteral("NUOVO CASO"),
                                 MenuGlyph::NewCase);
    BTDataBank =
        colourButton(PannelloMainMenu, QStringLiteral("BTDataBank"), QStringLiteral("REGISTRO"), MenuGlyph::Registry);
    BTeLEARNING = colourButton(PannelloMainMenu, QStringLiteral("BTeLEARNING"), QStringLiteral("SIMULAZIONE"),
                               MenuGlyph::Simulation);
    dxColorBtn2 =
        colourButton(PannelloMainMenu, QStringLiteral("dxColorBtn2"), QStringLiteral("CHIUDI"), MenuGlyph::Close);
    grid->addWidget(BTNuovoRecord, 0, 0);
    grid->addWidget(BTDataBank, 0, 1);
    grid->addWidget(BTeLEARNING, 1, 0);
    grid->addWidget(dxColorBtn2, 1, 1);

    // The hidden command buttons that hold the actions; the colour buttons forward their clicks to them.
    btnuovocaso = hiddenCommand(this, QStringLiteral("btnuovocaso"));
    btregistro = hiddenCommand(this, QStringLiteral("btregistro"));
    btSimulazione = hiddenCommand(this, QStringLiteral("btSimulazione"));
    btchiudi = hiddenCommand(this, QStringLiteral("btchiudi"));
    const std::pair<QPushButton*, QPushButton*> forwards[] = {
        {BTNuovoRecord, btnuovocaso}, {BTDataBank, btregistro}, {BTeLEARNING, btSimulazione}, {dxColorBtn2, btchiudi}};
    // click() on the hidden button runs its own clicked handlers, so pressing the large button and
    // triggering the command by code take the same path.
    for (const auto& [visible, hidden] : forwards) {
        connect(visible, &QPushButton::clicked, hidden, &QPushButton::click);
    }
    // The table points into m_actions instead of copying the actions. The pointers stay good
    // because the member lives as long as the menu, and each lambda below captures the pointer
    // itself, not the local table.
    const std::pair<QPushButton*, const MainMenuActions::Action*> commands[] = {
        {btnuovocaso, &m_actions.newCase}, {btregistro, &m_actions.registry}, {btSimulazione, &m_actions.simulation}};
    for (const auto& [button, action] : commands) {
        connect(button, &QPushButton::clicked, this, [this, action] { run(*action); });
    }
    // Only the visible buttons are disabled for an empty action. The hidden ones stay enabled, so
    // run checks the action again.
    BTNuovoRecord->setEnabled(static_cast<bool>(m_actions.newCase));
    BTDataBank->setEnabled(static_cast<bool>(m_actions.registry));
    BTeLEARNING->setEnabled(static_cast<bool>(m_actions.simulation));
    connect(btchiudi, &QPushButton::clicked, this, &frmIPE::onChiudi);

    // Tools row: profile, maintenance, credits.
    Command1 = toolButton(this, QStringLiteral("Command1"), QStringLiteral("profilo utente"), MenuGlyph::Profile);
    Command1->move(36, 488);
    Command1->setEnabled(static_cast<bool>(m_actions.profile));
    connect(Command1, &QToolButton::clicked, this, [this] { run(m_actions.profile); });
    Command2 = toolButton(this, QStringLiteral("Command2"), QStringLiteral("manutenzione e sicurezza dati"),
                          MenuGlyph::Maintenance);
    Command2->move(96, 488);
    Command2->setEnabled(static_cast<bool>(m_actions.maintenance));
    connect(Command2, &QToolButton::clicked, this, [this] { run(m_actions.maintenance); });

    Label1 = new QLabel(QStringLiteral("informazioni sul programma"), this);
    nameControl(Label1, QStringLiteral("Label1"));
    Label1->setGeometry(twips(11700) - 36 - 260, 500, 260, 24);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);

    // Status line.
    auto* status = new QWidget(this);
    nameControl(status, QStringLiteral("picStato"));
    status->setAttribute(Qt::WA_StyledBackground);
    status->setGeometry(0, twips(8700) - 32, twips(11700), 32);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(36, 0, 36, 0);
    lbModalitaNetwork = new QLabel(networkModeText(facts.volumeLan), status);
    nameControl(lbModalitaNetwork, QStringLiteral("lbModalitàNetwork"));
    LBlicenziatario = new QLabel(status);
    // Needs LBlicenziatario to exist already, so it comes after the label's creation. The same
    // method changes the name later, while the menu is open.
    showHeadPhysician(facts.headPhysician);
    nameControl(LBlicenziatario, QStringLiteral("LBlicenziatario"));
    // A name that contains markup characters is shown literally instead of being taken for rich
    // text.
    LBlicenziatario->setTextFormat(Qt::PlainText);
    LBlicenziatario->setAlignment(Qt::AlignCenter);
    lbVersione = new QLabel(QStringLiteral("Versione : ") + programVersionText(), status);
    nameControl(lbVersione, QStringLiteral("lbVersione"));
    lbVersione->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Equal stretch factors give the three labels equal shares of the row, which keeps the
    // physician's name near the middle.
    statusRow->addWidget(lbModalitaNetwork, 1);
    statusRow->addWidget(LBlicenziatario, 1);
    statusRow->addWidget(lbVersione, 1);

    static_cast<void>(ApplySkin(this));
    setFixedSize(twips(11700), twips(8700));
    CenterForm(this);
}

// Calling an empty std::function throws, so an action that was not supplied is skipped here. The
// action receives the menu itself as its argument.
void frmIPE::run(const MainMenuActions::Action& action) {
    if (action) {
        action(*this);
    }
}

// The work files go before close(), because closeEvent ends the run. The close box goes straight
// to closeEvent and so leaves this step out.
void frmIPE::onChiudi() {
    if (m_removeWorkFiles) {
        m_removeWorkFiles();
    }
    close();
}

void frmIPE::closeEvent(QCloseEvent* event) {
    event->accept();
    // A further close event, such as one arriving while the other windows are being closed, is
    // accepted but goes no further. This keeps unloaded to a single emission.
    if (m_unloading) {
        return;
    }
    // Set before UnloadAllForms, so that a nested close of the menu already finds it.
    m_unloading = true;
    UnloadAllForms(); // every other window of the program goes with the menu
    // Emitted last: listeners end the run, and by then the request to close the other windows has
    // been carried out.
    emit unloaded();
}

// Reacts to the release of the button, not the press. The right button shows the credits splash
// and any other button opens the about box. Returning true ends the handling there, so the label
// does not see the release; all other events pass through.
bool frmIPE::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Label1 || watched == Picture2) && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            ShowCreditsSplash();
        } else {
            // The box can live on the stack because openModalPanel is modal and is done with it
            // before the block ends.
            frmLogoCV about(this);
            openModalPanel(about);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmIPE::showHeadPhysician(const QString& name) {
    LBlicenziatario->setText(QStringLiteral("Medico = ") + name);
}
