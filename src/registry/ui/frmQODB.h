// The registry browser frmQODB: the grid of the registry's cases (newest first, or those whose surname begins with
// the typed fragment, narrowed by the filter list) and the grid of the selected case's tracings with the two stored
// charts of the selected tracing. From it the physician opens or creates charts, opens tracings, adds follow-ups,
// deletes tracings and whole cases, looks at a case's history of changes and prints the panel.
//
// The grids are views of the lazy models of registry/RegistryBrowser.h over the run's registry connection; every
// write is one of that file's one-transaction services.
//
//     frmQODB browser(context, &menu);
//     if (browser.CollegaADOControlloPazienti(QString())) openModalPanel(browser);
#pragma once

#include "registry/RegistryBrowser.h"
#include "ui/PanelSupport.h"

#include <QFrame>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;

// The area above the case grid that takes a column header dropped onto it.
class GroupDropArea final : public QFrame {
    Q_OBJECT
public:
    explicit GroupDropArea(QWidget* parent = nullptr);
    // The drag format of a header of the case grid: the column number as text.
    static constexpr char kColumnFormat[] = "application/x-qotarn-grid-column";

signals:
    void columnDropped(int column);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class frmQODB final : public QoPanel {
    Q_OBJECT
public:
    frmQODB(AppContext& context, QWidget* parent = nullptr);
    ~frmQODB() override;

    // Runs the case list: every case when the fragment is empty, else the surname search; with the filter chosen.
    // No rows: "N. voci : 0", false. A failure: the OK panel, false.
    bool CollegaADOControlloPazienti(const QString& fragment);
    // Points the tracing grid at the case's tracings; false when it has none or they cannot be read.
    bool PuntaADOControlloTracciati(qint64 patientNumber);

    // The patient number of the focused case; 0 when none.
    [[nodiscard]] qint64 selectedPatientNumber() const;
    // Groups the case grid by a column (as a header dropped onto the group area does); -1 removes the grouping.
    void groupBy(int column);
    // The entry of the filter list that narrows the case list; empty when none does.
    [[nodiscard]] QString activeFilterText() const;

    [[nodiscard]] PatientListModel& patients() { return *m_patients; }
    [[nodiscard]] TracingListModel& tracings() { return *m_tracings; }

    QToolBar* tlbMain;
    QLineEdit* txtFrammento;
    QToolButton* Command4;
    QToolButton* imgFiltri;
    QComboBox* ListaFiltri;
    QLabel* lbFiltroAttivo; // the active filter, in the list's place while the list is hidden
    QToolButton* imgGruppi;
    QToolButton* imgColonne;
    QToolButton* imgAnteprimaTabulato;
    QToolButton* ImgCharting;
    QToolButton* imgEsportaStatistiche;
    QLabel* lbNumRec;
    GroupDropArea* PannelloGruppi;
    QLabel* lbGruppi;
    QListWidget* ListaGruppi;
    QTableView* GrigliaDati;
    QTableView* GrigliaTracciati;
    QLabel* GraficoRadiante;
    QLabel* GraficoVenn;
    QLabel* NoGraficoRadiante;
    QLabel* noGraficoVenn;
    QToolButton* Image2;
    QToolButton* imgEliminaRiga;
    QPushButton* cmdApriSchedaPolizza;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* CmdApriTracciato;
    QPushButton* Command6;
    QPushButton* cmdStoria;
    QPushButton* Command1;

protected:
    void onLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Filled by the listing, trend and export panels.
    void showColumnChooser();
    void showListingPreview();
    void printListing();
    void layOutButtonRows();
    void showTrend();
    void exportStatistics();

private:
    void buildControls();
    void buildToolbar();
    void configureGrid(QTableView* grid, const QList<ListColumn>& columns);
    void onFragmentEdited(const QString& text);
    void onFilterChosen(int entry);
    void toggleFilterList();
    void showActiveFilter();
    void placeGroupArea();
    void onPatientChanged();
    void onTracingChanged();
    void showChart(const QByteArray& bytes, const QString& tooltip, QLabel* chart, QLabel* placeholder);
    void refreshGroups();
    void selectPatientRow(qint64 patientNumber);
    void selectTracingRow(int ordinal, bool last);
    [[nodiscard]] int currentPatientRow() const;
    [[nodiscard]] int currentTracingRow() const;

    void onApriScheda();
    void onNuovoCaso();
    void onApriTracciato();
    void onNuovoFollowUp();
    void onEliminaTracciato();
    void onEliminaCaso(bool fromToolbar);
    void onStampaVideo();
    void onStoria();

    AppContext& m_context;
    PatientListModel* m_patients;
    TracingListModel* m_tracings;
    PatientFilter m_filter = PatientFilter::None;
    int m_groupColumn = -1;
    QPoint m_headerPress;
    bool m_headerPressed = false;
    int m_tracingsShown = 0; // how many times a tracing's charts were shown
};

// "REGISTRO": loads the browser over the menu and shows it modally when the registry holds cases; else the OK panel
// that says there are none.
void openRegistryBrowser(AppContext& context, QWidget& owner);
