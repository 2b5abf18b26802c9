// The patient chart frmSchedaPazienteOQ.
#include "registry/ui/frmSchedaPazienteOQ.h"

#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"
#include "ui/ScreenShot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The yellow of the fields the user must fill, the red they turn to after "DEROGA IN MODIFICA", and the grey of the
// code the program fills.
const QString kRequiredStyle = QStringLiteral("background-color: #fff3a0; color: #1c2a39;");
const QString kOverrideStyle = QStringLiteral("background-color: #ff8c82; color: #1c2a39;");
const QString kProgramStyle = QStringLiteral("background-color: #d9dde2; color: #1c2a39;");

// Holds the first chart constructed among those alive, or null. It returns a reference to the
// pointer so that the constructor and destructor can assign through it; the slot does not own the
// chart.
frmSchedaPazienteOQ*& loadedSlot() {
    static frmSchedaPazienteOQ* loaded = nullptr;
    return loaded;
}

// nameControl, giving back the control.
template <typename Widget>
Widget* named(Widget* widget, const QString& name, const QString& accessibleName) {
    nameControl(widget, name, accessibleName);
    return widget;
}

// The rectangle is in pixels, relative to the parent: callers convert with twipsRect first. The
// parent owns the label and deletes it.
QLabel* fieldLabel(QWidget* parent, const QString& name, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    label->setGeometry(where);
    return label;
}

// Sizes and places below are twips (15 twips = 1 pixel).
constexpr int kWidth = 11700;
// At 15 twips to the pixel the panel measures 780 by 580 pixels. The button row ends at 7890 + 510
// = 8400 twips, which leaves a bottom margin of 300 twips, or 20 pixels.
constexpr int kHeight = 8700;

} // namespace

// Without a patient number there is no row to load: CollegaADOControlloPazienti then only checks
// that the table can be read, and m_stored stays empty until the case is registered.
frmSchedaPazienteOQ::frmSchedaPazienteOQ(AppContext& context, ChartMode mode, QWidget* parent)
    : frmSchedaPazienteOQ(context, mode, std::nullopt, parent) {}

// The number is wrapped in std::optional explicitly so that the call picks the constructor below.
// A plain qint64 would match this same overload and make it delegate to itself.
frmSchedaPazienteOQ::frmSchedaPazienteOQ(AppContext& context, ChartMode mode, qint64 patientNumber, QWidget* parent)
    : frmSchedaPazienteOQ(context, mode, std::optional<qint64>(patientNumber), parent) {}

// Both public forms end here. It builds and binds the controls but reads nothing from the
// registry; that waits for onLoad, where a failure can be shown and can stop the panel from
// opening.
frmSchedaPazienteOQ::frmSchedaPazienteOQ(AppContext& context, ChartMode mode, std::optional<qint64> patientNumber,
                                         QWidget* parent)
    : QoPanel(QStringLiteral("frmSchedaPazienteOQ"), parent), m_context(context), m_mode(mode),
      m_patientNumber(patientNumber) {
    // The first chart keeps the slot: a second one built while the first is alive does not replace
    // it, and is not moved into the slot when the first is destroyed.
    if (loadedSlot() == nullptr) {
        loadedSlot() = this;
    }
    setWindowTitle(mode == ChartMode::NewCase
                       ? QStringLiteral("QO-TARN : Nuovo profilo anagrafico e anamnestico")
                       : QStringLiteral("QO-TARN : scheda del profilo anagrafico e anamnestico"));
    setSizeTwips(kWidth, kHeight);
    // The order matters: bindModel connects the editors created here and fills them from the model
    // at once, so every control must exist before it runs.
    buildControls();
    bindModel();

    const bool newCase = mode == ChartMode::NewCase;
    // A new case offers AZZERA and REGISTRA; a stored chart offers AGGIORNA and the strip with its
    // identifiers. REGISTRA and AGGIORNA occupy the same rectangle, so only one of them may be
    // visible at a time.
    CMDAzzera->setVisible(newCase);
    cmdRegistra->setVisible(newCase);
    cmdAggiorna->setVisible(!newCase);
    picEditing->setVisible(!newCase);
    if (newCase) {
        cmdRegistra->raise();
        CMDAzzera->raise();
    }
}

frmSchedaPazienteOQ::~frmSchedaPazienteOQ() {
    // Only the chart that holds the slot clears it. Without the test, closing a second chart would
    // make loadedInstance forget the first one while it is still open.
    if (loadedSlot() == this) {
        loadedSlot() = nullptr;
    }
}

// Null when no chart holds the slot, so callers must test the result. The pointer is valid only
// until that chart is destroyed.
frmSchedaPazienteOQ* frmSchedaPazienteOQ::loadedInstance() {
    return loadedSlot();
}

void frmSchedaPazienteOQ::buildControls() {
    picTestata = new QWidget(this);
    nameControl(picTestata, QStringLiteral("picTestata"));
    // Asks Qt to paint a style sheet background on this plain widget, which otherwise acts as a
    // bare container.
    picTestata->setAttribute(Qt::WA_StyledBackground);
    picTestata->setGeometry(twipsRect(0, 0, kWidth, 810));
    lbTitolo = new QLabel(QStringLiteral("Scheda anagrafico-anamnestica"), picTestata);
    nameControl(lbTitolo, QStringLiteral("lbTitolo"));
    lbTitolo->setGeometry(twipsRect(360, 120, 8000, 570));
    QFont title = font();
    title.setPointSize(15);
    title.setBold(true);
    lbTitolo->setFont(title);

    // The strip of a stored chart: row key, row identifier, patient number.
    picEditing = new QWidget(this);
    nameControl(picEditing, QStringLiteral("picEditing"));
    picEditing->setAttribute(Qt::WA_StyledBackground);
    picEditing->setGeometry(twipsRect(0, 810, kWidth, 450));
    auto* strip = new QHBoxLayout(picEditing);
    strip->setContentsMargins(twips(360), 0, twips(360), 0);
    strip->setSpacing(twips(120));
    // Adds a caption and its value to the strip, left to right, and returns the value label, which
    // stays empty until showStoredLabels fills it. The value can be selected with the mouse so
    // that an identifier can be copied. The caption's object name is the value's name plus
    // "Didascalia", which keeps the two names distinct.
    const auto stripValue = [this, strip](const QString& caption, const QString& name) {
        auto* captionLabel = new QLabel(caption, picEditing);
        nameControl(captionLabel, name + QStringLiteral("Didascalia"));
        auto* value = new QLabel(picEditing);
        valueLabel(value, name, captionLabel);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        strip->addWidget(captionLabel);
        strip->addWidget(value);
        return value;
    };
    lbNumeroPaziente = stripValue(QStringLiteral("numero paziente"), QStringLiteral("lbNumeroPaziente"));
    strip->addSpacing(twips(240));
    LBID = stripValue(QStringLiteral("ID"), QStringLiteral("LBID"));
    strip->addSpacing(twips(240));
    lbGUID = stripValue(QStringLiteral("GUID"), QStringLiteral("lbGUID"));
    strip->addStretch(1);

    // Identity, left column.
    lbCognome =
        fieldLabel(this, QStringLiteral("lbCognome"), QStringLiteral("Cognome"), twipsRect(360, 1440, 5340, 270));
    txtCognome = named(new QLineEdit(this), QStringLiteral("txtCognome"), lbCognome->text());
    txtCognome->setGeometry(twipsRect(360, 1710, 5340, 420));
    lbNome = fieldLabel(this, QStringLiteral("lbNome"), QStringLiteral("Nome"), twipsRect(360, 2280, 5340, 270));
    txtNome = named(new QLineEdit(this), QStringLiteral("txtNome"), lbNome->text());
    txtNome->setGeometry(twipsRect(360, 2550, 5340, 420));
    lbMedicoIntervista = fieldLabel(this, QStringLiteral("lbMedicoIntervista"), QStringLiteral("Operatore"),
                                    twipsRect(360, 3120, 5340, 270));
    txtMedicoIntervista = named(new QLineEdit(this), QStringLiteral("txtMedicoIntervista"), lbMedicoIntervista->text());
    txtMedicoIntervista->setGeometry(twipsRect(360, 3390, 5340, 420));
    lbCodice = fieldLabel(this, QStringLiteral("lbCodice"), QStringLiteral("Codice"), twipsRect(360, 3960, 2700, 270));
    txtCodice = named(new QLineEdit(this), QStringLiteral("txtCodice"), lbCodice->text());
    txtCodice->setGeometry(twipsRect(360, 4230, 2700, 420));
    // The user never types the code: the box is read-only, takes no focus, so tabbing skips it,
    // and bindModel connects nothing from it to the model. Its text arrives only through
    // showField.
    txtCodice->setReadOnly(true);
    txtCodice->setFocusPolicy(Qt::NoFocus);
    txtCodice->setStyleSheet(kProgramStyle);

    // Dates and age, right column.
    lbDataIntervista = fieldLabel(this, QStringLiteral("lbDataIntervista"), QStringLiteral("Registrazione :"),
                                  twipsRect(6060, 1710, 2940, 420));
    dtDataIntervista = named(new MaskedDateEdit(this), QStringLiteral("dtDataIntervista"), lbDataIntervista->text());
    dtDataIntervista->setGeometry(twipsRect(9060, 1710, 2280, 420));
    dtDataIntervista->setDisplayFormat(QStringLiteral("dd, MMM yyyy"));
    lbDataDiNascita = fieldLabel(this, QStringLiteral("lbDataDiNascita"), QStringLiteral("Data di nascita :"),
                                 twipsRect(6060, 2550, 2940, 420));
    dtDataDiNascita = named(new MaskedDateEdit(this), QStringLiteral("dtDataDiNascita"), lbDataDiNascita->text());
    dtDataDiNascita->setGeometry(twipsRect(9060, 2550, 1440, 420));
    // The age has no label of its own: it reads as the age beside the birth date.
    nEta = named(new QSpinBox(this), QStringLiteral("nEtà"), QStringLiteral("Età"));
    // The age sits right after the birth date: 9060 + 1440 leaves a gap of 90 twips before 10590,
    // and 10590 + 750 = 11340 is the same right edge as the registration date above (9060 + 2280).
    nEta->setGeometry(twipsRect(10590, 2550, 750, 420));
    // A spin box clamps what it is given, and a clamped value would travel back to the model
    // through valueChanged. The wide range lets negative ages and large ones be shown as the model
    // holds them.
    nEta->setRange(-999, 999);
    nEta->setButtonSymbols(QSpinBox::NoButtons);
    nEta->setAlignment(Qt::AlignRight);
    nEta->setToolTip(QStringLiteral("Età (anni)"));
    lbDataPrimaDiagnosi = fieldLabel(this, QStringLiteral("lbDataPrimaDiagnosi"),
                                     QStringLiteral("Prima diagnosi endometriosi :"), twipsRect(6060, 3390, 2940, 420));
    dtDataPrimaDiagnosi =
        named(new MaskedDateEdit(this), QStringLiteral("dtDataPrimaDiagnosi"), lbDataPrimaDiagnosi->text());
    dtDataPrimaDiagnosi->setGeometry(twipsRect(9060, 3390, 1440, 420));
    // These captions stand beside their editors and share their height, so they are centred
    // vertically to line up with the text; the captions of the left column stand above theirs.
    for (QLabel* label : {lbDataIntervista, lbDataDiNascita, lbDataPrimaDiagnosi}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The synthetic gynaecological history.
    frameAnamnesi = new QGroupBox(QStringLiteral("anamnesi ginecologica sintetica"), this);
    nameControl(frameAnamnesi, QStringLiteral("frameAnamnesi"));
    frameAnamnesi->setGeometry(twipsRect(6060, 3930, 5280, 1950));
    auto* history = new QGridLayout(frameAnamnesi);
    history->setContentsMargins(twips(180), twips(90), twips(180), twips(60));
    history->setVerticalSpacing(twips(30));
    history->setColumnStretch(0, 1);
    // Builds one row of the grid, caption on the left and counter on the right, and returns the
    // counter. The label's object name is the counter's with "lb" in front, for example "lbnP".
    // The range is 0 to 99, and the spin box brings any value set outside it to the nearest end.
    const auto count = [this, history](const QString& name, const QString& caption, int row) {
        auto* label = new QLabel(caption, frameAnamnesi);
        nameControl(label, QStringLiteral("lb") + name);
        auto* editor = named(new QSpinBox(frameAnamnesi), name, caption);
        editor->setRange(0, 99);
        editor->setAlignment(Qt::AlignRight);
        editor->setFixedWidth(twips(900));
        label->setBuddy(editor);
        history->addWidget(label, row, 0);
        history->addWidget(editor, row, 1);
        return editor;
    };
    nP = count(QStringLiteral("nP"), QStringLiteral("(P)  - Parità"), 0);
    nG = count(QStringLiteral("nG"), QStringLiteral("(G) - Gravidanze"), 1);
    nA = count(QStringLiteral("nA"), QStringLiteral("(A) - Interruzioni"), 2);
    nE = count(QStringLiteral("nE"), QStringLiteral("(E) - Extra-uterine"), 3);

    // A check box carries its own caption, so it needs no separate label or buddy. The callers
    // step the top by 360 twips (4830, 5190, 5550), which leaves 30 twips between boxes 330 high.
    const auto check = [this](const QString& name, const QString& caption, int top) {
        auto* box = named(new QCheckBox(caption, this), name, caption);
        box->setGeometry(twipsRect(360, top, 5340, 330));
        return box;
    };
    CHKfamiliare = check(QStringLiteral("CHKfamiliare"), QStringLiteral("Familiarità endometriosi"), 4830);
    chkInfertile = check(QStringLiteral("chkInfertile"), QStringLiteral("Infertilità accertata"), 5190);
    chkCasoControllo = check(QStringLiteral("chkCasoControllo"), QStringLiteral("si tratta di caso controllo"), 5550);

    lbAnnotazioni = fieldLabel(this, QStringLiteral("lbAnnotazioni"), QStringLiteral("Annotazioni e commenti"),
                               twipsRect(360, 6000, 10980, 270));
    txtmemo = named(new QPlainTextEdit(this), QStringLiteral("txtmemo"), lbAnnotazioni->text());
    txtmemo->setGeometry(twipsRect(360, 6270, 10980, 1380));
    letTabLeave(*txtmemo);

    // Each label gets its editor as buddy, which ties the two together for keyboard focus and
    // assistive tools. The pair type is spelled out because the editors are of different classes
    // and must be converted to QWidget pointers. The age is missing because it has no label.
    for (auto [label, field] :
         std::initializer_list<std::pair<QLabel*, QWidget*>>{{lbCognome, txtCognome},
                                                             {lbNome, txtNome},
                                                             {lbMedicoIntervista, txtMedicoIntervista},
                                                             {lbCodice, txtCodice},
                                                             {lbDataIntervista, dtDataIntervista},
                                                             {lbDataDiNascita, dtDataDiNascita},
                                                             {lbDataPrimaDiagnosi, dtDataPrimaDiagnosi},
                                                             {lbAnnotazioni, txtmemo}}) {
        label->setBuddy(field);
    }
    // The age is coloured on its own because setIdentityColour does not include it. It therefore
    // stays yellow when DEROGA IN MODIFICA turns the identity fields red.
    setIdentityColour(kRequiredStyle);
    nEta->setStyleSheet(kRequiredStyle);

    // Push buttons in a dialog are auto-default unless told otherwise, so Enter pressed in a text
    // box could trigger one of them. Turning that off means that a chart is registered or updated
    // only when its button is pressed.
    const auto button = [this](const QString& name, const QString& caption, const QRect& where) {
        auto* pushButton = named(new QPushButton(caption, this), name, caption);
        pushButton->setGeometry(where);
        pushButton->setAutoDefault(false);
        return pushButton;
    };
    CMDAzzera = button(QStringLiteral("CMDAzzera"), QStringLiteral("AZZERA"), twipsRect(360, 7890, 1650, 510));
    cmdRegistra = button(QStringLiteral("cmdRegistra"), QStringLiteral("REGISTRA"), twipsRect(2160, 7890, 1950, 510));
    // Same rectangle as cmdRegistra: the constructor shows one of the two, and onRegistra swaps
    // them once the case is stored.
    cmdAggiorna = button(QStringLiteral("cmdAggiorna"), QStringLiteral("AGGIORNA"), twipsRect(2160, 7890, 1950, 510));
    Command3 =
        button(QStringLiteral("Command3"), QStringLiteral("DEROGA IN MODIFICA"), twipsRect(4260, 7890, 2550, 510));
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("STAMPA SCHEDA"), twipsRect(6960, 7890, 2250, 510));
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), twipsRect(9690, 7890, 1650, 510));
    // A hidden button of one pixel that the user cannot reach. onRegistra clicks it from code to
    // close the chart as accepted.
    cmdEsci = button(QStringLiteral("cmdEsci"), QString(), twipsRect(0, 0, 15, 15));
    cmdEsci->hide();

    connect(CMDAzzera, &QPushButton::clicked, this, [this] {
        m_model.AZZERApannello();
        // A date left half typed is no date in the model, so the reset does not change it there: the editors are
        // shown again from the model to clear such digits.
        for (ChartField date : {ChartField::DataDiNascita, ChartField::DataPrimaDiagnosiEndometriosi}) {
            showField(date);
        }
    });
    connect(cmdRegistra, &QPushButton::clicked, this, &frmSchedaPazienteOQ::onRegistra);
    connect(cmdAggiorna, &QPushButton::clicked, this, &frmSchedaPazienteOQ::onAggiorna);
    connect(Command3, &QPushButton::clicked, this, &frmSchedaPazienteOQ::onDeroga);
    connect(Command2, &QPushButton::clicked, this, &frmSchedaPazienteOQ::onStampa);
    // CHIUDI ends the dialog as rejected, whereas cmdEsci ends it as accepted, like a successful
    // AGGIORNA. Neither of these two connections writes anything to the registry.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdEsci, &QPushButton::clicked, this, &QDialog::accept);
}

// Ties editors and model in both directions: an edit calls a model setter, and the model's changed
// signal brings the affected field back through showField. The circle ends because showField, or
// Qt itself for check boxes, does nothing when the value is already there.
void frmSchedaPazienteOQ::bindModel() {
    connect(txtCognome, &QLineEdit::textChanged, &m_model, &PatientChartModel::setCognome);
    connect(txtNome, &QLineEdit::textChanged, &m_model, &PatientChartModel::setNome);
    connect(txtMedicoIntervista, &QLineEdit::textChanged, &m_model, &PatientChartModel::setMedicoIntervista);
    connect(dtDataIntervista, &MaskedDateEdit::dateChanged, &m_model, &PatientChartModel::setDataPrimaIntervista);
    connect(dtDataDiNascita, &MaskedDateEdit::dateChanged, &m_model, &PatientChartModel::setDataDiNascita);
    connect(dtDataPrimaDiagnosi, &MaskedDateEdit::dateChanged, &m_model,
            &PatientChartModel::setDataPrimaDiagnosiEndometriosi);
    connect(nEta, &QSpinBox::valueChanged, &m_model, &PatientChartModel::setEtaPaziente);
    // The four counters share one setter, so each connection must remember which field it serves.
    // The field is captured by value because the loop variable is gone when the signal fires.
    for (auto [editor, field] : {std::pair{nP, ChartField::P}, std::pair{nG, ChartField::G},
                                 std::pair{nA, ChartField::A}, std::pair{nE, ChartField::E}}) {
        connect(editor, &QSpinBox::valueChanged, &m_model,
                [this, field](int value) { m_model.setObstetric(field, value); });
    }
    for (auto [box, field] :
         {std::pair{CHKfamiliare, ChartField::Familiarita}, std::pair{chkInfertile, ChartField::Infertilita},
          std::pair{chkCasoControllo, ChartField::CasoControllo}}) {
        connect(box, &QCheckBox::toggled, &m_model, [this, field](bool value) { m_model.setFlag(field, value); });
    }
    // The textChanged signal of QPlainTextEdit carries no text, unlike that of QLineEdit, so the
    // lambda reads the whole memo at each change.
    connect(txtmemo, &QPlainTextEdit::textChanged, &m_model,
            [this] { m_model.setAnnotazioni(txtmemo->toPlainText()); });
    connect(&m_model, &PatientChartModel::changed, this, &frmSchedaPazienteOQ::showField);
    // The first fill, so that the editors start from the model's values and not from Qt's own
    // defaults. The loop relies on the ChartField values running without gaps from 0 to
    // Annotazioni; a field added after Annotazioni would be left out until it first changed.
    for (int i = 0; i <= static_cast<int>(ChartField::Annotazioni); ++i) {
        showField(static_cast<ChartField>(i));
    }
}

// Copies one field from the model to its editor. It runs for the first fill, for each change the
// model reports, including those the user has just typed, and for the two dates after AZZERA.
void frmSchedaPazienteOQ::showField(ChartField field) {
    const CaseChart& chart = m_model.chart();
    // The comparison protects typing: setText moves the cursor to the end and drops the undo
    // history. When a letter is inserted in the middle of a surname, the model already holds the
    // same text, so the box is left alone and the cursor stays where it was.
    const auto text = [](QLineEdit* box, const QString& value) {
        if (box->text() != value) {
            box->setText(value);
        }
    };
    const auto number = [](QSpinBox* box, int value) {
        if (box->value() != value) {
            box->setValue(value);
        }
    };
    switch (field) {
    case ChartField::Cognome:
        return text(txtCognome, chart.cognome);
    case ChartField::Nome:
        return text(txtNome, chart.nome);
    case ChartField::CodicePaziente:
        return text(txtCodice, chart.codicePaziente);
    case ChartField::MedicoIntervista:
        return text(txtMedicoIntervista, chart.medicoIntervista);
    case ChartField::DataPrimaIntervista:
        // Dates are set without a comparison on purpose. AZZERA shows two dates again although the
        // model's value may not have changed, and relies on the editor being set anew to drop
        // half-typed digits.
        return dtDataIntervista->setDate(chart.dataPrimaIntervista);
    case ChartField::DataDiNascita:
        return dtDataDiNascita->setDate(chart.dataDiNascita);
    case ChartField::DataPrimaDiagnosiEndometriosi:
        return dtDataPrimaDiagnosi->setDate(chart.dataPrimaDiagnosiEndometriosi);
    case ChartField::EtaPaziente:
        return number(nEta, chart.etaPaziente);
    case ChartField::P:
        return number(nP, chart.p);
    case ChartField::G:
        return number(nG, chart.g);
    case ChartField::A:
        return number(nA, chart.a);
    case ChartField::E:
        return number(nE, chart.e);
    case ChartField::Familiarita:
        // No comparison is needed here: setChecked emits toggled only when the state really
        // changes.
        return CHKfamiliare->setChecked(chart.familiarita);
    case ChartField::Infertilita:
        return chkInfertile->setChecked(chart.infertilita);
    case ChartField::CasoControllo:
        return chkCasoControllo->setChecked(chart.casoControllo);
    case ChartField::Annotazioni:
        // Setting the memo again would send the cursor back to the start at every keystroke and
        // clear the undo history, so it is replaced only when the model's text differs.
        if (txtmemo->toPlainText() != chart.annotazioni) {
            txtmemo->setPlainText(chart.annotazioni);
        }
        return;
    }
}

// Covers the five fields that lockIdentity locks and onDeroga opens again, and leaves out the
// code, which keeps its grey, and the date of the first diagnosis, which is never coloured. The
// initial yellow and the later red both come through here.
void frmSchedaPazienteOQ::setIdentityColour(const QString& styleSheet) {
    for (QWidget* field :
         std::initializer_list<QWidget*>{txtCognome, txtNome, txtMedicoIntervista, dtDataIntervista, dtDataDiNascita}) {
        field->setStyleSheet(styleSheet);
    }
}

// Prepares the data before the panel is used. The two table checks only inform the user; whether
// the panel may open depends on CollegaADOControlloPazienti alone.
void frmSchedaPazienteOQ::onLoad() {
    // Today's date is the starting value for a new case. It must be set before the load below,
    // which replaces it with the stored date when a chart is opened.
    m_model.setDataPrimaIntervista(now().date());
    cmdAggiorna->setGeometry(cmdRegistra->geometry());

    Database& registry = m_context.registry();
    // The tracings are checked already here because a successful registration goes straight on to
    // the case's first tracing. A failure shows a panel and loading continues.
    if (const Status tracings = canReadTable(registry, QStringLiteral("Tracciati")); !tracings) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI AI TRACCIATI QO NON RIUSCITO") + kLineBreak + tracings.error());
    }
    if (const Status homonyms = canReadTable(registry, QStringLiteral("Pazienti")); !homonyms) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI ALLE SCHEDE OMONIMI NON RIUSCITO") + kLineBreak + homonyms.error());
    }

    // The result is stored through the reference PanelOpenOk returns. Only after a successful read
    // is a stored chart shown and its identity locked; a new case keeps the model's initial values
    // and its identity fields stay editable.
    PanelOpenOk() = CollegaADOControlloPazienti();
    if (PanelOpenOk() && m_mode == ChartMode::ExistingChart) {
        CaricaControlliDaRecordSet();
        lockIdentity();
    }
}

// Reads the chart into m_stored when there is a patient number, else just tests the table. It does
// not touch the editors: CaricaControlliDaRecordSet does that afterwards. On failure it shows a
// panel, returns false and leaves m_stored as it was, which matters when onAggiorna calls it to
// reload.
bool frmSchedaPazienteOQ::CollegaADOControlloPazienti() {
    // Qt stacks override cursors, so each set needs exactly one restore. For this reason no branch
    // returns early, and the error panel waits until the normal cursor is back.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Status read = Status::success();
    if (m_patientNumber) {
        const Result<std::optional<StoredCase>> loaded = loadCaseByNumber(m_context.registry(), *m_patientNumber);
        if (!loaded) {
            read = loaded.status();
        } else if (!loaded->has_value()) {
            // A successful query without a row is turned into a failure, so that a missing chart
            // and a failed read both end in the same panel and in false.
            read = Status::failure(QStringLiteral("no chart holds the patient number %1").arg(*m_patientNumber));
        } else {
            // Two layers are unwrapped: the first star opens the Result, the second the optional
            // inside it. The branches above have checked both.
            m_stored = **loaded;
        }
    } else {
        read = canReadTable(m_context.registry(), QStringLiteral("Pazienti"));
    }
    QGuiApplication::restoreOverrideCursor();
    if (!read) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + read.error());
        return false;
    }
    return true;
}

void frmSchedaPazienteOQ::CaricaControlliDaRecordSet() {
    if (!m_stored) {
        return;
    }
    showStoredLabels();
    // The editors are not written here: they follow the model through its changed signal. The
    // chart kept in m_stored stays apart from the user's edits, so onAggiorna can later use it as
    // the state that was loaded.
    m_model.load(m_stored->chart);
    picEditing->show();
}

// Requires m_stored to be set; both callers make sure of it. The GUID is trimmed for display only,
// and m_stored keeps it as received.
void frmSchedaPazienteOQ::showStoredLabels() {
    lbNumeroPaziente->setText(QString::number(m_stored->numeroPaziente));
    lbGUID->setText(m_stored->campoGUID.trimmed());
    LBID->setText(QString::number(m_stored->id));
}

// The boxes become read-only and not disabled, so their text can still be selected and copied. The
// age, the date of the first diagnosis, the history counters, the check boxes and the notes remain
// editable. onDeroga undoes this for all but the code.
void frmSchedaPazienteOQ::lockIdentity() {
    for (QLineEdit* box : {txtCodice, txtCognome, txtNome, txtMedicoIntervista}) {
        box->setReadOnly(true);
    }
    dtDataDiNascita->setReadOnly(true);
    dtDataIntervista->setReadOnly(true);
}

// Checks the required fields, looks for homonyms, writes the case, then turns the panel into a
// stored chart and opens the first tracing. Each early return leaves the panel open with what the
// user typed.
void frmSchedaPazienteOQ::onRegistra() {
    // This comes first so that the required-field check, the homonym search and the registration
    // all work on the same names.
    m_model.blankApostrophesInNames();
    if (!ControllaCampiObbligatori(m_model.chart())) {
        ShowOkPanel(kColourRed,
                    kBlankLine +
                        QStringLiteral("Spiacente, tutte le informazioni relative alle caselle colorate in giallo "
                                       "devono essere compilate correttamente (Sugg. : controllate la data di "
                                       "nascita...)") +
                        kBlankLine +
                        QStringLiteral("Non è altrimenti possibile registrare la scheda del nuovo caso, grazie!"));
        return;
    }

    // This copy serves the homonym search and the question to the user; registerCase below
    // receives the model's own chart.
    const CaseChart chart = chartForRegistration(m_model.chart());
    const Result<QList<Homonym>> homonyms = findHomonyms(m_context.registry(), chart.cognome, chart.nome);
    // A failed search stops the registration. Going on would treat "could not look" as "no homonym
    // found" and skip the question.
    if (!homonyms) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI ALLE SCHEDE OMONIMI NON RIUSCITO") + kLineBreak + homonyms.error());
        return;
    }
    // The question is asked only when the search found someone, since the right side of the
    // condition is not evaluated for an empty list. Any answer other than kAnswerOk counts as a
    // refusal.
    if (!homonyms->isEmpty() &&
        AskYesNo(kColourRed, QStringLiteral("ATTENZIONE!") + kBlankLine +
                                 QStringLiteral("Una scheda relativa al caso : ") + chart.cognome + u' ' + chart.nome +
                                 kBlankLine + QStringLiteral("risulta già nel registro.") + kLineBreak +
                                 QStringLiteral("Potrebbe trattarsi di un caso di omonimia!") + kBlankLine +
                                 QStringLiteral("Desiderate comunque registrare questo profilo?")) != kAnswerOk) {
        ShowOkPanel(kColourGreen,
                    QStringLiteral("La scheda anagrafico-anamnestica non è stata registrata, tornerete al pannello "
                                   "inserimento e potete eventualmente rettificare le informazioni, grazie per la "
                                   "cooperazione"));
        return;
    }

    // The case and its first tracing in one transaction: a failure leaves nothing, and the chart stays open.
    const Result<RegisteredCase> registered = registerCase(m_context.registry(), m_model.chart());
    if (!registered) {
        ShowTimedNotice(QStringLiteral("Errore durante la registrazione della scheda!"), 3333);
        return;
    }
    // From here on the panel holds a stored chart: m_stored supplies the row identifier that
    // onAggiorna needs and the chart it compares against.
    m_stored = StoredCase{registered->id, registered->numeroPaziente, registered->campoGUID, registered->chart};
    // The chart returned by the registration replaces what was typed, so that the editors and
    // m_stored agree on what was registered.
    m_model.load(registered->chart);
    showStoredLabels();
    picEditing->show();
    cmdRegistra->hide();
    cmdAggiorna->show();
    ShowTimedNotice(
        QStringLiteral("Nuova scheda registrata!") + kLineBreak + QStringLiteral("Preparo modulo Varenta..."), 2222);
    // Emitted before the tracing opens, so directly connected listeners have already run by then.
    emit caseRegistered(registered->numeroPaziente);

    // The case's first tracing, over the chart; the chart closes when it does.
    static_cast<void>(
        m_context.opener().openTracing(*this, TracingMode::NewFirstTracing, {registered->numeroPaziente, 1}));
    // The click is queued, so cmdEsci accepts the dialog only after this handler has returned to
    // the event loop, not from within it. The result of openTracing is discarded, so the chart
    // closes whether or not the tracing could be opened.
    QMetaObject::invokeMethod(cmdEsci, &QPushButton::click, Qt::QueuedConnection);
}

// Writes the edited chart over its row and closes the panel on success. After a failure or a
// conflict the panel stays open, and the edits are lost only if the user agrees to reload.
void frmSchedaPazienteOQ::onAggiorna() {
    if (!m_stored) {
        return;
    }
    // Written only if nobody changed the chart since it was loaded here.
    const Result<UpdateOutcome> updated =
        updateCase(m_context.registry(), m_stored->id, m_model.chart(), m_context.siteCode(), m_stored->chart);
    if (!updated) {
        ShowTimedNotice(QStringLiteral("Errore durante aggiornamento scheda"), 3333);
        ShowTimedNotice(QStringLiteral("Ricontrollate le informazioni prego..."), 3333);
        return;
    }
    if (*updated == UpdateOutcome::NotFound) {
        return;
    }
    if (*updated == UpdateOutcome::ChangedElsewhere) {
        // The reload runs only after a yes, and the editors are overwritten only if that read
        // succeeds. After a no, m_stored still holds the chart as first loaded, so the next
        // AGGIORNA is compared against that same older state and does not silently overwrite the
        // other station's changes.
        if (AskYesNo(kColourRed,
                     QStringLiteral("ATTENZIONE") + kBlankLine +
                         QStringLiteral("Questa scheda è stata modificata da un'altra postazione dopo che l'avete "
                                        "aperta: le vostre modifiche non sono state registrate, per non cancellare "
                                        "le sue.") +
                         kBlankLine +
                         QStringLiteral("Desiderate ricaricare la scheda com'è ora nel registro? Scegliendo [NO] la "
                                        "scheda resta aperta con le vostre modifiche, non registrate."),
                     QStringLiteral("scheda modificata da un'altra postazione")) == kAnswerOk &&
            CollegaADOControlloPazienti()) {
            CaricaControlliDaRecordSet();
            // The identity fields may have been opened by DEROGA IN MODIFICA; after a reload they
            // are locked again, and the user must confirm anew to change them.
            lockIdentity();
        }
        return;
    }
    ShowTimedNotice(QStringLiteral("Aggiornamento scheda realizzato! Grazie"), 2222);
    ShowTimedNotice(QStringLiteral("Ritorno al Registro!"), 1122);
    // Sent before accept, so that directly connected listeners run while the panel is still open
    // and m_stored is at hand.
    emit chartUpdated(m_stored->numeroPaziente);
    accept();
}

// Opens the identity fields after an explicit confirmation. It writes nothing itself: changes
// reach the registry only through AGGIORNA. The code is left out and stays read-only.
void frmSchedaPazienteOQ::onDeroga() {
    if (AskYesNo(
            kColourRed,
            QStringLiteral("ATTENZIONE") + kBlankLine +
                QStringLiteral("Questa richiesta implica una modifica delle informazioni indentificative della "
                               "paziente") +
                kBlankLine +
                QStringLiteral("Il medico che ha utilizzato il codice di accesso deve confermare questa intenzione") +
                kBlankLine +
                QStringLiteral("Se siete incerti sul da farsi usate il bottone [NO], scegliendo [SI] le caselle "
                               "gialle vireranno al rosso e saranno compilabili!"),
            QStringLiteral("verifica validazione dati personali")) != kAnswerOk) {
        return;
    }
    for (QLineEdit* box : {txtCognome, txtNome, txtMedicoIntervista}) {
        box->setReadOnly(false);
    }
    dtDataDiNascita->setReadOnly(false);
    dtDataIntervista->setReadOnly(false);
    // The red marks the fields as open for the same five that were yellow, so colour and editable
    // state change together.
    setIdentityColour(kOverrideStyle);
    txtCognome->setFocus();
}

// Hands the panel itself over to be captured, together with the viewer program from the settings.
// The outcome is deliberately discarded, so nothing here depends on it.
void frmSchedaPazienteOQ::onStampa() {
    static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                       QStringLiteral("QO-TARN : SCHEDA PAZIENTE")));
}
