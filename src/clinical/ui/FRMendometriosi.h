// The rASRM staging panel FRMendometriosi: the point table of the revised ASRM classification as a matrix of
// cells, the total of the chosen cells, the stage it falls in with its picture, and the storing of total, date,
// stage, chosen cells and endometriosis subtotal into the tracing's row. Opened from the surgery panel on a dated
// surgery.
//
//     FRMendometriosi staging(context, TracingKey{patientNumber, ordinal}, surgeryDate, &surgery);
//     openModalPanel(staging);
#pragma once

#include "clinical/AsrmMatrix.h"
#include "context/PanelOpener.h"
#include "ui/PanelSupport.h"

#include <QDate>
#include <QList>
#include <QPixmap>
#include <optional>

class AppContext;
class MaskedDateEdit;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

class FRMendometriosi final : public QoPanel {
    Q_OBJECT
public:
    // On the tracing (filled from its row, stored into it), or on none (nothing is read or stored).
    FRMendometriosi(AppContext& context, std::optional<TracingKey> tracing, const QDate& surgeryDate,
                    QWidget* parent = nullptr);
    ~FRMendometriosi() override;

    // The sum of the chosen cells.
    [[nodiscard]] int CalcoloTotaleASRM() const { return m_matrix.CalcoloTotaleASRM(); }
    // Every cell back to the normal look.
    void azzeraMatrice() { m_matrix.azzeraMatrice(); }
    [[nodiscard]] AsrmMatrix& matrix() { return m_matrix; }
    // The cell of a row (asrmRows order) and column.
    [[nodiscard]] QPushButton* cell(int row, int column) const;
    // The picture position PicStage shows (1 to 6).
    [[nodiscard]] int shownPicture() const { return m_shownPicture; }
    // Whether a new total first runs through the pictures (on by default).
    void setStageAnimation(bool on) { m_animation = on; }

    QLineEdit* txtPaziente;
    MaskedDateEdit* DataASRM;
    QComboBox* CombolAP;
    QToolButton* btSlider;
    QFrame* PictABELLA;
    QLabel* lbTotal;
    QLineEdit* TXTvALUTAZINE;
    QLabel* PicStage;
    QScrollBar* HScroll1;
    QPushButton* Command1;
    QPushButton* cmdRegistraQO;
    QPushButton* Command3;
    QPushButton* Command2;
    QToolButton* btShotImage;

protected:
    void onLoad() override;

private:
    void buildMatrix();
    void showCell(int row, int column, bool chosen);
    void totalChanged(const QString& total);
    void showPicture(int position);
    void storeAndClose();
    void print();

    AppContext& m_context;
    std::optional<TracingKey> m_tracing;
    QDate m_surgeryDate;
    AsrmMatrix m_matrix;
    QList<QList<QPushButton*>> m_cells;
    QList<QPixmap> m_pictures;
    int m_shownPicture = 0;
    qint64 m_tracingId = 0;
    bool m_animation = true;
};
