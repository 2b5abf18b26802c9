// The history of a case, frmStoriaModifiche ("STORIA MODIFICHE" of the registry browser): every change of the
// case's rows the audit trail holds (AuditTrail.h), newest first, read-only - when, from which workstation and by
// which user, which table and row, the operation and the fields with their old and new values. The history
// outlives the case, so a deleted case's number still lists it.
//
//     context.opener().openCaseHistory(*this, patientNumber);
#pragma once

#include "registry/tables/AuditTrail.h"
#include "ui/PanelSupport.h"

class AppContext;
class QLabel;
class QPushButton;
class QTableWidget;

class frmStoriaModifiche final : public QoPanel {
    Q_OBJECT
public:
    frmStoriaModifiche(AppContext& context, qint64 patientNumber, QWidget* parent = nullptr);

    // Reads the case's history into the grid; false (after the OK panel) when it cannot be read.
    bool CaricaStoria();

    // The grid's columns.
    enum Column { Momento, Postazione, Utente, Tabella, Operazione, Campi, ColumnCount };

    QLabel* lbCaso;
    QLabel* lbNumRec;
    QTableWidget* GrigliaStoria;
    QPushButton* Command1;

protected:
    void onLoad() override;

private:
    AppContext& m_context;
    qint64 m_patientNumber;
};
