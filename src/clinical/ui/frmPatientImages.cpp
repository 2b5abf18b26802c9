// The attached images panel.
#include "clinical/ui/frmPatientImages.h"

#include "context/AppContext.h"
#include "core/MessagePanels.h"
#include "ui/ControlNames.h"
#include "ui/WindowHelpers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Runs the picture slots of one tracing: it reads the tracing's image rows, draws a thumbnail in
// each row's slot and enlarges the chosen one below. openAttachedImagesPanel builds the panel,
// hands it the tracing through puntaLottoImmaginiAllegate and then shows it. The rows last read
// stay in m_rows, and the tooltip of a slot carries the path of its picture. Choosing a slot
// copies that path into txtPathImmagine, whose change signal drives the enlargement. Adding and
// removing need m_tracing, and both end in reload, which reads the rows again and drops the
// choice. Slots count from 1, the widget lists from 0.
constexpr int kPanelWidth = 14850;
constexpr int kShortHeight = 5100;
constexpr int kTallHeight = 10000;
constexpr QSize kSlotSize(88, 66);
// A step of 97 leaves 9 pixels between slots 88 wide. The tenth slot starts at 10 + 9 * 97 = 883
// and ends at 971.
constexpr int kSlotStep = 97;
constexpr int kSlotLeft = 10;
constexpr int kSlotTop = 36;

// The panel's example pictures: slides of an endoscopy with the time they were taken.
QPixmap examplePicture(int slot) {
    // Drawn at twice the slot size, 176 x 132, and left to the icon to scale down.
    QPixmap picture(kSlotSize * 2);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(picture.size()));
    painter.fillRect(box, Qt::black);
    QRadialGradient light(box.center(), box.width() * 0.45);
    // The green part follows the slot, 156 for slot 1 up to 180 for slot 5, so that the examples
    // differ in tint.
    light.setColorAt(0, QColor(236, 150 + slot * 6, 140));
    light.setColorAt(0.8, QColor(150, 40, 40));
    light.setColorAt(1, Qt::black);
    painter.setBrush(light);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(box.center(), box.height() * 0.46, box.height() * 0.46);
    painter.setBrush(QColor(90, 10, 40, 200));
    // Slot n gets n + 1 dots. The remainders spread them without chance, so a slot looks the same
    // each time: i * 5 % 10 alternates between 0 and 5 (x at 0.3 or 0.5 of the width), while i * 7
    // % 10 runs 0, 7, 4, 1, 8, 5 (y from 0.3 to 0.62 of the height).
    for (int i = 0; i < slot + 1; ++i) {
        painter.drawEllipse(
            QPointF(box.width() * (0.3 + 0.04 * ((i * 5) % 10)), box.height() * (0.3 + 0.04 * ((i * 7) % 10))), 3, 3);
    }
    return picture;
}

// The table holds five times, so the test on the slot also guards the index: slot 3 reads times[2]
// and gives "Slide 3 - 22:25:41", slots 6 to 10 read nothing. A slot below 1 must not be passed.
QString exampleCaption(int slot) {
    static const char* times[] = {"22:23:32", "22:24:05", "22:25:41", "22:27:13", "22:29:58"};
    return slot <= 5 ? QStringLiteral("Slide %1 - %2").arg(slot).arg(QString::fromLatin1(times[slot - 1]))
                     : QStringLiteral("not assigned");
}

} // namespace

frmPatientImages::frmPatientImages(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmPatientImages"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("Fermi immagine"));
    setSizeTwips(kPanelWidth, kShortHeight);

    SkinLabel1 = new QLabel(QStringLiteral("E' possibile associare fino a 10 immagini relative all'intervento"), this);
    nameControl(SkinLabel1, QStringLiteral("SkinLabel1"));
    SkinLabel1->setGeometry(kSlotLeft, 8, 700, 22);

    cornice = new QFrame(this);
    nameControl(cornice, QStringLiteral("cornice"), QStringLiteral("slot scelto"));
    cornice->setStyleSheet(QStringLiteral("QFrame#cornice { border: 3px solid rgb(220,0,0); }"));
    // The frame lies over the slot it marks and would otherwise take the mouse presses meant for
    // that button.
    cornice->setAttribute(Qt::WA_TransparentForMouseEvents);
    cornice->hide();
    // Buttons and captions are appended in slot order; the rest of the class relies on slot n
    // being at index n - 1 in both lists.
    for (int slot = 1; slot <= kImageSlots; ++slot) {
        auto* shot = new QToolButton(this);
        nameControl(shot, arrayMemberName(QStringLiteral("ImgShot"), slot), QStringLiteral("Img %1").arg(slot));
        shot->setGeometry(QRect(QPoint(kSlotLeft + (slot - 1) * kSlotStep, kSlotTop), kSlotSize));
        shot->setIconSize(kSlotSize - QSize(6, 6));
        shot->setAutoRaise(true);
        shot->setFocusPolicy(Qt::StrongFocus);
        // The slot is captured by value because the loop variable is gone when the signal arrives.
        // The choice is made on the press, not on the release.
        connect(shot, &QToolButton::pressed, this, [this, slot] { chooseSlot(slot); });
        ImgShot << shot;
        auto* caption = new QLabel(this);
        valueLabel(caption, arrayMemberName(QStringLiteral("lbSlide"), slot));
        caption->setGeometry(kSlotLeft + (slot - 1) * kSlotStep - 4, kSlotTop + kSlotSize.height() + 2, kSlotStep - 2,
                             18);
        caption->setAlignment(Qt::AlignCenter);
        QFont small = caption->font();
        small.setPointSize(7);
        caption->setFont(small);
        lbSlide << caption;
    }
    // Widgets made later stack above earlier siblings, so the frame has to be raised once the
    // slots exist.
    cornice->raise();

    auto* pathCaption = new QLabel(QStringLiteral("File"), this);
    pathCaption->setGeometry(kSlotLeft, 136, 40, 22);
    txtPathImmagine = new QLineEdit(this);
    nameControl(txtPathImmagine, QStringLiteral("txtPathImmagine"), QStringLiteral("File"));
    txtPathImmagine->setReadOnly(true);
    txtPathImmagine->setGeometry(kSlotLeft + 44, 136, 560, 22);
    labelControl(pathCaption, txtPathImmagine);
    auto* numberCaption = new QLabel(QStringLiteral("Paziente"), this);
    numberCaption->setGeometry(640, 136, 60, 22);
    txtNumeroPaziente = new QLineEdit(this);
    nameControl(txtNumeroPaziente, QStringLiteral("txtNumeroPaziente"), QStringLiteral("Paziente"));
    txtNumeroPaziente->setReadOnly(true);
    txtNumeroPaziente->setGeometry(700, 136, 110, 22);
    labelControl(numberCaption, txtNumeroPaziente);
    auto* ordinalCaption = new QLabel(QStringLiteral("Follow-up"), this);
    ordinalCaption->setGeometry(820, 136, 70, 22);
    txtOrdinaleFollowUp = new QLineEdit(this);
    nameControl(txtOrdinaleFollowUp, QStringLiteral("txtOrdinaleFollowUp"), QStringLiteral("Follow-up"));
    txtOrdinaleFollowUp->setReadOnly(true);
    txtOrdinaleFollowUp->setGeometry(890, 136, 60, 22);
    labelControl(ordinalCaption, txtOrdinaleFollowUp);

    cmdAggiungi = namedButton(QStringLiteral("cmdAggiungi"), QStringLiteral("aggiungi"), this);
    cmdAggiungi->setGeometry(kSlotLeft, 290, 120, 30);
    cmdRimuovi = namedButton(QStringLiteral("cmdRimuovi"), QStringLiteral("rimuovi"), this);
    cmdRimuovi->setGeometry(kSlotLeft + 130, 290, 120, 30);
    cmdEsempio = namedButton(QStringLiteral("cmdEsempio"), QStringLiteral("AZZERA FOTO ESEMPIO"), this);
    cmdEsempio->setGeometry(600, 290, 200, 30);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("CHIUDI"), this);
    Command3->setGeometry(830, 290, 140, 30);
    // Adding waits for a tracing (puntaLottoImmaginiAllegate), removing for a chosen slot that has
    // a row (chooseSlot).
    cmdAggiungi->setEnabled(false);
    cmdRimuovi->setEnabled(false);

    PicGrande = new QFrame(this);
    nameControl(PicGrande, QStringLiteral("PicGrande"), QStringLiteral("immagine ingrandita"));
    // The enlargement starts where the short panel ends, so it has no room until pathChanged sets
    // the tall height.
    PicGrande->setGeometry(twipsRect(0, kShortHeight, kPanelWidth, kTallHeight - kShortHeight));
    PicGrande->setFrameShape(QFrame::StyledPanel);
    imgGrande = new QLabel(PicGrande);
    nameControl(imgGrande, QStringLiteral("imgGrande"), QStringLiteral("immagine ingrandita"));
    imgGrande->setGeometry(PicGrande->rect().adjusted(6, 6, -6, -6));
    imgGrande->setAlignment(Qt::AlignCenter);
    PicGrande->hide();

    // The examples are the starting state: a panel opened without a tracing keeps them, the others
    // replace, clear or keep them in puntaLottoImmaginiAllegate.
    showExamples();
    m_chooseFiles = [](QWidget& owner) {
        return QFileDialog::getOpenFileNames(&owner, QStringLiteral("Immagini da allegare"), QString(),
                                             QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff)"));
    };
    connect(txtPathImmagine, &QLineEdit::textChanged, this, &frmPatientImages::pathChanged);
    connect(cmdEsempio, &QPushButton::clicked, this, &frmPatientImages::azzeraCaricatore);
    connect(Command3, &QPushButton::clicked, this, [this] {
        // Disabled before the panel closes, so that a second click has no effect.
        Command3->setEnabled(false);
        reject();
    });
    connect(cmdAggiungi, &QPushButton::clicked, this, &frmPatientImages::attach);
    connect(cmdRimuovi, &QPushButton::clicked, this, &frmPatientImages::remove);
}

frmPatientImages::~frmPatientImages() = default;

// Touches the widgets only. An example has no row and no path in its tooltip, so choosing it
// neither enlarges anything nor enables "rimuovi".
void frmPatientImages::showExamples() {
    for (int slot = 1; slot <= kImageSlots; ++slot) {
        QToolButton* shot = ImgShot[slot - 1];
        shot->setIcon(slot <= 5 ? QIcon(examplePicture(slot)) : QIcon());
        shot->setToolTip(QString());
        lbSlide[slot - 1]->setText(exampleCaption(slot));
    }
}

// Clears what the slots show but not m_rows, the choice or the path field; reload resets those
// itself.
void frmPatientImages::azzeraCaricatore() {
    for (int slot = 1; slot <= kImageSlots; ++slot) {
        ImgShot[slot - 1]->setIcon(QIcon());
        ImgShot[slot - 1]->setToolTip(QString());
        lbSlide[slot - 1]->setText(QString());
    }
}

std::optional<TracingKey> frmPatientImages::tracing() const {
    return m_tracing;
}

int frmPatientImages::puntaLottoImmaginiAllegate(const QString& patientNumber, const QString& ordinal) {
    // Text that is not a number converts to 0 instead of failing. The key is kept before the rows
    // are read, so pictures can be added to a tracing that has none yet.
    const TracingKey key{patientNumber.trimmed().toLongLong(), ordinal.trimmed().toInt()};
    m_tracing = key;
    cmdAggiungi->setEnabled(true);
    const Result<QList<AttachedImage>> rows =
        attachedImages(m_context.registry(), m_context.registryLocation().pictureFolder(), key);
    if (!rows) {
        MessageText() = QStringLiteral("ACCESSO DATI AL TRACCIATO [") + patientNumber +
                        QStringLiteral("] NON RIUSCITO") + kLineBreak + rows.error();
        ShowOkPanel(kColourRed, MessageText());
        return 0;
    }
    m_rows = *rows;
    if (m_rows.isEmpty()) {
        MessageText() =
            QStringLiteral("non ci sono immagini allegate, usate i bottoni per alimentare...") + kLineBreak +
            kLineBreak + QStringLiteral("Se lo gradite il programma può mostrare un esempio di alcune immagini") +
            kLineBreak + QStringLiteral("oppure avrete un caricatore di diapositive vuoto che alimenterete voi.") +
            kLineBreak + kLineBreak + QStringLiteral("Volete visualizzare un esempio?");
        // Answer 1 leaves the examples drawn by the constructor in place; any other answer empties
        // the slots.
        if (AskYesNo(kColourGreen, MessageText(), QStringLiteral("SCELTA DIDATTICA OPERATORE")) != 1) {
            azzeraCaricatore();
        }
        return 0;
    }
    azzeraCaricatore();
    CaricaCaricatoreDaRecordSet();
    return 0;
}

// Writes only to slots that have a row, so callers empty the slots first; otherwise a removed
// picture would stay visible.
void frmPatientImages::CaricaCaricatoreDaRecordSet() {
    // A row that cannot be shown marks its own slot and lets the others be filled.
    for (const AttachedImage& row : m_rows) {
        // The slot number comes from stored data and is used as an index: 0 would read index -1,
        // and 11 would read index 10 of a ten-element list.
        if (row.slot < 1 || row.slot > kImageSlots) {
            continue;
        }
        QToolButton* shot = ImgShot[row.slot - 1];
        QLabel* caption = lbSlide[row.slot - 1];
        // Set before the file is read, so a slot whose file is missing still has its path and can
        // be chosen.
        shot->setToolTip(row.path);
        QImageReader reader(row.path);
        // Applies the orientation stored in the file, which many cameras write instead of turning
        // the pixels.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            shot->setIcon(QIcon());
            caption->setText(QStringLiteral("file non trovato"));
            continue;
        }
        // The icon is 82 x 60, so the picture is fitted into 164 x 120 with its proportions kept:
        // 1600 x 1200 becomes 160 x 120.
        shot->setIcon(QIcon(
            QPixmap::fromImage(image.scaled(shot->iconSize() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        caption->setText(QStringLiteral("Img :") + QString::number(row.slot) +
                         QString::number(QFileInfo(row.path).size()));
    }
}

void frmPatientImages::chooseSlot(int slot) {
    if (slot < 1 || slot > kImageSlots) {
        return;
    }
    m_chosen = slot;
    QToolButton* shot = ImgShot[slot - 1];
    // Three pixels more on each side let the red border run around the picture: slot 1 at (10,
    // 36), 88 x 66, gets a frame at (7, 33), 94 x 72.
    cornice->setGeometry(shot->geometry().adjusted(-3, -3, 3, 3));
    cornice->show();
    cornice->raise();
    // This is what starts the enlargement, through textChanged. The signal comes only when the
    // text differs, so choosing the same picture twice does not read the file again, and a slot
    // without a path hides the enlargement.
    txtPathImmagine->setText(shot->toolTip());
    // Removal depends on the row, not on the picture shown: a row whose file is missing can be
    // removed, an example cannot.
    cmdRimuovi->setEnabled(
        m_tracing.has_value() &&
        std::any_of(m_rows.cbegin(), m_rows.cend(), [slot](const AttachedImage& row) { return row.slot == slot; }));
}

void frmPatientImages::pathChanged(const QString& path) {
    if (path.isEmpty()) {
        imgGrande->clear();
        PicGrande->hide();
        return;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // Gone since the slots were filled: nothing to enlarge.
        imgGrande->clear();
        imgGrande->setText(QStringLiteral("file non trovato"));
    } else {
        imgGrande->setPixmap(
            QPixmap::fromImage(image.scaled(imgGrande->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    PicGrande->show();
    // The height is set before centring, because the centred position depends on it.
    setSizeTwips(kPanelWidth, kTallHeight);
    CenterForm(this);
}

// Brings the panel back in step with the registry after a change. When the read fails, the old
// rows and thumbnails stay as they are.
void frmPatientImages::reload() {
    const std::optional<TracingKey> key = m_tracing;
    if (!key) {
        return;
    }
    const Result<QList<AttachedImage>> rows =
        attachedImages(m_context.registry(), m_context.registryLocation().pictureFolder(), *key);
    if (!rows) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI AL TRACCIATO [") + QString::number(key->patientNumber) +
                                    QStringLiteral("] NON RIUSCITO") + kLineBreak + rows.error());
        return;
    }
    m_rows = *rows;
    azzeraCaricatore();
    CaricaCaricatoreDaRecordSet();
    // Clearing the field also runs pathChanged, which hides the enlargement of a picture that may
    // no longer exist.
    txtPathImmagine->clear();
    cornice->hide();
    m_chosen = 0;
    cmdRimuovi->setEnabled(false);
}

void frmPatientImages::attach() {
    if (!m_tracing) {
        return;
    }
    const QStringList files = m_chooseFiles ? m_chooseFiles(*this) : QStringList();
    // A cancelled file dialog returns an empty list and changes nothing.
    if (files.isEmpty()) {
        return;
    }
    const Result<QList<int>> taken = attachImages(m_context.registry(), m_context.registryLocation().pictureFolder(),
                                                  *m_tracing, files, configuredPictureLimits());
    if (!taken) {
        ShowOkPanel(kColourRed, QStringLiteral("IMMAGINI NON ALLEGATE") + kLineBreak + taken.error());
    }
    // Runs after a failure too, so that the slots show what the registry holds now.
    reload();
}

void frmPatientImages::remove() {
    if (!m_tracing || m_chosen == 0) {
        return;
    }
    const int slot = m_chosen;
    // Searched by slot number because rows need not fill the slots without gaps: with pictures in
    // slots 2 and 5 only, slot 5 is not at index 4.
    const auto row =
        std::find_if(m_rows.cbegin(), m_rows.cend(), [slot](const AttachedImage& image) { return image.slot == slot; });
    if (row == m_rows.cend()) {
        return;
    }
    MessageText() = QStringLiteral("Rimuovere l'immagine ") + QString::number(slot) + QStringLiteral(" dal tracciato?");
    if (AskYesNo(kColourRed, MessageText()) != 1) {
        return;
    }
    // The row found points into m_rows, so its id has to be used before reload replaces that list.
    if (Status removed = removeImage(m_context.registry(), m_context.registryLocation().pictureFolder(), row->id);
        !removed) {
        ShowOkPanel(kColourRed, QStringLiteral("IMMAGINE NON RIMOSSA") + kLineBreak + removed.error());
    }
    reload();
}

void openAttachedImagesPanel(AppContext& context, QWidget& owner, const std::optional<TracingKey>& tracing,
                             const QString& title) {
    frmPatientImages images(context, &owner);
    images.load();
    // Without a tracing the key stays unset: the examples remain and "aggiungi" stays disabled.
    if (tracing) {
        images.txtNumeroPaziente->setText(QString::number(tracing->patientNumber));
        images.txtOrdinaleFollowUp->setText(QString::number(tracing->ordinal));
        // The result carries no information; a failed read has already been reported by a message,
        // and the panel opens all the same.
        static_cast<void>(
            images.puntaLottoImmaginiAllegate(images.txtNumeroPaziente->text(), images.txtOrdinaleFollowUp->text()));
    }
    images.setWindowTitle(title);
    openModalPanel(images);
}
