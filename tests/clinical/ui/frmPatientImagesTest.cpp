// The attached images panel: the slots of a tracing (a bad row marks only its own slot), the example question, the
// enlarged view, and attaching and removing pictures from the panel.
#include "clinical/ui/frmPatientImages.h"

#include "context/AppContext.h"
#include "db/DatabaseServices.h"
#include "support/PanelTest.h"
#include "support/RegistryFixture.h"
#include "ui/ControlNames.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace registry_rows;
using Kind = ScriptedPresenter::Kind;

// Drives the attached images panel with real picture files and with rows inserted straight into
// ImmaginiAllegate. A test lays down pictures and rows, then calls open(), which loads the panel
// and points it at tracing 1 of the patient. Questions raised while it opens are answered through
// the presenter, so an answer has to be queued before that call. The checks then read the panel's
// own widgets. Slots count from 1 in the table, in chosenSlot() and in the control names, but the
// widget lists are indexed from 0.
constexpr qint64 kImagesPatient = 6120033;

class ImagesPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        insertPatient(db(), kImagesPatient, QStringLiteral("NERLUC33"), QDate(2024, 1, 5));
        insertTracing(db(), kImagesPatient, 1, QStringLiteral("NERLUC33"), QDate(2024, 1, 5));
    }
    // A picture file, padded after its end to the size asked for (0: as written).
    QString picture(const QString& name, qint64 size = 0) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(system()).filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        // PNG data closes with its own end chunk, so zeros appended after it change the file's
        // size without stopping the picture from decoding. For 34567 the padding is 34567 minus
        // the bytes already written.
        if (size > 0) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(size - file.size(), '\0'));
        }
        return path;
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The path is stored
    // untouched, so a test can give one with spaces round it or one that leads nowhere.
    void row(int slot, const QString& path) {
        ASSERT_TRUE(EseguiComandoSQL(db(),
                                     QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, "
                                                    "OrdinaleImmagine, PathImmagine) VALUES (?1, 1, ?2, ?3)"),
                                     {kImagesPatient, slot, path})
                        .ok());
    }
    std::unique_ptr<frmPatientImages> open() {
        auto panel = std::make_unique<frmPatientImages>(context());
        EXPECT_TRUE(load(*panel));
        panel->puntaLottoImmaginiAllegate(QString::number(kImagesPatient), QStringLiteral("1"));
        return panel;
    }
    static QStringList captions(const frmPatientImages& panel) {
        QStringList texts;
        for (const QLabel* caption : panel.lbSlide) {
            texts << caption->text();
        }
        return texts;
    }
};

TEST_F(ImagesPanelTest, EachRowFillsItsSlotAndABadOneMarksOnlyItsOwn) {
    row(2, picture(QStringLiteral("due.png"), 34567));
    row(5, QDir(system()).filePath(QStringLiteral("sparita.png")));
    row(7, QStringLiteral("  ") + picture(QStringLiteral("sette.png")) + QStringLiteral(" "));
    // Slot 12 lies beyond the ten slots: the row must neither show up nor raise a message, which
    // the empty call list and the ten expected captions check.
    row(12, picture(QStringLiteral("dodici.png")));
    const qint64 sevenSize = QFileInfo(picture(QStringLiteral("sette.png"))).size();
    auto panel = open();
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    QStringList expected(10, QString());
    // A caption joins slot number and byte count with nothing between them: slot 2 and 34567 bytes
    // read as 234567.
    expected[1] = QStringLiteral("Img :234567");
    expected[4] = QStringLiteral("file non trovato");
    expected[6] = QStringLiteral("Img :7") + QString::number(sevenSize);
    EXPECT_EQ(captions(*panel), expected);
    EXPECT_FALSE(panel->ImgShot[1]->icon().isNull());
    EXPECT_TRUE(panel->ImgShot[4]->icon().isNull());
    EXPECT_FALSE(panel->ImgShot[6]->icon().isNull());
    EXPECT_TRUE(panel->ImgShot[0]->icon().isNull());
    // The row held two spaces before the path and one after it; the tooltip must give the path
    // without them.
    EXPECT_EQ(panel->ImgShot[6]->toolTip(), picture(QStringLiteral("sette.png")));
    EXPECT_TRUE(unnamedControls(*panel).isEmpty()) << unnamedControls(*panel).join(u'\n').toStdString();
    EXPECT_EQ(panel->ImgShot[1]->objectName(), QStringLiteral("ImgShot(2)"));
    EXPECT_EQ(panel->lbSlide[1]->objectName(), QStringLiteral("lbSlide(2)"));

    // Pointing at a filled slot: the frame round it, its path, the large view in a panel 10 000 twips high.
    panel->show();
    EXPECT_EQ(panel->height(), twips(5100));
    // Only the press is sent, with no release, so the slot has to be chosen as soon as the button
    // goes down. The panel was shown first because isVisible() is false for the children of a
    // hidden window.
    QTest::mousePress(panel->ImgShot[1], Qt::LeftButton);
    EXPECT_TRUE(panel->cornice->isVisible());
    EXPECT_TRUE(panel->cornice->geometry().contains(panel->ImgShot[1]->geometry()));
    EXPECT_EQ(panel->txtPathImmagine->text(), panel->ImgShot[1]->toolTip());
    EXPECT_TRUE(panel->PicGrande->isVisible());
    EXPECT_FALSE(panel->imgGrande->pixmap().isNull());
    EXPECT_EQ(panel->height(), twips(10000));
    // An empty slot hides it; so does the keyboard's choice of one.
    panel->ImgShot[0]->setFocus();
    // Space clicks the focused button without any mouse press, so this covers the other route to a
    // choice. Index 0 is slot 1, which has no row.
    QTest::keyClick(panel->ImgShot[0], Qt::Key_Space);
    EXPECT_EQ(panel->chosenSlot(), 1);
    EXPECT_FALSE(panel->PicGrande->isVisible());
}

TEST_F(ImagesPanelTest, ATracingWithoutImagesOffersTheExamples) {
    {
        auto panel = open(); // answered no
        ASSERT_EQ(m_presenter->calls().size(), 1);
        const ScriptedPresenter::Call asked = m_presenter->calls()[0];
        EXPECT_EQ(asked.kind, Kind::YesNo);
        EXPECT_EQ(asked.colourCode, kColourGreen);
        EXPECT_EQ(asked.title, QStringLiteral("SCELTA DIDATTICA OPERATORE"));
        EXPECT_TRUE(asked.text.startsWith(
            QStringLiteral("non ci sono immagini allegate, usate i bottoni per alimentare...\r\n\r\n")));
        EXPECT_TRUE(asked.text.endsWith(QStringLiteral("\r\n\r\nVolete visualizzare un esempio?")));
        EXPECT_EQ(captions(*panel), QStringList(10, QString()));
    }
    // Taken while open() runs, so it must be queued before it; 1 means yes.
    m_presenter->queueAnswer(1);
    auto panel = open();
    EXPECT_EQ(panel->lbSlide[0]->text(), QStringLiteral("Slide 1 - 22:23:32"));
    EXPECT_EQ(panel->lbSlide[9]->text(), QStringLiteral("not assigned"));
    EXPECT_FALSE(panel->ImgShot[0]->icon().isNull());
    // With the examples on show, this button clears them again, captions and pictures alike.
    panel->cmdEsempio->click();
    EXPECT_EQ(captions(*panel), QStringList(10, QString()));
    EXPECT_TRUE(panel->ImgShot[0]->icon().isNull());
    panel->Command3->click();
    EXPECT_FALSE(panel->Command3->isEnabled());
    EXPECT_EQ(panel->result(), QDialog::Rejected);
}

TEST_F(ImagesPanelTest, RowsThatCannotBeReadAreTold) {
    // Without the table the query itself fails, which is not the same as finding no rows: the
    // single call must be a message, not the question about the examples.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE ImmaginiAllegate")));
    auto panel = open();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].kind, Kind::OkPanel);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(
        QStringLiteral("ACCESSO DATI AL TRACCIATO [%1] NON RIUSCITO\r\n").arg(kImagesPatient)));
    // The slots as designed.
    EXPECT_EQ(panel->lbSlide[0]->text(), QStringLiteral("Slide 1 - 22:23:32"));
}

TEST_F(ImagesPanelTest, PicturesAreAttachedAndTheChosenOneRemovedAfterTheQuestion) {
    auto panel = open(); // no images, no examples
    const QString first = picture(QStringLiteral("uno.png"));
    // Replaces the file dialog, which would otherwise wait for a user. The lambda holds first by
    // reference, so first must outlive the click that runs it.
    panel->setFileChooser([&](QWidget&) { return QStringList{first, picture(QStringLiteral("due.png"))}; });
    ASSERT_TRUE(panel->cmdAggiungi->isEnabled());
    EXPECT_FALSE(panel->cmdRimuovi->isEnabled());
    panel->cmdAggiungi->click();
    EXPECT_TRUE(panel->lbSlide[0]->text().startsWith(QStringLiteral("Img :1")));
    EXPECT_TRUE(panel->lbSlide[1]->text().startsWith(QStringLiteral("Img :2")));
    const QString copy = panel->ImgShot[0]->toolTip();
    EXPECT_TRUE(copy.startsWith(QDir::toNativeSeparators(attachedImageFolder(context().systemFolder()))));
    EXPECT_TRUE(QFile::exists(copy));

    panel->chooseSlot(1);
    ASSERT_TRUE(panel->cmdRimuovi->isEnabled());
    // Opening the panel already asked a YesNo question about the examples; clearing it lets the
    // count below stand for the removal question alone.
    m_presenter->clearCalls();
    panel->cmdRimuovi->click(); // answered no
    ASSERT_EQ(m_presenter->callsOf(Kind::YesNo).size(), 1);
    EXPECT_TRUE(QFile::exists(copy));
    m_presenter->queueAnswer(1);
    // The slot is not chosen again, so the choice must survive a refusal. After the yes, slot 1
    // empties and slot 2 keeps its number instead of moving up.
    panel->cmdRimuovi->click();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(panel->lbSlide[0]->text(), QString());
    EXPECT_TRUE(panel->lbSlide[1]->text().startsWith(QStringLiteral("Img :2")));
    EXPECT_FALSE(panel->PicGrande->isVisible());

    // Opened on no tracing (the staging's still images): the examples, nothing to attach to.
    frmPatientImages examples(context());
    ASSERT_TRUE(load(examples));
    EXPECT_FALSE(examples.cmdAggiungi->isEnabled());
    EXPECT_EQ(examples.lbSlide[0]->text(), QStringLiteral("Slide 1 - 22:23:32"));
}

} // namespace
