// The attached images panel frmPatientImages: the still images of one tracing in a row of ten slots, each with its
// caption, and the chosen one enlarged below. A tracing without images may show the panel's example pictures.
// Pictures are attached ("aggiungi", into the first free slots) and removed ("rimuovi", the chosen slot) here; the
// files are the program's own copies in the installation's image folder.
//
//     frmPatientImages images(context, &surgery);
//     images.load();
//     images.puntaLottoImmaginiAllegate(QString::number(number), QString::number(ordinal));
//     openModalPanel(images);
#pragma once

#include "clinical/AttachedImages.h"
#include "ui/PanelSupport.h"

#include <QList>
#include <functional>
#include <optional>

class AppContext;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class frmPatientImages final : public QoPanel {
    Q_OBJECT
public:
    explicit frmPatientImages(AppContext& context, QWidget* parent = nullptr);
    ~frmPatientImages() override;

    // Loads the tracing's images into the slots (asking about the examples when it has none); always 0.
    int puntaLottoImmaginiAllegate(const QString& patientNumber, const QString& ordinal);
    // Fills the slots from the rows read.
    void CaricaCaricatoreDaRecordSet();
    // Empties slots 1 to 10.
    void azzeraCaricatore();

    // Chooses the picture files to attach ("aggiungi"); a file dialog unless replaced (tests).
    using FileChooser = std::function<QStringList(QWidget& owner)>;
    void setFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }
    // The slot chosen (1 to 10), 0 when none.
    [[nodiscard]] int chosenSlot() const { return m_chosen; }
    void chooseSlot(int slot);

    QList<QToolButton*> ImgShot; // slots 1 to 10 at indexes 0 to 9
    QList<QLabel*> lbSlide;
    QFrame* cornice;
    QFrame* PicGrande;
    QLabel* imgGrande;
    QLineEdit* txtPathImmagine;
    QLineEdit* txtNumeroPaziente;
    QLineEdit* txtOrdinaleFollowUp;
    QLabel* SkinLabel1;
    QPushButton* cmdEsempio;
    QPushButton* cmdAggiungi;
    QPushButton* cmdRimuovi;
    QPushButton* Command3;

private:
    void showExamples();
    void pathChanged(const QString& path);
    void attach();
    void remove();
    void reload();
    [[nodiscard]] std::optional<TracingKey> tracing() const;

    AppContext& m_context;
    QList<AttachedImage> m_rows; // AdodcImmaginiAllegate: the rows of the tracing
    std::optional<TracingKey> m_tracing;
    FileChooser m_chooseFiles;
    int m_chosen = 0;
};

// Opens the panel over its owner on the tracing (or on none: the examples as designed) with the title given.
void openAttachedImagesPanel(AppContext& context, QWidget& owner, const std::optional<TracingKey>& tracing,
                             const QString& title);
