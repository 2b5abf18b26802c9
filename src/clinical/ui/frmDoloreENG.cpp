// The pain classification panel frmDoloreENG.
#include "clinical/ui/frmDoloreENG.h"

#include "context/AppContext.h"
#include "core/DesktopService.h"
#include "core/Installation.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "registry/tables/TracingReads.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"
#include "ui/PanelArt.h"
#include "ui/ScreenShot.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using L = PainLabel;

// Serves both as the comment passed with the screenshot and as the text of the notice shown after
// it.
const QString kPrintComment = QStringLiteral("NELTA - CLASIFICAZIONE DEL DOLORE (italiano)");

// A fixed text, named (a caption related to its control is named by labelControl or valueLabel instead).
QLabel* text(const QString& shown, QWidget* parent, bool wrap = false, const QString& name = {}) {
    auto* label = new QLabel(shown, parent);
    if (!name.isEmpty()) {
        nameControl(label, name);
    }
    // Plain text is forced because QLabel otherwise guesses the format, and a caption that looks
    // like markup would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel* heading(const QString& shown, QWidget* parent, const QString& name = {}) {
    QLabel* label = text(shown, parent, true, name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The pictures of the sheet selector: a scale, a grid, a rising row of boxes, a scale of lines.
QIcon sheetPicture(PainSheet sheet) {
    // The sheet is captured by value, so the drawing code does not depend on this function's
    // parameter.
    return drawnPicture([sheet](QPainter& painter, const QColor& ink) {
        switch (sheet) {
        case PainSheet::SVA:
            painter.drawLine(4, 16, 28, 16);
            painter.setBrush(ink);
            painter.drawRect(17, 10, 5, 12);
            break;
        case PainSheet::IQD:
            for (int line = 0; line < 4; ++line) {
                painter.drawLine(4, 6 + line * 7, 28, 6 + line * 7);
                painter.drawLine(6 + line * 7, 4, 6 + line * 7, 28);
            }
            break;
        case PainSheet::VID:
            painter.setBrush(ink);
            for (int step = 0; step < 4; ++step) {
                // The top rises by 6 as the height grows by 6, so the boxes share a base line: 26
                // + 2 = 28 for the first, 8 + 20 = 28 for the last.
                painter.drawRect(4 + step * 7, 26 - step * 6, 4, 2 + step * 6);
            }
            break;
        case PainSheet::BIB:
            for (int line = 0; line < 3; ++line) {
                // Each line ends 6 units before the one above it, at 26, 20 and 14.
                painter.drawLine(6, 8 + line * 8, 26 - line * 6, 8 + line * 8);
            }
            break;
        }
    });
}

} // namespace

// Builds the whole panel first and binds it last, because bindQuestionnaire connects controls that
// the build methods create. The values themselves are put into the controls in onLoad.
frmDoloreENG::frmDoloreENG(AppContext& context, std::optional<TracingKey> tracing, QWidget* parent)
    : QoPanel(QStringLiteral("frmDoloreENG"), parent), m_context(context), m_tracing(tracing) {
    setWindowTitle(QStringLiteral("NELTA : McGILL PAIN CLASSIFICATION"));
    setEscapeMode(EscapeMode::Close);
    setSizeTwips(11700, 8700);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(buildHeader());

    auto* middle = new QHBoxLayout;
    pannelli = new QStackedWidget(this);
    nameControl(pannelli, QStringLiteral("pannelli"), QStringLiteral("Pain sheet"));
    // The order must follow the values of PainSheet: showSheet turns the enum straight into the
    // page index of pannelli. A sheet inserted in another place would show the wrong page for its
    // code.
    sheets = {buildScale(), buildGrid(), buildIntensity(), buildSeverity()};
    for (QWidget* sheet : sheets) {
        pannelli->addWidget(sheet);
    }
    middle->addWidget(pannelli, 3);
    middle->addWidget(buildSummary(), 2);
    layout->addLayout(middle, 1);
    layout->addWidget(buildButtons());

    bindQuestionnaire();
}

// Creates the label for one value of the questionnaire and enters it in m_labels under its enum
// value, which ties later changes of that value to the widget. One label is kept for each
// PainLabel, so making a second for the same value would leave the first without updates.
QLabel* frmDoloreENG::makeValue(PainLabel which, QWidget* caption, QWidget* parent) {
    // The text is taken from the questionnaire at once, since labelChanged is not connected yet
    // while the panel is being built.
    auto* value = new QLabel(m_questionnaire.label(which), parent);
    value->setTextFormat(Qt::PlainText);
    valueLabel(value, painLabelName(which), caption);
    m_labels[static_cast<std::size_t>(which)] = value;
    return value;
}

// Puts a bold caption and its value on one line, the value 6 points larger than the normal font.
// The stretch at the end keeps the two together at the left.
void frmDoloreENG::addLargeValueRow(QBoxLayout* layout, const QString& caption, PainLabel which, QWidget* parent) {
    auto* row = new QHBoxLayout;
    QLabel* captionLabel = heading(caption, parent);
    row->addWidget(captionLabel);
    QLabel* value = makeValue(which, captionLabel, parent);
    QFont large = value->font();
    large.setPointSize(large.pointSize() + 6);
    large.setBold(true);
    value->setFont(large);
    row->addWidget(value);
    row->addStretch();
    layout->addLayout(row);
}

QWidget* frmDoloreENG::buildHeader() {
    auto* host = new QWidget(this);
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* selectors = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(selectors);
    auto* patientCaption = text(QStringLiteral("Patient"), host);
    txtPaziente = new QLineEdit(host);
    nameControl(txtPaziente, QStringLiteral("txtPaziente"));
    labelControl(patientCaption, txtPaziente);
    auto* dateCaption = text(QStringLiteral("Date prints"), host);
    TDBDate1 = new MaskedDateEdit(host);
    nameControl(TDBDate1, QStringLiteral("TDBDate1"));
    labelControl(dateCaption, TDBDate1);

    listaPannelliDoloreIta = new QComboBox(host);
    nameControl(listaPannelliDoloreIta, QStringLiteral("listaPannelliDoloreIta"), QStringLiteral("Pain sheet"));
    listaPannelliDoloreIta->setIconSize(QSize(20, 20));
    // Entries go in by enum value, so an entry's index equals the page index that showSheet sets.
    // The sheet's code travels as item data, and that is what a selection hands to the
    // questionnaire.
    for (int sheet = 0; sheet < kPainSheetCount; ++sheet) {
        const auto which = static_cast<PainSheet>(sheet);
        listaPannelliDoloreIta->addItem(sheetPicture(which), painSheetDescription(which), painSheetCode(which));
    }
    ListanATIONALISATION = new QComboBox(host);
    nameControl(ListanATIONALISATION, QStringLiteral("ListanATIONALISATION"), QStringLiteral("Layout"));
    ListanATIONALISATION->addItem(QStringLiteral("Classificazione in italiano"), QStringLiteral("ITA"));
    ListanATIONALISATION->addItem(QStringLiteral("English classification layout"), QStringLiteral("ENG"));

    // The patient and the date go onto the printed page whole: the date editor as wide as a date.
    TDBDate1->setMinimumWidth(TDBDate1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    row->addWidget(patientCaption);
    row->addWidget(txtPaziente, 1);
    row->addSpacing(12);
    row->addWidget(dateCaption);
    row->addWidget(TDBDate1);
    selectors->addWidget(listaPannelliDoloreIta, 3);
    selectors->addWidget(ListanATIONALISATION, 2);
    return host;
}

QWidget* frmDoloreENG::buildScale() {
    auto* frame = new QGroupBox(this);
    nameControl(frame, painSheetFrame(PainSheet::SVA), painSheetDescription(PainSheet::SVA));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("Present Pain Intensity (PPI) with a Visual Analog Scale (VAS)."), frame,
                              QStringLiteral("lbTitoloSVA")));
    layout->addWidget(text(
        QStringLiteral("Please slide the graphic cursor over the thik-analog scale to represent your pelvic pain."),
        frame, true, QStringLiteral("lbIstruzioneSVA")));
    sLIDEbAR = new QSlider(Qt::Horizontal, frame);
    nameControl(sLIDEbAR, QStringLiteral("sLIDEbAR"), QStringLiteral("PPI - VAS"));
    // Slider and progress bar have the same range, 0 to 10, so a value passes from one to the
    // other unscaled. The range of one must not change without the other.
    sLIDEbAR->setRange(0, 10);
    sLIDEbAR->setPageStep(1);
    sLIDEbAR->setTickPosition(QSlider::TicksBelow);
    sLIDEbAR->setTickInterval(1);
    layout->addWidget(sLIDEbAR);
    // Display only: it follows vasChanged and sends nothing back.
    progressbAR = new QProgressBar(frame);
    nameControl(progressbAR, QStringLiteral("progressbAR"), QStringLiteral("PPI - VAS"));
    progressbAR->setRange(0, 10);
    progressbAR->setValue(0);
    progressbAR->setTextVisible(false); // the value is the label's
    layout->addWidget(progressbAR);
    addLargeValueRow(layout, QStringLiteral("PPI - VAS :"), L::lbSVAitaValore, frame);
    layout->addStretch();
    QLabel* reminder =
        text(QStringLiteral("Remember to let patient to freely express himself evaluation without external influences"),
             frame, true, QStringLiteral("lbAvvertenzaSVA"));
    QFont italic = reminder->font();
    italic.setItalic(true);
    reminder->setFont(italic);
    layout->addWidget(reminder);
    return frame;
}

// Lays out one line for each descriptor and one column for each mark, then the three results under
// them. Boxes and groups are also kept in m_marks and m_markGroups, where markBox and
// bindQuestionnaire find them.
QWidget* frmDoloreENG::buildGrid() {
    auto* frame = new QGroupBox(this);
    nameControl(frame, painSheetFrame(PainSheet::IQD), painSheetDescription(PainSheet::IQD));
    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(2);
    layout->addWidget(text(QStringLiteral("The words describe average pain. Check mark the degree to which you feel "
                                          "that type of pain. Please limit yourself to a description of the pain in "
                                          "your pelvic area"),
                           frame, true, QStringLiteral("lbIstruzioneIQD")));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    // Column 0 belongs to the descriptor names, so mark 0 stands in column 1; the boxes below use
    // the same offset.
    for (int mark = 0; mark < painMarkCaptions().size(); ++mark) {
        grid->addWidget(heading(painMarkCaptions()[mark], frame, arrayMemberName(QStringLiteral("lbGrado"), mark)), 0,
                        mark + 1, Qt::AlignHCenter);
    }
    // Kept apart from the descriptor number because the two group headings take lines of their
    // own. Descriptor 0 stands on row 2, and from the second group on a descriptor stands on its
    // number plus 3.
    int row = 1;
    for (int descriptor = 0; descriptor < kPainDescriptorCount; ++descriptor) {
        // A heading comes before descriptor 0 and before the first one after the sensory
        // descriptors, so the descriptors must be listed with the sensory ones first.
        if (descriptor == 0 || descriptor == kSensoryDescriptorCount) {
            grid->addWidget(descriptor == 0
                                ? heading(QStringLiteral("PRI-Sensory"), frame, QStringLiteral("lbGruppoSensory"))
                                : heading(QStringLiteral("PRI-Limiting"), frame, QStringLiteral("lbGruppoLimiting")),
                            row++, 0);
        }
        const QString name = painDescriptors()[descriptor];
        grid->addWidget(text(name, frame, false, arrayMemberName(QStringLiteral("lbDescrittore"), descriptor)), row, 0);
        auto* group = new QButtonGroup(frame);
        // Exclusive, so check boxes behave like radio buttons: checking one clears the other marks
        // of the same descriptor. Every descriptor has its own group, which leaves the other lines
        // untouched.
        group->setExclusive(true);
        for (int mark = 0; mark < painMarkCaptions().size(); ++mark) {
            auto* box = new QCheckBox(frame);
            // One running number for the whole grid: descriptor 2 with mark 3 becomes 2 * 4 + 3 =
            // 11. The numbers stay distinct only while a descriptor has at most four marks.
            nameControl(box, arrayMemberName(QStringLiteral("chkIQD"), descriptor * 4 + mark),
                        name + QLatin1Char(' ') + painMarkCaptions()[mark]);
            // The mark is the button's id, so the group's idToggled delivers it without a search
            // for the box.
            group->addButton(box, mark);
            grid->addWidget(box, row, mark + 1, Qt::AlignHCenter);
            m_marks[static_cast<std::size_t>(descriptor)][static_cast<std::size_t>(mark)] = box;
        }
        m_markGroups[static_cast<std::size_t>(descriptor)] = group;
        ++row;
    }
    auto* results = new QGridLayout;
    const std::pair<L, const char*> lines[] = {
        {L::lbIQDS, "PRI-Sensory"}, {L::lbIQDL, "PRI-Limiting"}, {L::lbIQDTotitaValore, "T-PRI"}};
    // Caption and value take two neighbouring columns on a single row: columns 0 and 1, then 2 and
    // 3, then 4 and 5.
    for (int line = 0; line < 3; ++line) {
        QLabel* caption = text(QString::fromLatin1(lines[line].second), frame);
        results->addWidget(caption, 0, line * 2);
        results->addWidget(makeValue(lines[line].first, caption, frame), 0, line * 2 + 1);
    }
    auto* host = new QHBoxLayout;
    host->addLayout(grid);
    // Takes up the spare width, so the mark columns stay close to the descriptor names.
    host->addStretch();
    layout->addLayout(host);
    layout->addLayout(results);
    layout->addStretch();
    return frame;
}

QWidget* frmDoloreENG::buildIntensity() {
    auto* frame = new QGroupBox(this);
    nameControl(frame, painSheetFrame(PainSheet::VID), painSheetDescription(PainSheet::VID));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("Evaluative overall intensity of total pain experience (IPE)"), frame,
                              QStringLiteral("lbTitoloVID")));
    // The id of a box is its index, which goes unchanged to clickIntensity and comes back in
    // intensityBoxChanged.
    m_intensityGroup = new QButtonGroup(frame);
    m_intensityGroup->setExclusive(true);
    for (int box = 0; box < kIntensityBoxCount; ++box) {
        auto* check = new QCheckBox(intensityLevels()[box], frame);
        nameControl(check, arrayMemberName(QStringLiteral("chkVIDT"), box));
        m_intensityGroup->addButton(check, box);
        chkVIDT[static_cast<std::size_t>(box)] = check;
        layout->addWidget(check);
    }
    addLargeValueRow(layout, QStringLiteral("IPE - overall"), L::lbVIDita, frame);
    layout->addStretch();
    return frame;
}

QWidget* frmDoloreENG::buildSeverity() {
    auto* frame = new QGroupBox(this);
    nameControl(frame, painSheetFrame(PainSheet::BIB), painSheetDescription(PainSheet::BIB));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(
        heading(QStringLiteral("BIBEROGLU AND BEHRMAN SYMPTOM SEVERITY SCALE"), frame, QStringLiteral("lbTitoloBIB")));
    // The names, the description labels and the members are parallel lists in the order of
    // SeveritySection. A new section needs an entry in all three and a case in sectionList.
    const char* const lists[] = {"ComboA", "ComboB", "ComboC"};
    const L descriptions[] = {L::lbA, L::lbB, L::lbC};
    // Pointers to the member pointers, so that the loop can fill ComboA, ComboB and ComboC through
    // one statement.
    QComboBox** members[] = {&ComboA, &ComboB, &ComboC};
    for (int section = 0; section < kSeveritySectionCount; ++section) {
        const auto which = static_cast<SeveritySection>(section);
        QLabel* caption = heading(severitySectionCaption(which), frame);
        auto* list = new QComboBox(frame);
        nameControl(list, QString::fromLatin1(lists[section]));
        labelControl(caption, list);
        list->addItems(severityItems(which));
        // A combo box selects its first item as soon as items are added. Clearing that avoids
        // showing a choice nobody made; onLoad then sets the questionnaire's own.
        list->setCurrentIndex(-1);
        *members[section] = list;
        auto* row = new QHBoxLayout;
        row->addWidget(caption);
        row->addWidget(list);
        row->addStretch();
        layout->addLayout(row);
        // The list itself is passed as the caption, since the text describes the entry chosen in
        // it.
        QLabel* description = makeValue(descriptions[section], list, frame);
        description->setWordWrap(true);
        // Room for three lines is reserved from the start, so the controls below do not jump when
        // a longer description replaces a short one.
        description->setMinimumHeight(description->fontMetrics().lineSpacing() * 3);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(description);
    }
    layout->addStretch();
    return frame;
}

// Shows the results of the sheets side by side with whichever sheet is open. The values are
// separate labels from those on the sheets, with PainLabel entries of their own, and are updated
// in the same way through labelChanged.
QWidget* frmDoloreENG::buildSummary() {
    PITtOTALEita = new QGroupBox(this);
    nameControl(PITtOTALEita, QStringLiteral("PITtOTALEita"), QStringLiteral("score"));
    auto* grid = new QGridLayout(PITtOTALEita);
    const std::pair<L, const char*> lines[] = {
        {L::lbIQDStot, "PRI (Sensory Pain Rating Index)"},
        {L::lbIQDLtot, "PRI (Affective Pain Rating Index)"},
        {L::lbIQDitaValoretot, "T-PRI (Total Pain Rating Index)"},
        {L::lbSVAitaValoreTot, "PPI-VAS (Present Pain Intensity-Visual Analog Scale)"},
        {L::lbVIDitatot, "IPE Evaluative overall intensity of total pain experience"},
        {L::lbIQDTotTot, "score"},
    };
    int row = 0;
    for (const auto& [which, caption] : lines) {
        // The total gets a bold caption here and a larger value below; the other lines use wrapped
        // plain text because their captions are long.
        QLabel* line = which == L::lbIQDTotTot ? heading(QString::fromLatin1(caption), PITtOTALEita)
                                               : text(QString::fromLatin1(caption), PITtOTALEita, true);
        QLabel* value = makeValue(which, line, PITtOTALEita);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Width for three digits, so the column does not shift as a score grows from one digit to
        // more.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000")));
        if (which == L::lbIQDTotTot) {
            QFont large = value->font();
            large.setPointSize(large.pointSize() + 6);
            large.setBold(true);
            value->setFont(large);
        }
        grid->addWidget(line, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    grid->setColumnStretch(0, 1);
    // After the loop row is 6, one past the last line. Stretching that empty row gathers the spare
    // height at the bottom.
    grid->setRowStretch(row, 1);
    return PITtOTALEita;
}

QWidget* frmDoloreENG::buildButtons() {
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("PRINT"), host);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("LITERATURE"), host);
    cmdArchivia = namedButton(QStringLiteral("cmdArchivia"), QStringLiteral("ARCHIVIA"), host);
    cmdArchivia->setToolTip(QStringLiteral("Conserva il questionario con il tracciato"));
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CLOSE"), host);
    for (QPushButton* button : {Command2, Command3, cmdArchivia, Command1}) {
        // In a dialog, Enter pressed in a field can trigger an auto-default button. Turning this
        // off keeps Enter in the patient box from printing, archiving or closing the panel.
        button->setAutoDefault(false);
    }
    row->addWidget(Command2);
    row->addWidget(Command3);
    row->addWidget(cmdArchivia);
    row->addStretch();
    row->addWidget(Command1);
    return host;
}

// Finds a box by its two coordinates, without the running number used in its chkIQD name.
QCheckBox* frmDoloreENG::markBox(int descriptor, int mark) const {
    return m_marks.at(static_cast<std::size_t>(descriptor)).at(static_cast<std::size_t>(mark));
}

// There is no default case, so compilers that check enum switches can point out a section added
// later. The last section leaves the switch and meets the final return, which gives every path a
// value.
QComboBox* frmDoloreENG::sectionList(SeveritySection section) const {
    switch (section) {
    case SeveritySection::Dysmenorrhea:
        return ComboA;
    case SeveritySection::DeepDyspareunia:
        return ComboB;
    case SeveritySection::NonmenstrualPain:
        break;
    }
    return ComboC;
}

// Ties controls and questionnaire together in both directions. A user's action goes to the
// questionnaire, which holds the values, and its signals bring the result back to the controls.
// Most of the return paths silence the control or compare first, so that a displayed value is not
// taken for new input.
void frmDoloreENG::bindQuestionnaire() {
    connect(&m_questionnaire, &PainQuestionnaire::labelChanged, this,
            [this](PainLabel which, const QString& shown) { label(which)->setText(shown); });

    // The slider's value, however it came (mouse, keyboard, assistive technology), is a move of the user.
    connect(sLIDEbAR, &QSlider::valueChanged, this, [this](int value) {
        m_questionnaire.setVas(value);
        desktopService().beep();
    });
    // The slider is blocked because its valueChanged would call setVas again and beep. The
    // progress bar has nothing connected to it and needs no blocker.
    connect(&m_questionnaire, &PainQuestionnaire::vasChanged, this, [this](int value) {
        const QSignalBlocker quiet(sLIDEbAR);
        sLIDEbAR->setValue(value);
        progressbAR->setValue(value);
    });

    // idClicked reports clicks and not setChecked calls, so checking a box from code does not come
    // back as a choice of the user.
    connect(m_intensityGroup, &QButtonGroup::idClicked, &m_questionnaire, &PainQuestionnaire::clickIntensity);
    connect(&m_questionnaire, &PainQuestionnaire::intensityBoxChanged, this, [this](int box) {
        const QSignalBlocker quiet(m_intensityGroup);
        chkVIDT[static_cast<std::size_t>(box)]->setChecked(true);
    });

    for (int descriptor = 0; descriptor < kPainDescriptorCount; ++descriptor) {
        // A change of mark toggles two boxes, the new one on and the old one off. Only the one
        // switched on is passed on; otherwise the cleared mark would be reported as chosen as
        // well.
        connect(m_markGroups[static_cast<std::size_t>(descriptor)], &QButtonGroup::idToggled, this,
                [this, descriptor](int mark, bool checked) {
                    if (checked) {
                        m_questionnaire.setMark(descriptor, mark);
                    }
                });
    }
    // Checking the new box is enough, as the exclusive group clears the old one.
    connect(&m_questionnaire, &PainQuestionnaire::markChanged, this, [this](int descriptor, int mark) {
        QCheckBox* box = markBox(descriptor, mark);
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    });

    for (int section = 0; section < kSeveritySectionCount; ++section) {
        const auto which = static_cast<SeveritySection>(section);
        // Passes on the list's index as it is, so the order of severityItems is the meaning of a
        // choice.
        connect(sectionList(which), &QComboBox::currentIndexChanged, this,
                [this, which](int index) { m_questionnaire.setChoice(which, index); });
    }
    connect(&m_questionnaire, &PainQuestionnaire::choiceChanged, this, [this](SeveritySection which, int index) {
        const QSignalBlocker quiet(sectionList(which));
        sectionList(which)->setCurrentIndex(index);
    });

    // The page is not turned here. The selector sends the code to the questionnaire, and showSheet
    // runs when that answers with sheetChanged, so a sheet changed from elsewhere takes the same
    // path.
    connect(listaPannelliDoloreIta, &QComboBox::currentIndexChanged, this, [this](int index) {
        static_cast<void>(m_questionnaire.selectSheet(listaPannelliDoloreIta->itemData(index).toString()));
    });
    connect(&m_questionnaire, &PainQuestionnaire::sheetChanged, this, &frmDoloreENG::showSheet);

    connect(TDBDate1, &MaskedDateEdit::dateChanged, &m_questionnaire, &PainQuestionnaire::setDate);
    connect(&m_questionnaire, &PainQuestionnaire::dateChanged, this, [this](const QDate& date) {
        // The comparison ends the round trip between editor and questionnaire: a date that came
        // from the editor is already there and is not written into it again.
        if (TDBDate1->date() != date) {
            TDBDate1->setDate(date);
        }
    });

    // Closing does not archive. Changes reach the registry only through ARCHIVIA.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command2, &QPushButton::clicked, this, &frmDoloreENG::print);
    connect(Command3, &QPushButton::clicked, this, &frmDoloreENG::openLiterature);
    connect(cmdArchivia, &QPushButton::clicked, this, &frmDoloreENG::archive);
}

// Brings selector and page into line with the questionnaire. The selector is blocked, since its
// signal would otherwise ask for the sheet again while it is being shown.
void frmDoloreENG::showSheet(PainSheet sheet) {
    const int index = static_cast<int>(sheet);
    {
        const QSignalBlocker quiet(listaPannelliDoloreIta);
        listaPannelliDoloreIta->setCurrentIndex(index);
    }
    pannelli->setCurrentIndex(index);
    pannelli->currentWidget()->raise();
    update();
}

// Works in two stages: the controls first take the questionnaire's starting values, then, if the
// tracing's row is found, the stored answers replace them. The first stage also serves a panel
// opened without a tracing.
void frmDoloreENG::onLoad() {
    txtPaziente->setText(QStringLiteral("not indicated"));
    // The controls show the questionnaire as it starts (its values were set before they were bound).
    {
        // Keeps the opening of the panel from beeping and from counting as a move of the user.
        const QSignalBlocker quiet(sLIDEbAR);
        sLIDEbAR->setValue(m_questionnaire.vas());
    }
    // Set directly, because no vasChanged arrives while the slider is blocked.
    progressbAR->setValue(m_questionnaire.vas());
    chkVIDT[static_cast<std::size_t>(m_questionnaire.intensityBox())]->setChecked(true);
    for (int descriptor = 0; descriptor < kPainDescriptorCount; ++descriptor) {
        // These boxes are not blocked. The toggle does reach setMark, but with the mark the
        // questionnaire already holds for that descriptor.
        markBox(descriptor, m_questionnaire.mark(descriptor))->setChecked(true);
    }
    for (int section = 0; section < kSeveritySectionCount; ++section) {
        const auto which = static_cast<SeveritySection>(section);
        // The lists still stand at -1 from buildSeverity, so setting the choice would otherwise be
        // sent back through setChoice.
        const QSignalBlocker quiet(sectionList(which));
        sectionList(which)->setCurrentIndex(m_questionnaire.choice(which));
    }
    TDBDate1->setDate(m_questionnaire.date());
    ListanATIONALISATION->setCurrentIndex(ListanATIONALISATION->findData(QStringLiteral("ENG")));
    showSheet(m_questionnaire.sheet());
    // Nothing typed is highlighted on the printed page.
    listaPannelliDoloreIta->setFocus();

    // Archiving needs a row to write to, so the button stays off until one is found. Opening
    // without a tracing, a failed read and an empty result all leave before it is enabled.
    cmdArchivia->setEnabled(false);
    if (!m_tracing) {
        return;
    }
    const Result<QList<TracingRow>> rows =
        PuntaADOControlloTracciato(m_context.registry(), m_tracing->patientNumber, m_tracing->ordinal);
    if (!rows) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(m_tracing->patientNumber, rows.error()));
        return;
    }
    // An empty result is not an error here: the panel stays usable with its starting values, and
    // no message appears.
    if (rows->isEmpty()) {
        return;
    }
    const TracingRow& row = rows->front();
    // archive() uses this ID, and its starting value of 0 there stands for no row.
    m_tracingId = row.value(u"ID").toLongLong();
    // A code made of blanks counts as missing after trimming, so "not indicated" stays in the box.
    if (const QString code = row.value(u"CodicePaziente").toString().trimmed(); !code.isEmpty()) {
        txtPaziente->setText(code);
    }
    cmdArchivia->setEnabled(true);
    // Fills the questionnaire and not the controls, which follow through the signals bound in the
    // constructor. Only a failure is reported; whether the result holds true or false makes no
    // difference here.
    if (const Result<bool> shown = loadQuestionnaire(m_context.registry(), m_tracingId, m_questionnaire); !shown) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + shown.error());
    }
}

// The shot comes before the notice so that the notice does not appear on the page. The panel then
// closes, and printing by itself does not archive the answers.
void frmDoloreENG::print() {
    static_cast<void>(
        ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(), kPrintComment));
    ShowTimedNotice(kPrintComment);
    accept();
}

void frmDoloreENG::openLiterature() {
    const QString& resolved = m_context.settings().folders.dirTemplates;
    // The folder from the settings wins, and the installation's templates folder is used when that
    // one is empty. The file name is appended directly, so the folder has to end with a separator.
    const QString folder = AddBackslash(resolved.isEmpty() ? m_context.installation().templatesFolder() : resolved);
    const QString document = folder + QStringLiteral("AimPainEvaluation.pdf");
    if (FileExists(document)) {
        static_cast<void>(desktopService().openDocument(document));
        return;
    }
    desktopService().beep();
    // The text goes into MessageText() first because this call of ShowOkPanel passes a colour and
    // no message.
    MessageText() = QStringLiteral("Sorry, but the file ") + folder + QStringLiteral(" AimPainEvaluation.pdf") +
                    QStringLiteral(" does not appear to be on the desired location") + QStringLiteral("\r\n\r\n") +
                    QStringLiteral("Please contact the authors, thanks");
    ShowOkPanel(kColourRed);
}

// Writes the questionnaire as it stands and leaves the panel open, so it can be archived again
// after further changes.
void frmDoloreENG::archive() {
    if (m_tracingId == 0) {
        return;
    }
    // A failure returns here, so the notice of success below appears only after the store has gone
    // through.
    if (const Status stored = storeQuestionnaire(m_context.registry(), m_tracingId, m_questionnaire); !stored) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + stored.error());
        return;
    }
    ShowTimedNotice(QStringLiteral("Questionario archiviato con il tracciato"), 1111);
}
