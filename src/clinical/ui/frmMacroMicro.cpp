// The surgery panel.
#include "clinical/ui/frmMacroMicro.h"

#include "clinical/SurgeryRecord.h"
#include "context/AppContext.h"
#include "core/MessagePanels.h"
#include "db/Transaction.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingReads.h"
#include "registry/tables/TracingTable.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"
#include "ui/PanelArt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Both constants stand above kFields because objects at namespace scope in one file are
// initialised in order of definition, and the table copies them into its entries. Moved below it,
// they would be read before they are built.
const QStringList kYesNo = {QStringLiteral("si"), QStringLiteral("no")};
// The caption shared by the four confirmation lists, the one for absence and one for each type of
// the frame.
const QString kConfirmation = QStringLiteral("Conferma istologica");

// The panel as a table: each box with its column, placed in twips (the type boxes in their frame).
const FormField kFields[] = {
    {QStringLiteral("lbSectionA"), QStringLiteral("MACROSCOPIA"), FieldKind::Heading, {}, {240, 120, 3000, 300}},
    {QStringLiteral("dxLabel1"), QStringLiteral("MICROSCOPIA"), FieldKind::Heading, {}, {4600, 900, 2400, 300}},
    {QStringLiteral("dtIntervento"),
     QStringLiteral("Data della chirurgia"),
     FieldKind::Date,
     QStringLiteral("DataChirurgia"),
     {240, 660, 1800, 330},
     {240, 420, 2000, 240}},
    {QStringLiteral("ComboIntervento"),
     QStringLiteral("Tipo di intervento"),
     FieldKind::Choice,
     {},
     {2300, 660, 2200, 330},
     {2300, 420, 2200, 240},
     {QStringLiteral("Laparoscopia"), QStringLiteral("Laparotomia")}},
    {QStringLiteral("txtNumeroPaziente"),
     QStringLiteral("Paziente"),
     FieldKind::Text,
     {},
     {6900, 660, 1200, 330},
     {6900, 420, 1200, 240}},
    {QStringLiteral("txtOrdinaleFollowUp"),
     QStringLiteral("Follow-up"),
     FieldKind::Text,
     {},
     {8200, 660, 800, 330},
     {8200, 420, 900, 240}},
    {QStringLiteral("chkAssenzaEndometriosi"),
     QStringLiteral("Assenza endometriosi"),
     FieldKind::Check,
     QStringLiteral("AssenzaEndometriosi"),
     {240, 1260, 3000, 300}},
    {QStringLiteral("cmbConfermaAssenzaEndometriosi"),
     kConfirmation,
     FieldKind::Choice,
     QStringLiteral("ConfermaAssenzaEndometriosi"),
     {6600, 1245, 1100, 330},
     {4600, 1290, 1950, 240},
     kYesNo},
    {QStringLiteral("chkPresenzaEndometriosi"),
     QStringLiteral("Presenza di endometriosi"),
     FieldKind::Check,
     QStringLiteral("PresenzaEndometriosi"),
     {240, 1680, 3000, 300}},
    {QStringLiteral("picEndometriosi"), {}, FieldKind::Frame, {}, {240, 2040, 8760, 1500}},
    {QStringLiteral("chkEndometriosiPeritoneale"),
     QStringLiteral("peritoneale superficiale"),
     FieldKind::Check,
     QStringLiteral("EndometriosiPeritoneale"),
     {240, 180, 3000, 300},
     {},
     {},
     0,
     QStringLiteral("picEndometriosi")},
    {QStringLiteral("cmbConfermaEndometriosiPeritoneale"),
     kConfirmation,
     FieldKind::Choice,
     QStringLiteral("ConfermaEndometriosiPeritoneale"),
     {6360, 165, 1100, 330},
     {4360, 210, 1950, 240},
     kYesNo,
     0,
     QStringLiteral("picEndometriosi")},
    {QStringLiteral("chkEndometriosiOvarica"),
     QStringLiteral("ovarica"),
     FieldKind::Check,
     QStringLiteral("EndometriosiOvarica"),
     {240, 600, 3000, 300},
     {},
     {},
     0,
     QStringLiteral("picEndometriosi")},
    {QStringLiteral("cmbConfermaEndometriosiOvarica"),
     kConfirmation,
     FieldKind::Choice,
     QStringLiteral("ConfermaEndometriosiOvarica"),
     {6360, 585, 1100, 330},
     {4360, 630, 1950, 240},
     kYesNo,
     0,
     QStringLiteral("picEndometriosi")},
    {QStringLiteral("chkEndometriosiProfonda"),
     QStringLiteral("profonda infiltrante"),
     FieldKind::Check,
     QStringLiteral("EndometriosiProfonda"),
     {240, 1020, 3000, 300},
     {},
     {},
     0,
     QStringLiteral("picEndometriosi")},
    {QStringLiteral("cmbConfermaEndometriosiProfonda"),
     kConfirmation,
     FieldKind::Choice,
     QStringLiteral("ConfermaEndometriosiProfonda"),
     {6360, 1005, 1100, 330},
     {4360, 1050, 1950, 240},
     kYesNo,
     0,
     QStringLiteral("picEndometriosi")},
    {QStringLiteral("chkPresenzaDiAderenze"),
     QStringLiteral("Presenza di aderenze"),
     FieldKind::Check,
     QStringLiteral("PresenzaDiAderenze"),
     {240, 3660, 3000, 300}},
    {QStringLiteral("txtNoteChirurgia"),
     QStringLiteral("Note"),
     FieldKind::Text,
     QStringLiteral("NoteChirurgia"),
     {240, 4380, 8760, 330},
     {240, 4140, 3000, 240}},
    {QStringLiteral("txtDettagliIntervento"),
     QStringLiteral("Dettagli dell'intervento"),
     FieldKind::MultiLineText,
     QStringLiteral("DettagliIntervento"),
     {240, 5040, 8760, 1500},
     {240, 4800, 3000, 240}},
    {QStringLiteral("cmdRegistraQO"), QStringLiteral("REGISTRA"), FieldKind::Button, {}, {240, 6780, 1500, 420}},
    {QStringLiteral("Command2"), QStringLiteral("AZZERA"), FieldKind::Button, {}, {1860, 6780, 1500, 420}},
    {QStringLiteral("cmdASRM"), QStringLiteral("Stadio ASRM"), FieldKind::Button, {}, {3480, 6780, 1700, 420}},
    {QStringLiteral("Command1"), QStringLiteral("CHIUDI"), FieldKind::Button, {}, {7500, 6780, 1500, 420}},
};

// A camera: the still images of the procedure.
QIcon cameraPicture() {
    // The figure is symmetric about x = 16: the body spans 4 to 28, the viewfinder 11 to 21 and
    // the lens 11 to 21. The viewfinder ends at y = 10, where the body begins, so the two outlines
    // meet.
    return drawnPicture([](QPainter& painter, const QColor& ink) {
        painter.drawRoundedRect(QRectF(4, 10, 24, 16), 3, 3);
        painter.drawRect(QRectF(11, 6, 10, 4));
        painter.drawEllipse(QPointF(16, 18), 5, 5);
        // The brush is set only now, so that the ink fills the small dot and not the shapes drawn
        // before it.
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(24, 13), 1, 1);
    });
}

} // namespace

// Builds the widgets and puts them in the state the rules expect of an empty panel; the registry
// is not read until onLoad. The browsed patient is kept as a callable and asked for only when the
// surgery is registered.
frmMacroMicro::frmMacroMicro(AppContext& context, TracingKey tracing, BrowsedPatient browsedPatient, QWidget* parent)
    : QoPanel(QStringLiteral("frmMacroMicro"), parent), m_context(context), m_tracing(tracing),
      m_browsedPatient(std::move(browsedPatient)) {
    setWindowTitle(QStringLiteral("QO-TARN - CHIRURGIA"));
    setSizeTwips(9240, 7440);
    // Creates the widgets of kFields. It has to precede the lookups below, which find each widget
    // by the name in the first column of the table, so a name changed there must be changed here
    // too, and the type asked for must suit the field's kind.
    m_form = buildForm(*this, kFields);
    dtIntervento = m_form.get<MaskedDateEdit>(QStringLiteral("dtIntervento"));
    ComboIntervento = m_form.get<QComboBox>(QStringLiteral("ComboIntervento"));
    chkAssenzaEndometriosi = m_form.get<QCheckBox>(QStringLiteral("chkAssenzaEndometriosi"));
    chkPresenzaEndometriosi = m_form.get<QCheckBox>(QStringLiteral("chkPresenzaEndometriosi"));
    picEndometriosi = m_form.get<QGroupBox>(QStringLiteral("picEndometriosi"));
    chkEndometriosiPeritoneale = m_form.get<QCheckBox>(QStringLiteral("chkEndometriosiPeritoneale"));
    chkEndometriosiOvarica = m_form.get<QCheckBox>(QStringLiteral("chkEndometriosiOvarica"));
    chkEndometriosiProfonda = m_form.get<QCheckBox>(QStringLiteral("chkEndometriosiProfonda"));
    chkPresenzaDiAderenze = m_form.get<QCheckBox>(QStringLiteral("chkPresenzaDiAderenze"));
    cmbConfermaAssenzaEndometriosi = m_form.get<QComboBox>(QStringLiteral("cmbConfermaAssenzaEndometriosi"));
    cmbConfermaEndometriosiPeritoneale = m_form.get<QComboBox>(QStringLiteral("cmbConfermaEndometriosiPeritoneale"));
    cmbConfermaEndometriosiOvarica = m_form.get<QComboBox>(QStringLiteral("cmbConfermaEndometriosiOvarica"));
    cmbConfermaEndometriosiProfonda = m_form.get<QComboBox>(QStringLiteral("cmbConfermaEndometriosiProfonda"));
    txtNoteChirurgia = m_form.get<QLineEdit>(QStringLiteral("txtNoteChirurgia"));
    txtDettagliIntervento = m_form.get<QPlainTextEdit>(QStringLiteral("txtDettagliIntervento"));
    txtNumeroPaziente = m_form.get<QLineEdit>(QStringLiteral("txtNumeroPaziente"));
    txtOrdinaleFollowUp = m_form.get<QLineEdit>(QStringLiteral("txtOrdinaleFollowUp"));
    cmdRegistraQO = m_form.get<QPushButton>(QStringLiteral("cmdRegistraQO"));
    Command2 = m_form.get<QPushButton>(QStringLiteral("Command2"));
    Command1 = m_form.get<QPushButton>(QStringLiteral("Command1"));
    cmdASRM = m_form.get<QPushButton>(QStringLiteral("cmdASRM"));
    btShotImage =
        namedPictureButton(QStringLiteral("btShotImage"), QStringLiteral("immagini allegate"), cameraPicture(), this);
    // This button is not in kFields, so it is placed by hand in the bottom row, between cmdASRM,
    // which ends at 3480 + 1700 = 5180, and Command1, which starts at 7500. Its vertical centre,
    // 6750 + 240 = 6990, is that of the other buttons, 6780 + 210.
    btShotImage->setGeometry(twipsRect(5400, 6750, 600, 480));
    btShotImage->setIconSize(QSize(28, 28));
    // The two numbers only show which tracing the panel works on. They have no column in the
    // table, and the code goes by m_tracing, not by these texts.
    txtNumeroPaziente->setReadOnly(true);
    txtOrdinaleFollowUp->setReadOnly(true);
    for (const QString& heading : {QStringLiteral("lbSectionA"), QStringLiteral("dxLabel1")}) {
        QWidget* label = m_form.control(heading);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    // With presence unticked the frame of the types is hidden, and with no box ticked no
    // confirmation can be chosen; boxChanged keeps both rules from here on.
    picEndometriosi->setVisible(false);
    for (QComboBox* confirmation : {cmbConfermaAssenzaEndometriosi, cmbConfermaEndometriosiPeritoneale,
                                    cmbConfermaEndometriosiOvarica, cmbConfermaEndometriosiProfonda}) {
        confirmation->setEnabled(false);
    }
    // Comes last because the connections take the widget pointers assigned above.
    bindRules();
}

frmMacroMicro::~frmMacroMicro() = default;

// Connects the five boxes that exclude one another or carry a confirmation to boxChanged, and the
// buttons to their actions. Closing with Command1 rejects the dialog and writes nothing.
void frmMacroMicro::bindRules() {
    for (QCheckBox* box : {chkAssenzaEndometriosi, chkPresenzaEndometriosi, chkEndometriosiPeritoneale,
                           chkEndometriosiOvarica, chkEndometriosiProfonda}) {
        // One handler serves the five boxes, so the lambda carries the box that changed. The
        // signal also comes from setChecked in code, which is what lets one rule set off another;
        // it is not sent when the state stays the same.
        connect(box, &QCheckBox::toggled, this, [this, box](bool ticked) { boxChanged(box, ticked); });
    }
    // Adhesions exclude nothing and have no confirmation, so this box skips the rules and only
    // asks for a repaint.
    connect(chkPresenzaDiAderenze, &QCheckBox::toggled, this, [this](bool) { update(); });
    connect(cmdRegistraQO, &QPushButton::clicked, this, &frmMacroMicro::registerSurgery);
    connect(Command2, &QPushButton::clicked, this, &frmMacroMicro::reset);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdASRM, &QPushButton::clicked, this, &frmMacroMicro::openStaging);
    connect(btShotImage, &QToolButton::clicked, this, &frmMacroMicro::openImages);
}

// Gives the box that a tick must clear, or null. The ovarian type is in no pair, so it can be
// ticked together with either of the other two types.
QCheckBox* frmMacroMicro::partnerOf(QCheckBox* box) const {
    // Group 11: absence and presence; group 122: superficial peritoneal and deep infiltrating.
    const QHash<QCheckBox*, QCheckBox*> partners = {
        {chkAssenzaEndometriosi, chkPresenzaEndometriosi},
        {chkPresenzaEndometriosi, chkAssenzaEndometriosi},
        {chkEndometriosiPeritoneale, chkEndometriosiProfonda},
        {chkEndometriosiProfonda, chkEndometriosiPeritoneale},
    };
    return partners.value(box, nullptr);
}

// Gives the confirmation list of a type box, and null for any other box. The list for absence is
// left out because boxChanged handles it in its own branch.
QComboBox* frmMacroMicro::confirmationOf(QCheckBox* box) const {
    if (box == chkEndometriosiPeritoneale) {
        return cmbConfermaEndometriosiPeritoneale;
    }
    if (box == chkEndometriosiOvarica) {
        return cmbConfermaEndometriosiOvarica;
    }
    if (box == chkEndometriosiProfonda) {
        return cmbConfermaEndometriosiProfonda;
    }
    return nullptr;
}

// Empties the three types and their confirmations. Callers use it when the frame is hidden, so
// that no type stays ticked out of the user's sight and is then stored.
void frmMacroMicro::clearTypes() {
    for (QCheckBox* type : {chkEndometriosiPeritoneale, chkEndometriosiOvarica, chkEndometriosiProfonda}) {
        type->setChecked(false);
        QComboBox* confirmation = confirmationOf(type);
        // Unticking a ticked type already runs this through boxChanged. A type that was unticked
        // sends no signal, yet may hold a confirmation copied in from a stored row, so the list is
        // cleared here in either case.
        confirmation->setCurrentIndex(-1);
        confirmation->setEnabled(false);
    }
}

// Applies the rules after a box changes. It calls itself through the signals of the boxes it
// clears, and this ends because a tick only ever unticks others and the nested calls run with
// ticked false.
void frmMacroMicro::boxChanged(QCheckBox* box, bool ticked) {
    // Copying a stored tracing in sets the boxes as stored, without the rules a user's tick runs.
    if (m_loading) {
        return;
    }
    // The partner's own untick rules run to their end inside setChecked, before the branches
    // below. For example, ticking absence while presence is ticked first hides the frame and
    // clears the types as presence goes off, then enables the confirmation of absence. Unticking a
    // box does not tick its partner, so both may be off.
    if (ticked) {
        if (QCheckBox* partner = partnerOf(box)) {
            partner->setChecked(false);
        }
    }
    if (box == chkAssenzaEndometriosi) {
        if (ticked) {
            picEndometriosi->setVisible(false);
            cmbConfermaAssenzaEndometriosi->setEnabled(true);
            // Needed even after presence has been unticked above: a stored row may have types
            // ticked without presence, and then no signal from presence clears them.
            clearTypes();
        } else {
            cmbConfermaAssenzaEndometriosi->setEnabled(false);
            cmbConfermaAssenzaEndometriosi->setCurrentIndex(-1);
        }
    } else if (box == chkPresenzaEndometriosi) {
        if (ticked) {
            // Runs after the untick of absence, if it was ticked, so the frame ends up visible.
            picEndometriosi->setVisible(true);
            cmbConfermaAssenzaEndometriosi->setEnabled(false);
            cmbConfermaAssenzaEndometriosi->setCurrentIndex(-1);
        } else {
            picEndometriosi->setVisible(false);
            clearTypes();
        }
    } else if (QComboBox* confirmation = confirmationOf(box)) {
        // A confirmation belongs to a ticked type only: it can be chosen while the box is ticked
        // and loses its choice when the box is cleared.
        confirmation->setEnabled(ticked);
        if (!ticked) {
            confirmation->setCurrentIndex(-1);
        }
    }
    update();
}

// Reads the tracing's row and copies it into the widgets. If the read fails or finds no row, it
// shows a message, sets PanelOpenOk to false and returns before m_tracingId and the form are
// filled.
void frmMacroMicro::onLoad() {
    txtNumeroPaziente->setText(QString::number(m_tracing.patientNumber));
    txtOrdinaleFollowUp->setText(QString::number(m_tracing.ordinal));
    const Result<QList<TracingRow>> rows =
        PuntaADOControlloTracciato(m_context.registry(), m_tracing.patientNumber, m_tracing.ordinal);
    if (!rows) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(m_tracing.patientNumber, rows.error()));
        PanelOpenOk() = false;
        return;
    }
    if (rows->isEmpty()) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(m_tracing.patientNumber,
                                                        QStringLiteral("the tracing is no longer in the registry")));
        PanelOpenOk() = false;
        return;
    }
    const TracingRow& row = rows->first();
    m_tracingId = row.value(u"ID").toLongLong();
    // Set only after the early returns, so a failed load cannot leave the rules switched off.
    m_loading = true;
    loadForm(m_form, [&row](const QString& source) { return row.value(source); });
    // ComboIntervento has no column in the table, so its value is set here. Indexes 0 and 1 follow
    // the order of the choices in kFields, Laparoscopia then Laparotomia, and must change with it.
    switch (surgeryTypeChoice(row.value(u"TipoIntervento"))) {
    case SurgeryTypeChoice::NoSelection:
        ComboIntervento->setCurrentIndex(-1);
        break;
    case SurgeryTypeChoice::Laparoscopia:
        ComboIntervento->setCurrentIndex(0);
        break;
    case SurgeryTypeChoice::Laparotomia:
        ComboIntervento->setCurrentIndex(1);
        break;
    case SurgeryTypeChoice::LeaveAsIs:
        break;
    }
    // The rules did not run during the copy, so what they would have shown or enabled is derived
    // here from the boxes as stored.
    picEndometriosi->setVisible(chkPresenzaEndometriosi->isChecked());
    // A stored confirmation stays editable exactly while its box is ticked, as the rules leave it after a tick.
    cmbConfermaAssenzaEndometriosi->setEnabled(chkAssenzaEndometriosi->isChecked());
    for (QCheckBox* type : {chkEndometriosiPeritoneale, chkEndometriosiOvarica, chkEndometriosiProfonda}) {
        confirmationOf(type)->setEnabled(type->isChecked());
    }
    m_loading = false;
}

// Stores the surgery on the tracing's row and, if the user agrees, the date of the first
// diagnosis. Without a valid date it asks first: any answer but 1 closes the panel with nothing
// written, while 1 goes on to store the rest.
void frmMacroMicro::registerSurgery() {
    const QDate date = dtIntervento->date();
    if (!date.isValid()) {
        MessageText() = surgeryDateMissingQuestion();
        if (AskYesNo(kColourRed, MessageText()) != 1) {
            reject();
            return;
        }
    }
    QHash<QString, QVariant> values;
    storeForm(m_form, [&values](const QString& source, const QVariant& value) { values.insert(source, value); });
    // Added by hand because the table gives this list no column; the text is stored, not the
    // index.
    values.insert(QStringLiteral("TipoIntervento"), ComboIntervento->currentText());
    ColumnValues columns;
    // surgeryColumns decides what is written and in which order. A column that the form does not
    // supply goes in as an invalid QVariant, and a form value whose column is not listed is not
    // written.
    for (const QString& column : surgeryColumns()) {
        columns.append({column, values.value(column)});
    }

    // The row and, when the user wants it, the case's first diagnosis are stored together or not at all.
    Database& db = m_context.registry();
    Transaction transaction(db);
    // Nothing is written unless the transaction has begun; otherwise the database error becomes
    // the failure reported below.
    Status stored =
        transaction.isActive() ? updateTracingColumns(db, m_tracingId, columns) : Status::failure(db.lastError());
    if (stored) {
        ShowTimedNotice(surgeryStoredNotice());
        // The callable may be empty, so it is tested before the call, and it may also return no
        // patient; in both cases the first diagnosis is left alone.
        const std::optional<qint64> browsed = m_browsedPatient ? m_browsedPatient() : std::nullopt;
        // A first diagnosis is considered only when presence is ticked and the date is valid,
        // since that date is what would be stored.
        if (browsed && chkPresenzaEndometriosi->isChecked() && date.isValid()) {
            const Result<bool> lacking = lacksFirstDiagnosis(db, *browsed);
            if (!lacking) {
                // A failure here or in setFirstDiagnosisDate replaces the good status of the
                // surgery update, so that the row is rolled back as well. Declining the question
                // leaves the status good, and the surgery alone is committed.
                stored = lacking.status();
            } else if (*lacking) {
                MessageText() = firstDiagnosisQuestion();
                if (AskYesNo(kColourRed, MessageText()) == 1) {
                    stored = setFirstDiagnosisDate(db, *browsed, date).status();
                }
            }
        }
    }
    // The commit is tried only if each step before it succeeded, and its own failure joins the
    // same path of rollback and message.
    if (stored && !transaction.commit()) {
        stored = Status::failure(db.lastError());
    }
    if (!stored) {
        transaction.rollback();
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + stored.error());
    }
    accept();
}

// Empties the panel without touching the registry, by passing through the state of absence:
// ticking it clears presence and the types, and unticking it clears its own confirmation. The
// patient and follow-up numbers stay.
void frmMacroMicro::reset() {
    if (chkAssenzaEndometriosi->isChecked()) {
        // A box already ticked would send no signal from setChecked(true), so the rules are run
        // directly.
        boxChanged(chkAssenzaEndometriosi, true);
    } else {
        chkAssenzaEndometriosi->setChecked(true);
    }
    chkAssenzaEndometriosi->setChecked(false);
    chkPresenzaDiAderenze->setChecked(false);
    txtNoteChirurgia->clear();
    dtIntervento->setDate(QDate());
    txtDettagliIntervento->clear();
    ComboIntervento->setCurrentIndex(-1);
}

// Staging needs a valid date and receives the one now in the panel, whether or not it has been
// registered.
void frmMacroMicro::openStaging() {
    const QDate date = dtIntervento->date();
    if (!date.isValid()) {
        MessageText() = stagingWithoutDateText();
        ShowOkPanel(kColourRed, MessageText());
        return;
    }
    m_context.opener().openStaging(*this, m_tracing, date);
}

void frmMacroMicro::openImages() {
    m_context.opener().openAttachedImages(*this, m_tracing,
                                          QStringLiteral("Paziente cod. ") + QStringLiteral(" tracciato del : ( ") +
                                              QStringLiteral(".......") + QStringLiteral(")"));
}
