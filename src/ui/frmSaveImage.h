// The picture save panel frmSaveImage ("Salva grafo QO su file"): a chart panel hands it the picture of its chart;
// the user puts it on the clipboard or writes it as a picture file (SVG - this platform's metafile -, BMP, JPEG or
// PNG) into the program folder (the system's "C:\"), then may open the file with its associated application. The
// name typed is a file name only (a name with a folder in it is refused), a name that would write over a file of
// the installation (checkUserOutputPath) is refused, and a file of that name is replaced only when the user says so.
//
//     frmSaveImage save(context.installation(), ChartPicture{chart.picture(), chart.svg()}, this);
//     openModalPanel(save);
#pragma once

#include "core/Installation.h"
#include "ui/PanelSupport.h"

#include <QByteArray>
#include <QImage>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A chart's picture: its bitmap, and the drawing itself as SVG for the metafile format.
struct ChartPicture {
    QImage image;
    QByteArray svg;
};

class frmSaveImage final : public QoPanel {
    Q_OBJECT
public:
    // The picture formats of Option2, in its order.
    enum class Format { Metafile, Bitmap, Jpeg, Png };

    frmSaveImage(const Installation& installation, ChartPicture picture, QWidget* parent = nullptr);

    // The file a save writes for a name typed (trimmed; an empty name gets an 8-character generated one) and a
    // format: the program folder, the name and the format's extension.
    [[nodiscard]] QString targetPath(const QString& typedName, Format format) const;
    // Whether a typed name names a file of the program folder: no folder separator (/ or \), not only dots ("."
    // or ".."). An empty name is one (it gets a generated name).
    [[nodiscard]] static bool isPlainFileName(const QString& typedName);

    QLabel* PicPreview;
    std::array<QRadioButton*, 2> Option1;
    QGroupBox* FrameBitmapFormat;
    std::array<QRadioButton*, 4> Option2;
    QLineEdit* txtNomeFile;
    QPushButton* cmdSalvaBitmapNI;
    QPushButton* Command1;

protected:
    void onLoad() override;

private:
    void saveNow();
    void copyToClipboard();
    void saveToFile();
    [[nodiscard]] Format chosenFormat() const;

    Installation m_installation;
    ChartPicture m_picture;
};
