// The user profile panel frmUserProfile.
#include "profiles/ui/frmUserProfile.h"

#include "context/AppContext.h"
#include "core/ConfigFile.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "profiles/ui/frmInfoUser.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"
#include "ui/ScreenShot.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Shows and edits the institution's profile, with one table, kProfileFields, driving the form's
// layout, its filling and the link from each box to its setting. The constructor builds the
// controls and connects them; onLoad then fills the boxes and loads the pictures. Typing writes
// straight into the shared settings through a pointer to member found by profileField, while
// m_filling holds that back during the fill. Only save carries the settings to the configuration,
// so closing without it keeps the edits in memory.
const QString kLogoFile = QStringLiteral("logocliente.img");
const QString kBannerFile = QStringLiteral("bannercliente.img");

// The boxes of the profile: each shows and edits the setting of the PROFILO UTENTE key it names.
const FormField kProfileFields[] = {
    {QStringLiteral("TXTIstituzione"),
     QStringLiteral("Istituzione :"),
     FieldKind::Text,
     QStringLiteral("Istituzione"),
     {2700, 1320, 6300, 330},
     {300, 1350, 2300, 300},
     {},
     100},
    {QStringLiteral("txtDipartimento"),
     QStringLiteral("reparto / laboratorio :"),
     FieldKind::Text,
     QStringLiteral("Dipartimento"),
     {2700, 1800, 6300, 330},
     {300, 1830, 2300, 300},
     {},
     100},
    {QStringLiteral("txtIndirizzo"),
     QStringLiteral("Indirizzo"),
     FieldKind::Text,
     QStringLiteral("Indirizzo"),
     {2700, 2280, 6300, 330},
     {300, 2310, 2300, 300},
     {},
     100},
    {QStringLiteral("txtCittà"),
     QStringLiteral("Località / città :"),
     FieldKind::Text,
     QStringLiteral("Città"),
     {2700, 2760, 3300, 330},
     {300, 2790, 2300, 300},
     {},
     20},
    {QStringLiteral("txtCapZip"),
     QStringLiteral("C.A.P. :"),
     FieldKind::Text,
     QStringLiteral("CapZip"),
     {7200, 2760, 1800, 330},
     {6240, 2790, 900, 300},
     {},
     20},
    {QStringLiteral("txtTitolo"),
     QStringLiteral("Responsabile :"),
     FieldKind::Text,
     QStringLiteral("Titolo"),
     {2700, 3240, 1500, 330},
     {300, 3270, 2300, 300},
     {},
     20},
    {QStringLiteral("txtNomeCapo"),
     QStringLiteral("Nome :"),
     FieldKind::Text,
     QStringLiteral("NomeCapo"),
     {5100, 3240, 3900, 330},
     {4380, 3270, 700, 300},
     {},
     20},
    {QStringLiteral("txtTelefoni"),
     QStringLiteral("Telefoni :"),
     FieldKind::Text,
     QStringLiteral("Telefoni"),
     {2700, 3720, 6300, 330},
     {300, 3750, 2300, 300},
     {},
     100},
    {QStringLiteral("txteMail"),
     QStringLiteral("E-mail :"),
     FieldKind::Text,
     QStringLiteral("eMail"),
     {2700, 4200, 6300, 330},
     {300, 4230, 2300, 300},
     {},
     100},
    // The letterhead logo: shown only, never edited here.
    {QStringLiteral("txtFileLogo"),
     QString(),
     FieldKind::Text,
     QStringLiteral("FileLogoTestata"),
     {2700, 4680, 6300, 330},
     {},
     {},
     100},
};

// The field of the settings record that holds a PROFILO UTENTE key.
QString Settings::*profileField(const QString& key) {
    // The names are read as UTF-8 because a key can hold an accented letter, as "Città" does.
    // Nullptr means that no key matched, and callers must test for it before using the pointer.
    for (const SettingKey& entry : sectionKeys(kSectionUserProfile)) {
        if (QString::fromUtf8(entry.name).trimmed() == key) {
            return entry.field;
        }
    }
    return nullptr;
}

// The picture the logo shows when no file gives one.
QPixmap designTimeLogo() {
    // Drawn at the same 1920 by 1725 twips as ImgLogoUser, so the label's scaling does not distort
    // it.
    QPixmap picture(twips(1920), twips(1725));
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paintEmblem(painter, QRectF(picture.rect()).adjusted(12, 12, -12, -12), QColor(0x1f, 0x4e, 0x79), 0.6);
    return picture;
}

QIcon standardGlyph(QWidget& panel, QStyle::StandardPixmap which) {
    return panel.style()->standardIcon(which);
}

} // namespace

// Builds all controls before connecting them and loads no data: the boxes are filled in onLoad,
// when the connections already stand and the logo can follow its box.
frmUserProfile::frmUserProfile(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmUserProfile"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("QO-TARN : profilo utente"));
    setSizeTwips(11700, 8700);

    picBanner = new QWidget(this);
    nameControl(picBanner, QStringLiteral("picBanner"), QStringLiteral("banner"));
    picBanner->setGeometry(twipsRect(300, 120, 11100, 1020));
    imgBannerCliente = new QLabel(picBanner);
    nameControl(imgBannerCliente, QStringLiteral("imgBannerCliente"), QStringLiteral("banner dell'istituzione"));
    imgBannerCliente->setGeometry(0, 0, twips(11100), twips(1020));
    // The picture is stretched to the label's size, whatever its own proportions.
    imgBannerCliente->setScaledContents(true);

    m_form = buildForm(*this, kProfileFields);
    // The box stays in the form though hidden, since its text carries the logo's path and its
    // textChanged signal drives showLogo.
    box(QStringLiteral("txtFileLogo"))->hide();

    ImgLogoUser = new QLabel(this);
    nameControl(ImgLogoUser, QStringLiteral("ImgLogoUser"), QStringLiteral("logo dell'istituzione"));
    ImgLogoUser->setGeometry(twipsRect(9300, 1320, 1920, 1725));
    ImgLogoUser->setScaledContents(true);
    // A first picture, which stands until showLogo or loadPictures replaces it.
    ImgLogoUser->setPixmap(designTimeLogo());

    Command21 = namedPictureButton(QStringLiteral("Command21"), QStringLiteral("stampa pannello"),
                                   standardGlyph(*this, QStyle::SP_DialogSaveButton), this);
    Command21->setGeometry(twipsRect(300, 7740, 600, 600));
    Command6 = namedPictureButton(QStringLiteral("Command6"), QStringLiteral("Informazioni progettuali"),
                                  standardGlyph(*this, QStyle::SP_MessageBoxInformation), this);
    Command6->setGeometry(twipsRect(1020, 7740, 600, 600));
    Command7 = namedButton(QStringLiteral("Command7"), QStringLiteral("REGISTRA UTENTE"), this);
    Command7->setToolTip(QStringLiteral("consolida informazioni utente"));
    Command7->setGeometry(twipsRect(5700, 7800, 3000, 480));
    Command7->setAutoDefault(false);
    Command5 = namedButton(QStringLiteral("Command5"), QStringLiteral("CHIUDI"), this);
    Command5->setGeometry(twipsRect(9000, 7800, 2220, 480));
    Command5->setAutoDefault(false);

    // A second pass over the table, possible only after buildForm has made the boxes that box()
    // looks up.
    for (const FormField& field : kProfileFields) {
        QLineEdit* edit = box(field.name);
        if (field.name == QStringLiteral("txtFileLogo")) {
            // The logo follows the box also while the panel fills it.
            connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { showLogo(text); });
            // This box is never linked to a setting, so a change of its text alters the picture
            // and nothing else.
            continue;
        }
        // Looked up once per box and captured by the slot, so typing costs no search. A source
        // without a matching key gives nullptr, and the slot then writes nothing.
        QString Settings::*setting = profileField(field.source);
        connect(edit, &QLineEdit::textChanged, this, [this, setting](const QString& text) {
            // Without the m_filling test, loading the form would write each shown text back into
            // the settings it has just come from.
            if (!m_filling && setting != nullptr) {
                // Runs at each change of the text, so the rest of the program sees the edit before
                // it is stored. The setting is trimmed; the box keeps the blanks as typed.
                m_context.settings().*setting = text.trimmed();
            }
        });
    }

    connect(Command7, &QPushButton::clicked, this, &frmUserProfile::save);
    connect(Command5, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command21, &QToolButton::clicked, this, [this] {
        static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                           QStringLiteral("Pannello registrazione software")));
    });
    connect(Command6, &QToolButton::clicked, this, [this] {
        // The information panel lives on the stack, so it exists just for the time that
        // openModalPanel runs.
        frmInfoUser information(m_context, this);
        openModalPanel(information);
    });
}

QLineEdit* frmUserProfile::box(const QString& name) const {
    return m_form.get<QLineEdit>(name);
}

void frmUserProfile::onLoad() {
    // Nobody logs on: the staff member's alias is empty.
    setWindowTitle(windowTitle() + QStringLiteral("  (user : ") + QString() + QStringLiteral(")"));
    // The fill comes before the pictures: a change of txtFileLogo calls showLogo, and loadPictures
    // then decides whether the system folder's logo replaces that result. In the opposite order
    // showLogo would clear the logo just loaded.
    fill();
    loadPictures();
}

void frmUserProfile::fill() {
    // Raised for the whole of loadForm, because setting a box's text emits the same signal as
    // typing.
    m_filling = true;
    loadForm(m_form, [this](const QString& source) -> QVariant {
        QString Settings::*setting = profileField(source);
        // A source that names no key yields an invalid QVariant instead of reading through a null
        // member pointer.
        return setting != nullptr ? QVariant(m_context.settings().*setting) : QVariant();
    });
    m_filling = false;
}

void frmUserProfile::showLogo(const QString& file) {
    // Cleared first, so a missing or unreadable file leaves the label empty and not with the
    // previous logo. loadPictures relies on this emptiness to know when the drawn emblem is
    // needed.
    ImgLogoUser->clear();
    const QString wanted = file.trimmed();
    // Without a file of its own the profile shows the installation's default logo of the system folder.
    const QString path =
        wanted.isEmpty() ? QDir(m_context.systemFolder()).filePath(m_context.settings().BitMapUser.trimmed()) : wanted;
    QPixmap picture;
    // The isFile test also turns away a folder, which is what the path amounts to when BitMapUser
    // is empty.
    if (!path.isEmpty() && QFileInfo(path).isFile() && picture.load(path)) {
        ImgLogoUser->setPixmap(picture);
    }
}

void frmUserProfile::loadPictures() {
    const QDir system(m_context.systemFolder());
    QPixmap logo;
    // The system folder's logo has precedence over the one showLogo chose. No format is passed, so
    // Qt works it out from the file's content; the ending .img does not tell it.
    if (logo.load(system.filePath(kLogoFile))) {
        // The emblem fills in only when the label is empty, so a picture that showLogo found is
        // kept.
        ImgLogoUser->setPixmap(logo);
    } else if (ImgLogoUser->pixmap().isNull()) {
        ImgLogoUser->setPixmap(designTimeLogo());
    }
    QPixmap banner;
    if (banner.load(system.filePath(kBannerFile))) {
        imgBannerCliente->setPixmap(banner);
        picBanner->show();
    } else {
        // Without a banner the whole strip is hidden, not just its label, and no empty frame
        // remains.
        picBanner->hide();
    }
}

void frmUserProfile::save() {
    // The writer tells its own failure; the settings stay as edited.
    if (!WriteUserProfile()) {
        // Leaves m_saved and PanelOpenOk as they were, so a failed attempt does not undo the mark
        // of an earlier successful one.
        return;
    }
    // Runs only after a successful write, since reading back an unwritten profile could replace
    // the edits with old values. The boxes are not refilled from what is read.
    static_cast<void>(ReadUserProfile());
    // PanelOpenOk gives a reference, so this assignment sets the shared flag itself.
    PanelOpenOk() = true;
    m_saved = true;
}
