// The picture save panel.
#include "ui/frmSaveImage.h"

#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/UserOutputPath.h"
#include "core/platform/PlatformLayer.h"
#include "ui/ControlNames.h"
#include "ui/Skins.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>

namespace {


// Lets the user send a chart's picture to the clipboard or to a file. The save button goes through
// saveNow to one of the two branches. The file branch checks the typed name, builds the path once,
// checks that path, asks before replacing a file, writes, and offers to open the result; a stop on
// the way leaves the panel open for another try. One table ties the format buttons, the Format
// values, the extensions and the image writers together by position.
struct FormatEntry {
    const char* caption;
    const char* extension;
    const char* writer; // the image writer's format; none for the metafile
};

// The row order must match the Format enumerators: Option2[i] takes its caption from row i,
// chosenFormat casts i to a Format, and entryOf goes back from the Format to the row. Format::Jpeg
// is 2, for instance, which gives ".jpg" and the writer "JPEG".
constexpr std::array<FormatEntry, 4> kFormats{{
    {"metafile (SVG)", ".svg", nullptr},
    {"bitmap (BMP)", ".bmp", "BMP"},
    {"j-peg (JPG)", ".jpg", "JPEG"},
    {"portable network graphics (PNG)", ".png", "PNG"},
}};

// The index is not checked, so a new enumerator needs its row in kFormats first.
const FormatEntry& entryOf(frmSaveImage::Format format) {
    return kFormats[static_cast<std::size_t>(format)];
}

// QSaveFile writes to a temporary file and puts it in the target's place at commit(). The chain
// stops at the first failure, and without commit() the temporary is dropped, so an earlier file of
// that name stays as it was.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

frmSaveImage::frmSaveImage(const Installation& installation, ChartPicture picture, QWidget* parent)
    : QoPanel(QStringLiteral("frmSaveImage"), parent), m_installation(installation), m_picture(std::move(picture)) {
    setWindowTitle(QStringLiteral("Salva grafo QO su file"));
    setSizeTwips(7500, 8100);

    auto* preview = new QLabel(QStringLiteral("Anteprima"), this);
    PicPreview = new QLabel(this);
    nameControl(PicPreview, QStringLiteral("PicPreview"), QStringLiteral("Anteprima"));
    labelControl(preview, PicPreview);
    PicPreview->setFixedSize(twips(3600), twips(2700));
    PicPreview->setAlignment(Qt::AlignCenter);
    PicPreview->setFrameShape(QFrame::StyledPanel);
    PicPreview->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
    // A null image leaves the preview empty but the panel usable, since the SVG can still be
    // saved. The 4 pixels taken off keep the picture clear of the frame: in a label of 240 by 180,
    // a 1000 by 500 picture is scaled to 236 by 118.
    if (!m_picture.image.isNull()) {
        PicPreview->setPixmap(QPixmap::fromImage(
            m_picture.image.scaled(PicPreview->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    auto* destinations = new QButtonGroup(this);
    const std::array<QString, 2> destinationCaptions{QStringLiteral("system clipboard"),
                                                     QStringLiteral("File du disco")};
    for (std::size_t i = 0; i < Option1.size(); ++i) {
        Option1[i] = new QRadioButton(destinationCaptions[i], this);
        nameControl(Option1[i], arrayMemberName(QStringLiteral("Option1"), static_cast<int>(i)));
        destinations->addButton(Option1[i]);
    }

    FrameBitmapFormat = new QGroupBox(QStringLiteral("Selezionate il formato desiderato"), this);
    nameControl(FrameBitmapFormat, QStringLiteral("FrameBitmapFormat"), FrameBitmapFormat->title());
    auto* formats = new QVBoxLayout(FrameBitmapFormat);
    auto* formatGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < Option2.size(); ++i) {
        Option2[i] = new QRadioButton(QString::fromLatin1(kFormats[i].caption), FrameBitmapFormat);
        nameControl(Option2[i], arrayMemberName(QStringLiteral("Option2"), static_cast<int>(i)));
        formatGroup->addButton(Option2[i]);
        formats->addWidget(Option2[i]);
    }
    // One format is ticked from the start, so chosenFormat finds a button even when the user never
    // touches the group.
    Option2[0]->setChecked(true);

    auto* nameLabel = new QLabel(QStringLiteral("Nome del file salvato in C:\\"), this);
    txtNomeFile = new QLineEdit(QStringLiteral("QOGRAFO"), this);
    nameControl(txtNomeFile, QStringLiteral("txtNomeFile"));
    labelControl(nameLabel, txtNomeFile);
    // The system's "C:\" is the program folder here: the tooltip tells where the file really goes.
    txtNomeFile->setToolTip(QDir::toNativeSeparators(m_installation.programFolder()));

    cmdSalvaBitmapNI = namedButton(QStringLiteral("cmdSalvaBitmapNI"), QStringLiteral("REGISTRA ADESSO"), this);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview);
    layout->addWidget(PicPreview, 0, Qt::AlignHCenter);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->addWidget(Option1[0]);
    destinationRow->addWidget(Option1[1]);
    layout->addLayout(destinationRow);
    layout->addWidget(FrameBitmapFormat);
    layout->addWidget(nameLabel);
    layout->addWidget(txtNomeFile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSalvaBitmapNI);
    buttons->addStretch();
    buttons->addWidget(Command1);
    layout->addLayout(buttons);

    // Listening to the clipboard button alone is enough: the group is exclusive, so it toggles on
    // when chosen and off again when the file is chosen. Ticking the file button below does not
    // toggle it, and the formats start visible.
    connect(Option1[0], &QRadioButton::toggled, this, [this](bool on) { FrameBitmapFormat->setVisible(!on); });
    Option1[1]->setChecked(true);
    connect(cmdSalvaBitmapNI, &QPushButton::clicked, this, &frmSaveImage::saveNow);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSaveImage::onLoad() {
    // Works from the style sheet the panel has at this moment, so a second call would start from
    // the already turned colours.
    setStyleSheet(RotateSkinHue(styleSheet(), 80));
}

// Does not check for separators, so isPlainFileName has to pass first. " grafo1 " with Jpeg
// becomes "C:\grafo1.jpg" before nativePath maps it to the real folder. The extension is added
// whatever was typed. An empty name is generated anew at each call, so a caller must keep the path
// it got.
QString frmSaveImage::targetPath(const QString& typedName, Format format) const {
    QString name = typedName.trimmed();
    if (name.isEmpty()) {
        name = randomFileName(8);
    }
    return m_installation.nativePath(QStringLiteral("C:\\") + name + QString::fromLatin1(entryOf(format).extension));
}

// The position of the ticked button is the Format value itself; with none ticked the answer is
// Metafile.
frmSaveImage::Format frmSaveImage::chosenFormat() const {
    for (std::size_t i = 0; i < Option2.size(); ++i) {
        if (Option2[i]->isChecked()) {
            return static_cast<Format>(i);
        }
    }
    return Format::Metafile;
}

void frmSaveImage::saveNow() {
    if (Option1[0]->isChecked()) {
        copyToClipboard();
    } else {
        saveToFile();
    }
}

void frmSaveImage::copyToClipboard() {
    // The clipboard needs the bitmap, although the SVG goes along with it. A picture that has only
    // its SVG stops here, while saveToFile can still write it as a metafile.
    if (m_picture.image.isNull()) {
        ShowOkPanel(kColourNone,
                    QStringLiteral("Attenzine, errore durante la istanza del bitmap nella clipboard di Windows") +
                        kBlankLine + QStringLiteral("Non è possibile produrre un file !"));
        return;
    }
    desktopService().setClipboardPicture(m_picture.image, m_picture.svg);
    ShowOkPanel(kColourNone, QStringLiteral("Grazie l'immagine WMF è ora disponibile nella clipboard!") + kBlankLine +
                                 QStringLiteral("Potete ora usare la funzione <incolla> in una altra applicazione "
                                                "contenitore"));
}

bool frmSaveImage::isPlainFileName(const QString& typedName) {
    const QString name = typedName.trimmed();
    // Has to come before the dots test: all_of is true for an empty text, which would then be
    // refused as made of dots only. ".." is refused below, "a.b" is accepted.
    if (name.isEmpty()) {
        return true; // a generated name
    }
    const bool separator = name.contains(u'/') || name.contains(u'\\');
    const bool onlyDots = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; });
    return !separator && !onlyDots;
}

void frmSaveImage::saveToFile() {
    const QString typed = txtNomeFile->text().trimmed();
    if (!isPlainFileName(typed)) {
        // Only a name: the file always goes into the program folder, never into another folder.
        ShowOkPanel(kColourRed, QStringLiteral("Nome del file non valido: ") + typed + kBlankLine +
                                    QStringLiteral("Scrivete solo il nome del file, senza \\ o / e non di soli "
                                                   "punti: il file è salvato nella cartella del programma."));
        // The refused name is selected, so the next typing replaces it.
        txtNomeFile->setFocus();
        txtNomeFile->selectAll();
        return;
    }
    const Format format = chosenFormat();
    const QString path = targetPath(typed, format);
    // The program folder also holds the installation's own files, and a name there may be a link to one of them.
    if (const Status allowed = checkUserOutputPath(m_installation, path); !allowed) {
        ShowOkPanel(kColourRed, QStringLiteral("Attenzione errore nella funzione") + kBlankLine + allowed.error());
        return;
    }
    const FormatEntry& entry = entryOf(format);
    // The question is put only when the file exists. NO, Esc and the close box all differ from
    // kAnswerOk and return before anything is written.
    if (QFileInfo(path).isFile() && AskYesNo(kColourRed, QStringLiteral("Il file ") + QDir::toNativeSeparators(path) +
                                                             QStringLiteral(" esiste già.") + kBlankLine +
                                                             QStringLiteral("Desiderate sostituirlo?")) != kAnswerOk) {
        return;
    }
    // The metafile has no image writer: its SVG bytes are written as they are and the bitmap is
    // not needed, while the other formats need only the bitmap. A missing source counts as not
    // written, so no empty file is created for it.
    const bool written = entry.writer == nullptr
                             ? !m_picture.svg.isEmpty() && writeBytes(path, m_picture.svg)
                             : !m_picture.image.isNull() && m_picture.image.save(path, entry.writer);
    const QString shown = QDir::toNativeSeparators(path);
    if (!written) {
        // A file that was not written is never reported as available.
        ShowOkPanel(kColourRed, QStringLiteral("Attenzione errore nella funzione") + kBlankLine +
                                    QStringLiteral("Il file ") + shown + QStringLiteral(" non è stato scritto."));
        return;
    }
    if (AskYesNo(kColourNone, QStringLiteral("REPORT: il file ") + QStringLiteral("\r\n") + shown +
                                  QStringLiteral("\r\n") + QStringLiteral(" è ora disponibile!") + kBlankLine +
                                  QStringLiteral("Gradite aprire subito il file con la applicazione associata nel "
                                                 "vostro sistema?")) == kAnswerOk) {
        static_cast<void>(desktopService().openDocument(path));
    }
    // Reached with either answer, and whether or not the document could be opened: the file is
    // written, so the panel's work is done.
    accept();
}
