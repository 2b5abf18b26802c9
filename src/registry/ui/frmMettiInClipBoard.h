// The clipboard panel frmMettiInClipBoard: "CLIPBOARD" puts the text form of the registry's listing (the grid's
// visible columns and rows, see ListingOutput.h) on the system clipboard, through a work file in the spool folder
// that the physician may then open as an editable file.
#pragma once

#include "ui/PanelSupport.h"

class AppContext;
class QLabel;
class QPushButton;
class QTableView;
class QTextEdit;

class frmMettiInClipBoard final : public QoPanel {
    Q_OBJECT
public:
    frmMettiInClipBoard(AppContext& context, QTableView& grid, QWidget* parent = nullptr);

    // "CLIPBOARD": true when the listing reached the clipboard (the panel then closes).
    bool MettiInClipBoard();

    QLabel* lbTesto;
    QLabel* Image1;
    QPushButton* Command2;
    QPushButton* Command1;
    QTextEdit* txtAsciifileForClipboard;

protected:
    void onActivate() override;

private:
    AppContext& m_context;
    QTableView& m_grid;
};
