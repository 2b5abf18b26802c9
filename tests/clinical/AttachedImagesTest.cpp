// Attaching pictures to a tracing and removing them: copies and rows go together, also when the row cannot be
// written after the copy was made, and the refusals change nothing.
#include "clinical/AttachedImages.h"

#include "support/RegistryFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace registry_rows;

constexpr qint64 kPatient = 5120040;
const TracingKey kTracing{kPatient, 1};

class AttachedImagesTest : public RegistryFileTest {
protected:
    void SetUp() override {
        RegistryFileTest::SetUp();
        insertPatient(m_db, kPatient, QStringLiteral("BIAGIU40"), QDate(2024, 1, 5));
        insertTracing(m_db, kPatient, 1, QStringLiteral("BIAGIU40"), QDate(2024, 1, 5));
        m_folder = m_dir.filePath(QStringLiteral("SYSTEM/immagini"));
    }
    // A picture file of its own colour.
    QString picture(const QString& name, const QColor& colour = Qt::red) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    [[nodiscard]] QStringList copies() const { return QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    [[nodiscard]] QList<int> takenSlots() {
        QList<int> taken;
        const QList<AttachedImage> images = attachedImages(m_db, kTracing).value();
        for (const AttachedImage& image : images) {
            taken << image.slot;
        }
        return taken;
    }

    QString m_folder;
};

TEST_F(AttachedImagesTest, PicturesFillTheFirstFreeSlotsAsPrivateCopies) {
    const Result<QList<int>> first = attachImages(m_db, m_folder, kTracing, {picture("a.png"), picture("b.png")});
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(*first, (QList<int>{1, 2}));
    // A slot freed in the middle is the next one filled.
    const QList<AttachedImage> images = attachedImages(m_db, kTracing).value();
    ASSERT_TRUE(removeImage(m_db, m_folder, images[0].id).ok());
    EXPECT_FALSE(QFile::exists(images[0].path));
    EXPECT_EQ(attachImages(m_db, m_folder, kTracing, {picture("c.png"), picture("d.png")}).value(), (QList<int>{1, 3}));
    EXPECT_EQ(takenSlots(), (QList<int>{1, 2, 3}));
    ASSERT_EQ(copies().size(), 3);
    const QList<AttachedImage> stored = attachedImages(m_db, kTracing).value();
    for (const AttachedImage& image : stored) {
        EXPECT_TRUE(QDir(m_folder).exists(QFileInfo(image.path).fileName()));
        EXPECT_EQ(QFile::permissions(image.path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }
    // The original files stay where they were.
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a.png")));
}

TEST_F(AttachedImagesTest, RefusalsChangeNothing) {
    ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {picture("a.png")}).ok());
    QFile text(m_dir.filePath("note.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    struct Case {
        const char* name;
        TracingKey tracing;
        QStringList files;
    };
    QStringList ten;
    for (int i = 0; i < 10; ++i) {
        ten << picture(QStringLiteral("p%1.png").arg(i));
    }
    const Case cases[] = {
        {"a file that is no picture, after a good one", kTracing, {picture("b.png"), text.fileName()}},
        {"a missing file", kTracing, {m_dir.filePath("missing.png")}},
        {"a tracing that is not there", {kPatient, 7}, {picture("c.png")}},
        {"an eleventh image", kTracing, ten},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(attachImages(m_db, m_folder, c.tracing, c.files).ok()) << c.name;
        EXPECT_EQ(takenSlots(), QList<int>{1}) << c.name;
        EXPECT_EQ(copies().size(), 1) << c.name;
    }
    // Nine more fit.
    EXPECT_TRUE(attachImages(m_db, m_folder, kTracing, ten.mid(1)).ok());
    EXPECT_EQ(takenSlots().size(), 10);
}

TEST_F(AttachedImagesTest, ARowThatCannotBeWrittenTakesItsCopiesAway) {
    ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {picture("a.png")}).ok());
    // The second row of the attachment fails after the first row and both copies were made.
    ASSERT_TRUE(m_db.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ImmaginiAllegate WHEN NEW.OrdinaleImmagine = 3 "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const Result<QList<int>> failed = attachImages(m_db, m_folder, kTracing, {picture("b.png"), picture("c.png")});
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains(QStringLiteral("disk full"))) << failed.error().toStdString();
    EXPECT_EQ(takenSlots(), QList<int>{1});
    EXPECT_EQ(copies().size(), 1);

    // A removal whose row cannot be deleted keeps the copy too.
    const AttachedImage kept = attachedImages(m_db, kTracing).value().first();
    ASSERT_TRUE(m_db.exec(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON ImmaginiAllegate BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    EXPECT_FALSE(removeImage(m_db, m_folder, kept.id).ok());
    EXPECT_EQ(takenSlots(), QList<int>{1});
    EXPECT_TRUE(QFile::exists(kept.path));
    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TRIGGER keep")));
    EXPECT_TRUE(removeImage(m_db, m_folder, kept.id).ok());
    EXPECT_TRUE(takenSlots().isEmpty());
    EXPECT_TRUE(copies().isEmpty());
}

} // namespace
