// The column chooser frmSelettoreColonneGriglia of the registry's listing: one entry per column of the grid, in
// column order, marked while the column is visible. Marking or unmarking an entry shows or hides its column at
// once; "COMPLETA" shows every column; "PROCEDI", the close picture, Esc and Enter close the chooser. Only the
// view's columns change: nothing is stored, and the next reload of the listing restores its own visibility.
#pragma once

#include "ui/PanelSupport.h"

class AppContext;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;
class QToolButton;

class frmSelettoreColonneGriglia final : public QoPanel {
    Q_OBJECT
public:
    frmSelettoreColonneGriglia(AppContext& context, QTableView& grid, QWidget* parent = nullptr);

    // Fills ListaColonne with the captions of every column of the grid, marking the visible ones (the panel does
    // it when it is made).
    void CompilaListaColonne();

    QLabel* lbTitolo;
    QLabel* lbTesto1;
    QLabel* lbTesto2;
    QLabel* lbTesto3;
    QListWidget* ListaColonne;
    QPushButton* Command1;
    QPushButton* cmdRegistra;
    QToolButton* Image2;

protected:
    void onActivate() override;

private:
    void applyMark(QListWidgetItem* item);

    QTableView& m_grid;
    bool m_filling = false;
};
