// The treatments panel frmTrattamenti.
#include "clinical/ui/frmTrattamenti.h"

#include "context/AppContext.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "registry/tables/TracingReads.h"
#include "ui/ControlNames.h"
#include "ui/ScreenShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the two treatment tabs and keeps their widgets and m_record in step, in both directions.
// The constructor makes the pages and then calls bindRecord, which needs all the widgets to exist.
// onLoad reads the tracing's row into the record, whose change signals fill the widgets; what the
// user changes reaches the record through the widgets' signals, and store writes the record back
// under m_tracingId. Values coming from the record are set with the widget's signals blocked, so
// that they do not return as user edits.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QListWidget* makeList(const QString& name, const QString& heading, TreatmentList which, QWidget* parent) {
    auto* list = new QListWidget(parent);
    nameControl(list, name, heading);
    // In this mode a click toggles one item and leaves the others selected, without a modifier
    // key.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    // The position of an item in the list is its number in the record, so the items must stay in
    // the order treatmentListItems gives and must not be sorted here.
    list->addItems(treatmentListItems(which));
    return list;
}

// A drop-down list of fixed choices that starts empty (no choice).
QComboBox* makeChoice(const QString& name, const QStringList& choices, QWidget* parent) {
    auto* box = new QComboBox(parent);
    nameControl(box, name);
    box->addItems(choices);
    // Adding items to an empty combo box selects the first one; without this the panel would show
    // a choice nobody made.
    box->setCurrentIndex(-1);
    return box;
}

} // namespace

frmTrattamenti::frmTrattamenti(AppContext& context, TracingKey tracing, QWidget* parent)
    : QoPanel(QStringLiteral("frmTrattamenti"), parent), m_context(context), m_tracing(tracing) {
    setWindowTitle(QStringLiteral("QO-TARN : trattamenti"));
    setSizeTwips(9600, 6900);

    auto* layout = new QVBoxLayout(this);
    tabbaTrattamenti = new QTabWidget(this);
    nameControl(tabbaTrattamenti, QStringLiteral("tabbaTrattamenti"));
    // Added first, so it has index 0, the tab onLoad brings to the front.
    addNamedTab(tabbaTrattamenti, buildPerformed(), QStringLiteral("Trattamento effettuato"));
    addNamedTab(tabbaTrattamenti, buildRecommended(), QStringLiteral("Trattamento consigliato"));
    layout->addWidget(tabbaTrattamenti);

    auto* buttons = new QHBoxLayout;
    cmdRegistraQO = namedButton(QStringLiteral("cmdRegistraQO"), QStringLiteral("AGGIORNA"), this);
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("STAMPA"), this);
    Command2->setToolTip(QStringLiteral("stampa pannello"));
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);
    for (QPushButton* button : {cmdRegistraQO, Command2, Command1}) {
        // Buttons in a dialog are auto-default, so Enter could press one of them and store or
        // close the panel by accident.
        button->setAutoDefault(false);
    }
    buttons->addWidget(cmdRegistraQO);
    buttons->addWidget(Command2);
    buttons->addStretch();
    buttons->addWidget(Command1);
    layout->addLayout(buttons);

    // Comes last because it connects the lists, boxes and buttons made above.
    bindRecord();
}

QWidget* frmTrattamenti::buildPerformed() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    ListaEffettuati = makeList(QStringLiteral("ListaEffettuati"), QStringLiteral("Trattamento effettuato"),
                               TreatmentList::Effettuati, page);
    left->addWidget(ListaEffettuati);
    auto* hint = caption(QStringLiteral("Marcare voci di intereese anche multiple quindi compilare i corrispondenti "
                                        "periodi di trattamento"),
                         page);
    nameControl(hint, QStringLiteral("lbSuggerimento"));
    hint->setWordWrap(true);
    left->addWidget(hint);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* typeCaption = caption(QStringLiteral("estroprogestinico"), page);
    cmbTipoEstroProgestinico = makeChoice(QStringLiteral("cmbTipoEstroProgestinico"), estroprogestinicTypes(), page);
    labelControl(typeCaption, cmbTipoEstroProgestinico);
    right->addWidget(typeCaption);
    right->addWidget(cmbTipoEstroProgestinico);

    auto* periods = new QGroupBox(QStringLiteral("periodi trattamento"), page);
    nameControl(periods, QStringLiteral("framePeriodi"), QStringLiteral("periodi trattamento"));
    auto* grid = new QGridLayout(periods);
    // One number serves as caption index, control array index, grid row and position in
    // ComboPeriodo. box() later finds the combo by that position, so the captions must follow the
    // order of the TreatmentText periods.
    for (int box = 0; box < kPeriodBoxCount; ++box) {
        auto* label = caption(periodCaptions()[box], periods);
        QComboBox* period = makeChoice(arrayMemberName(QStringLiteral("ComboPeriodo"), box), periodChoices(), periods);
        labelControl(label, period);
        grid->addWidget(label, box, 0);
        grid->addWidget(period, box, 1);
        ComboPeriodo[static_cast<std::size_t>(box)] = period;
    }
    right->addWidget(periods);
    right->addStretch();
    layout->addLayout(right, 2);
    return page;
}

QWidget* frmTrattamenti::buildRecommended() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);

    ListaConsigliati = makeList(QStringLiteral("ListaConsigliati"), QStringLiteral("Trattamento consigliato"),
                                TreatmentList::Consigliati, page);
    layout->addWidget(ListaConsigliati, 1, 0);

    auto* heading = caption(QStringLiteral("Indagini diagnostiche"), page);
    ListaDiagnostiche = makeList(QStringLiteral("ListaDiagnostiche"), QStringLiteral("Indagini diagnostiche"),
                                 TreatmentList::Diagnostiche, page);
    labelControl(heading, ListaDiagnostiche);
    layout->addWidget(heading, 0, 1);
    layout->addWidget(ListaDiagnostiche, 1, 1);

    auto* surgery = new QVBoxLayout;
    chkCHIRURGIA = new QCheckBox(QStringLiteral("trattamento chirurgico"), page);
    nameControl(chkCHIRURGIA, QStringLiteral("chkCHIRURGIA"));
    cmbChirurgia = makeChoice(QStringLiteral("cmbChirurgia"), surgeryTypes(), page);
    // The box has no caption label of its own, so assistive technology gets its name from here.
    cmbChirurgia->setAccessibleName(QStringLiteral("trattamento chirurgico"));
    auto* notesCaption = caption(QStringLiteral("Note prericovero"), page);
    txtNoteChirurgia = new QPlainTextEdit(page);
    nameControl(txtNoteChirurgia, QStringLiteral("txtNoteChirurgia"));
    labelControl(notesCaption, txtNoteChirurgia);
    // A plain text edit takes Tab as a character by default, which would hold keyboard users
    // inside the notes.
    letTabLeave(*txtNoteChirurgia);
    surgery->addWidget(chkCHIRURGIA);
    surgery->addWidget(cmbChirurgia);
    surgery->addWidget(notesCaption);
    surgery->addWidget(txtNoteChirurgia);
    // Spans both columns below the two lists.
    layout->addLayout(surgery, 2, 0, 1, 2);
    // Spare height is shared 3 to 2 between the lists and the surgery part; the heading row takes
    // none.
    layout->setRowStretch(1, 3);
    layout->setRowStretch(2, 2);
    return page;
}

// The last case leaves the switch to reach the common return, so there is a result on every path.
// With no default, a compiler can warn when a list is added to the enumeration.
QListWidget* frmTrattamenti::list(TreatmentList which) const {
    switch (which) {
    case TreatmentList::Effettuati:
        return ListaEffettuati;
    case TreatmentList::Consigliati:
        return ListaConsigliati;
    case TreatmentList::Diagnostiche:
        break;
    }
    return ListaDiagnostiche;
}

// Returns nullptr for the notes, which live in a text edit; code that goes through all texts has
// to test for it.
QComboBox* frmTrattamenti::box(TreatmentText text) const {
    switch (text) {
    case TreatmentText::TipoProgestinico:
        return cmbTipoEstroProgestinico;
    case TreatmentText::TipoChirurgia:
        return cmbChirurgia;
    case TreatmentText::NoteChirurgia:
        return nullptr;
    default:
        break;
    }
    // Relies on the period values being consecutive from Periodo0 and in the order of the combos:
    // the value three after Periodo0 gives ComboPeriodo[3]. A new text that is not a period needs
    // its own case above, or it would be used as an index here.
    return ComboPeriodo[static_cast<std::size_t>(static_cast<int>(text) - static_cast<int>(TreatmentText::Periodo0))];
}

void frmTrattamenti::bindRecord() {
    for (TreatmentList which : {TreatmentList::Effettuati, TreatmentList::Consigliati, TreatmentList::Diagnostiche}) {
        QListWidget* items = list(which);
        // A click (mouse, keyboard or assistive technology) selects or unselects one item: the record follows it.
        connect(items, &QListWidget::itemSelectionChanged, this, [this, which, items] {
            // The signal does not say which item changed, so each one is compared with the record
            // and only the differences are passed on.
            for (int item = 0; item < items->count(); ++item) {
                const bool selected = items->item(item)->isSelected();
                if (selected != m_record.isSelected(which, item)) {
                    m_record.setSelected(which, item, selected);
                }
            }
        });
    }
    connect(&m_record, &TreatmentRecord::selectionChanged, this, [this](TreatmentList which, int item, bool selected) {
        QListWidget* items = list(which);
        // Without the block, setting one item would make the list compare all its items in the
        // middle of a change of the record, and could write back items not yet brought in step.
        const QSignalBlocker quiet(items);
        items->item(item)->setSelected(selected);
    });
    for (int text = 0; text < kTreatmentTextCount; ++text) {
        const auto which = static_cast<TreatmentText>(text);
        if (QComboBox* choice = box(which)) {
            // enabledChanged reports later changes only, so the starting state has to be read from
            // the record here.
            choice->setEnabled(m_record.isEnabled(which));
            connect(choice, &QComboBox::currentTextChanged, this,
                    [this, which](const QString& value) { m_record.setText(which, value); });
        }
    }
    // This signal carries no text, so the whole content is read at each change.
    connect(txtNoteChirurgia, &QPlainTextEdit::textChanged, this,
            [this] { m_record.setText(TreatmentText::NoteChirurgia, txtNoteChirurgia->toPlainText()); });
    connect(&m_record, &TreatmentRecord::textChanged, this, &frmTrattamenti::showText);
    connect(&m_record, &TreatmentRecord::enabledChanged, this, [this](TreatmentText which, bool enabled) {
        if (QComboBox* choice = box(which)) {
            choice->setEnabled(enabled);
        }
    });
    connect(chkCHIRURGIA, &QCheckBox::toggled, &m_record, &TreatmentRecord::setSurgery);
    connect(&m_record, &TreatmentRecord::surgeryChanged, this, [this](bool ticked) {
        // Keeps the tick set by the record from coming back to it through toggled.
        const QSignalBlocker quiet(chkCHIRURGIA);
        chkCHIRURGIA->setChecked(ticked);
    });
    connect(cmdRegistraQO, &QPushButton::clicked, this, &frmTrattamenti::store);
    connect(Command2, &QPushButton::clicked, this, &frmTrattamenti::print);
    // Closes without storing; changes held in the record are not written.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void frmTrattamenti::showText(TreatmentText text, const QString& value) {
    if (text == TreatmentText::NoteChirurgia) {
        // Setting the same text again would move the cursor to the start and drop the undo history
        // while the user is typing.
        if (txtNoteChirurgia->toPlainText() != value) {
            const QSignalBlocker quiet(txtNoteChirurgia);
            txtNoteChirurgia->setPlainText(value);
        }
        return;
    }
    QComboBox* choice = box(text);
    if (choice->currentText() == value) {
        return;
    }
    const QSignalBlocker quiet(choice);
    // An empty value means no choice, index -1. MatchFixedString ignores case, so a stored "alfa"
    // selects a choice "Alfa"; as signals are blocked, the record is not overwritten with the
    // spelling of the list.
    int index = value.isEmpty() ? -1 : choice->findText(value, Qt::MatchFixedString);
    if (index < 0 && !value.isEmpty()) {
        // A text stored by an earlier list of choices is shown as it is, and stored back unchanged.
        choice->addItem(value);
        // The text has just been appended, so it is the last entry.
        index = choice->count() - 1;
    }
    choice->setCurrentIndex(index);
}

void frmTrattamenti::onLoad() {
    tabbaTrattamenti->setCurrentIndex(0);
    const Result<QList<TracingRow>> rows =
        PuntaADOControlloTracciato(m_context.registry(), m_tracing.patientNumber, m_tracing.ordinal);
    // Both early exits clear PanelOpenOk and leave before the tracing ID and the record are set,
    // so a failed read and a tracing not found load nothing.
    if (!rows) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(m_tracing.patientNumber, rows.error()));
        PanelOpenOk() = false;
        return;
    }
    if (rows->isEmpty()) {
        ShowTimedNotice(kTracingNotFoundNotice.toString());
        PanelOpenOk() = false;
        return;
    }
    const TracingRow& row = rows->front();
    // The row's own ID, not the patient number and ordinal, is what store uses to write.
    m_tracingId = row.value(u"ID").toLongLong();
    // The widgets are not filled here: the record reports its values through the signals connected
    // in bindRecord, which therefore has to have run before.
    m_record.load(row);
}

void frmTrattamenti::print() {
    // The tab in front, as the user sees it; the panel stays open (nothing is stored by printing).
    static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                       QStringLiteral("QO-TARN : trattamenti")));
}

void frmTrattamenti::store() {
    // On failure the panel stays open with the user's changes still in the record, so storing can
    // be tried again; only a successful write reaches accept.
    if (const Status stored = storeTreatments(m_context.registry(), m_tracingId, m_record); !stored) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + stored.error());
        return;
    }
    ShowTimedNotice(treatmentsStoredNotice(), kTreatmentsStoredNoticeMs);
    accept();
}
