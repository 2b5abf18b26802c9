// Attaching pictures to a tracing and removing them: copies and rows go together, also when the row cannot be
// written after the copy was made or the process is killed half-way; the refusals change nothing; the program names
// its copies itself and stores them relative to the picture folder.
#include "clinical/AttachedImages.h"

#include "registry/tables/TracingTable.h"
#include "support/RegistryFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace registry_rows;

// The tests attach pictures to one tracing, remove them again, and after each change compare three
// things: the slots taken, the files in the picture folder and the names stored in
// ImmaginiAllegate. Failures are provoked with bad input, with SQL triggers that abort a chosen
// write, and with a child process that ends at a chosen step. In each of these cases rows and
// files have to agree afterwards, which expectFolderMatchesRows checks in both directions. After a
// killed process they agree only once checkPictureFolder has run.
constexpr qint64 kPatient = 5120040;
const TracingKey kTracing{kPatient, 1};

class AttachedImagesTest : public RegistryFileTest {
protected:
    // The base class sets up first, because the rows go in through its m_db and the folder path is
    // built from its m_dir.
    void SetUp() override {
        RegistryFileTest::SetUp();
        insertPatient(m_db, kPatient, QStringLiteral("BIAGIU40"), QDate(2024, 1, 5));
        insertTracing(m_db, kPatient, 1, QStringLiteral("BIAGIU40"), QDate(2024, 1, 5));
        m_folder = m_dir.filePath(QStringLiteral("SYSTEM/immagini"));
    }
    // A picture file of its own colour.
    QString picture(const QString& name, const QColor& colour = Qt::red, const char* format = "PNG") {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        // The format is given explicitly and not taken from the suffix, so a name ending in a
        // blank still yields a valid PNG.
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QString file(const QString& name, const QByteArray& bytes) {
        QFile out(m_dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // The QFile is closed when it goes out of scope here, which writes out its buffer before
        // the caller uses the path.
        return out.fileName();
    }
    [[nodiscard]] QStringList copies() const { return QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    [[nodiscard]] QList<AttachedImage> images() { return attachedImages(m_db, m_folder, kTracing).value(); }
    // Keeps the order in which attachedImages returns the images, so a comparison with {1, 2, 3}
    // also checks that they come back by slot, even when slot 1 was filled last.
    [[nodiscard]] QList<int> takenSlots() {
        QList<int> taken;
        for (const AttachedImage& image : images()) {
            taken << image.slot;
        }
        return taken;
    }
    // The folder holds exactly the files the rows name, each there.
    void expectFolderMatchesRows() {
        QSet<QString> named;
        // Reads the rows of every tracing, not just those of kTracing, because all of them share
        // the one folder.
        Statement rows = m_db.prepare(QStringLiteral("SELECT PathImmagine FROM ImmaginiAllegate"));
        while (rows.step() == Statement::Step::Row) {
            const QString stored = rows.columnText(0).value_or(QString());
            EXPECT_TRUE(QFile::exists(resolvePicturePath(stored, m_folder))) << stored.toStdString();
            named.insert(stored);
        }
        const QStringList inFolder = copies();
        // The stored text is compared with bare file names, so a row holding an absolute path
        // fails here even if its file exists. A file without a row fails as well.
        EXPECT_EQ(QSet<QString>(inFolder.cbegin(), inFolder.cend()), named);
    }

    QString m_folder;
};

TEST_F(AttachedImagesTest, PicturesFillTheFirstFreeSlotsAsPrivateCopies) {
    const Result<QList<int>> first = attachImages(m_db, m_folder, kTracing, {picture("a.png"), picture("b.png")});
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(*first, (QList<int>{1, 2}));
    // A slot freed in the middle is the next one filled.
    const QList<AttachedImage> attached = images();
    ASSERT_TRUE(removeImage(m_db, m_folder, attached[0].id).ok());
    // The list was read before the removal, so it still knows the path of the copy that has to be
    // gone.
    EXPECT_FALSE(QFile::exists(attached[0].path));
    // Slot 1 is free again while slot 2 is still taken, so the two pictures go into 1 and 3.
    EXPECT_EQ(attachImages(m_db, m_folder, kTracing, {picture("c.png"), picture("d.png")}).value(), (QList<int>{1, 3}));
    EXPECT_EQ(takenSlots(), (QList<int>{1, 2, 3}));
    ASSERT_EQ(copies().size(), 3);
    for (const AttachedImage& image : images()) {
        EXPECT_EQ(QFileInfo(image.path).absolutePath(), QFileInfo(m_folder).absoluteFilePath());
        // Only the read bits for group and others are masked out and compared with none; the
        // owner's bits do not matter here.
        EXPECT_EQ(QFile::permissions(image.path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }
    expectFolderMatchesRows();
    // The original files stay where they were.
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a.png")));
}

TEST_F(AttachedImagesTest, CopiesAreNamedByTheProgramAndStoredRelativeToTheFolder) {
    // Names from outside: blanks and tabs the readers would trim, control characters, a suffix that lies.
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(&jpeg, "JPEG"));
    const QString sources[] = {
        picture(QStringLiteral("x.png ")),        picture(QStringLiteral("tab\t.png")),
        picture(QStringLiteral("new\nline.png")), picture(QStringLiteral("esc\x1b.png")),
        picture(QStringLiteral("UPPER.PNG")),     file(QStringLiteral("photo.png"), jpeg.data())};
    // The first two numbers are the patient and the ordinal of kTracing. Group 1 captures the slot
    // and group 2 the extension, both compared below.
    const QRegularExpression programName(QStringLiteral("^5120040-1-(\\d+)-[0-9a-f]{16}\\.(png|jpeg)$"));
    // Attached one at a time, so that slots 1 to 6 follow the order of sources and attached[i]
    // belongs to sources[i].
    for (const QString& source : sources) {
        ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {source}).ok()) << source.toStdString();
    }
    const QList<AttachedImage> attached = images();
    ASSERT_EQ(attached.size(), 6);
    for (qsizetype i = 0; i < attached.size(); ++i) {
        const QRegularExpressionMatch match = programName.match(attached[i].stored);
        ASSERT_TRUE(match.hasMatch()) << attached[i].stored.toStdString();
        EXPECT_EQ(match.captured(1).toInt(), attached[i].slot);
        // Index 5 is photo.png, which holds JPEG data: the extension of the copy follows the
        // content, not the source name.
        EXPECT_EQ(match.captured(2), i == 5 ? QStringLiteral("jpeg") : QStringLiteral("png"));
        QFile copy(attached[i].path);
        QFile source(sources[i]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        // The copy must equal the source byte for byte, so a picture that was decoded and saved
        // again would fail.
        EXPECT_EQ(copy.readAll(), source.readAll());
    }
    expectFolderMatchesRows();
}

TEST_F(AttachedImagesTest, RefusalsChangeNothing) {
    // This image stays attached throughout, so every refusal is measured against slot 1 and a
    // single copy.
    ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {picture("a.png")}).ok());
    // The bytes of a valid PNG. The truncated case keeps the first half, so the file still begins
    // like a picture and must be refused for being incomplete, not for being no picture.
    const QByteArray png = [&] {
        QFile whole(picture("whole.png"));
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        return whole.readAll();
    }();
    // The reason is a fragment of the expected message. It ties each case to its own check, since
    // a refusal on other grounds would otherwise pass unnoticed.
    struct Case {
        const char* name;
        TracingKey tracing;
        QStringList files;
        PictureLimits limits;
        const char* reason;
    };
    // With slot 1 taken nine are free, so these ten must be refused together and not attached up
    // to the ninth.
    QStringList ten;
    for (int i = 0; i < 10; ++i) {
        ten << picture(QStringLiteral("p%1.png").arg(i));
    }
    // The two limit cases lower one limit to 100 and keep the other at its default, so only the
    // lowered one can refuse. For instance d.png has 24 x 16 = 384 pixels, more than 100.
    const PictureLimits defaults;
    // The file whose name is not UTF-8 is never created, yet the expected reason is the name: that
    // check has to come before the one for existence.
    const Case cases[] = {
        {"a file that is no picture, after a good one",
         kTracing,
         {picture("b.png"), file("note.png", "not a picture")},
         defaults,
         "non è un'immagine"},
        {"a truncated picture", kTracing, {file("cut.png", png.left(png.size() / 2))}, defaults, "per intero"},
        {"an empty file", kTracing, {file("empty.png", {})}, defaults, "non è un'immagine"},
        {"a missing file", kTracing, {m_dir.filePath("missing.png")}, defaults, "non esiste"},
        {"a name that is not UTF-8", kTracing, {m_dir.filePath(QStringLiteral("x\uFFFD.png"))}, defaults, "UTF-8"},
        {"too many bytes", kTracing, {picture("c.png")}, {100, defaults.maxPixels}, "MB"},
        {"too many pixels", kTracing, {picture("d.png")}, {defaults.maxBytes, 100}, "megapixel"},
        {"a tracing that is not there", {kPatient, 7}, {picture("e.png")}, defaults, "non è nel registro"},
        {"an eleventh image", kTracing, ten, defaults, "posti liberi"},
    };
    for (const Case& c : cases) {
        const Result<QList<int>> refused = attachImages(m_db, m_folder, c.tracing, c.files, c.limits);
        ASSERT_FALSE(refused.ok()) << c.name;
        EXPECT_TRUE(refused.error().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << refused.error().toStdString();
        EXPECT_EQ(takenSlots(), QList<int>{1}) << c.name;
        // Counted apart from the rows, because a copy left without a row would not show in
        // takenSlots().
        EXPECT_EQ(copies().size(), 1) << c.name;
    }
    // Nine more fit.
    EXPECT_TRUE(attachImages(m_db, m_folder, kTracing, ten.mid(1)).ok());
    EXPECT_EQ(takenSlots().size(), 10);
}

TEST_F(AttachedImagesTest, APictureLargerThanTheReadersOwnLimitIsTakenWhole) {
    // 6000 x 6000 pixels need more memory than the image reader allows by default: within the installation's limits
    // it is decoded whole all the same.
    QImage large(6000, 6000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(large.save(path, "PNG"));
    // At 4 bytes a pixel the picture takes 6000 x 6000 x 4 = 144,000,000 bytes once decoded.
    const Result<CheckedPicture> checked = checkPicture(path, PictureLimits{});
    ASSERT_TRUE(checked.ok()) << checked.error().toStdString();
    EXPECT_EQ(checked->size, QSize(6000, 6000));
    EXPECT_EQ(checked->format, QStringLiteral("png"));
}

TEST_F(AttachedImagesTest, ARowThatCannotBeWrittenTakesItsCopiesAway) {
    ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {picture("a.png")}).ok());
    // The second row of the attachment fails after the first row and both copies were made.
    ASSERT_TRUE(m_db.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ImmaginiAllegate WHEN NEW.OrdinaleImmagine = 3 "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    // Slot 1 is taken, so b.png goes to slot 2 and c.png to slot 3, where the trigger aborts. The
    // row already written for slot 2 has to be undone with it.
    const Result<QList<int>> failed = attachImages(m_db, m_folder, kTracing, {picture("b.png"), picture("c.png")});
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains(QStringLiteral("disk full"))) << failed.error().toStdString();
    EXPECT_EQ(takenSlots(), QList<int>{1});
    EXPECT_EQ(copies().size(), 1);

    // A removal whose row cannot be deleted keeps the copy too.
    const AttachedImage kept = images().first();
    ASSERT_TRUE(m_db.exec(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON ImmaginiAllegate BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    EXPECT_FALSE(removeImage(m_db, m_folder, kept.id).ok());
    EXPECT_EQ(takenSlots(), QList<int>{1});
    EXPECT_TRUE(QFile::exists(kept.path));
    expectFolderMatchesRows();
    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TRIGGER keep")));
    // The same removal goes through once the trigger is gone, so the failed attempt left the image
    // in a state that can still be removed.
    EXPECT_TRUE(removeImage(m_db, m_folder, kept.id).ok());
    EXPECT_TRUE(takenSlots().isEmpty());
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(AttachedImagesTest, DeletingATracingTakesItsPictureFilesAlong) {
    insertTracing(m_db, kPatient, 2, QStringLiteral("BIAGIU40"), QDate(2024, 6, 5));
    ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {picture("a.png"), picture("b.png")}).ok());
    ASSERT_TRUE(attachImages(m_db, m_folder, {kPatient, 2}, {picture("c.png")}).ok());
    const RegistryFiles files{m_dir.filePath(QStringLiteral("SYSTEM/grafiqo")), m_folder};
    // deleteTracing takes the ID of the row, not the patient and ordinal of a TracingKey, so the
    // ID is looked up first.
    Statement first = m_db.prepare(QStringLiteral("SELECT ID FROM Tracciati WHERE OrdinaleFollowup = 1"));
    ASSERT_EQ(first.step(), Statement::Step::Row);
    const qint64 tracing = first.columnInt64(0).value_or(0);
    // Lets go of the query, which has stopped on a row and would otherwise stay open on the same
    // connection during the trigger changes and the deletion.
    first = Statement();

    // A deletion that fails keeps rows and files.
    ASSERT_TRUE(m_db.exec(
        QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Tracciati BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    EXPECT_FALSE(deleteTracing(m_db, files, tracing).ok());
    // Two copies belong to the first tracing and one to the second.
    EXPECT_EQ(copies().size(), 3);
    expectFolderMatchesRows();
    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TRIGGER keep")));

    ASSERT_EQ(deleteTracing(m_db, files, tracing).value(), TracingDeletion::Deleted);
    EXPECT_EQ(copies().size(), 1) << "the remaining follow-up (now the first) keeps its picture";
    expectFolderMatchesRows();
}

// A process killed at each step of an attachment or a deletion: the next check-up of the folder (every start runs
// one) leaves the folder holding exactly the pictures the rows name - a committed attachment finished, an uncommitted
// one's copy moved aside, a committed deletion's files gone, an uncommitted one's put back.
TEST_F(AttachedImagesTest, AKilledWriteLeavesNoOrphanAfterTheNextCheckUp) {
    // rowsAfter counts the rows left after the check-up, and movedAside only the copies that had
    // no row. A file put back for a row that survived is not counted there.
    struct Case {
        PictureStep step;
        bool deletion;
        int rowsAfter;
        int movedAside;
    };
    // Each case starts with one attached picture. An attachment that ends before its commit leaves
    // 1 row and 1 copy to move aside, after it 2 rows and none. A removal that ends before its
    // commit leaves 1 row, after it none.
    const Case cases[] = {
        {PictureStep::CopyWritten, false, 1, 1},      {PictureStep::RowWritten, false, 1, 1},
        {PictureStep::AttachCommitted, false, 2, 0},  {PictureStep::SetAside, true, 1, 0},
        {PictureStep::DeletionCommitted, true, 0, 0},
    };
    const QString database = m_dir.filePath(QStringLiteral("qo.cvd"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "killed after step " << static_cast<int>(c.step));
        // Rows, copies and files moved aside are cleared, so that nothing from the previous case
        // enters the counts of this one.
        ASSERT_TRUE(m_db.exec(QStringLiteral("DELETE FROM ImmaginiAllegate")));
        QDir(m_folder).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("SYSTEM/immagini-orfane"))).removeRecursively();
        ASSERT_TRUE(attachImages(m_db, m_folder, kTracing, {picture("kept.png")}).ok());
        // Read before the fork, so the child gets the id without touching the parent's connection.
        const qint64 first = images().first().id;
        const QString second = picture("second.png", Qt::blue);

        // An SQLite connection must not be carried across a fork, so the child leaves m_db alone
        // and opens the same registry file anew.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child works on a connection of its own and dies at the step, as a killed process does: no
            // destructor, no clean-up.
            Database own;
            // The exit codes tell the parent what happened: 2 means the registry did not open, 9
            // that the step was reached, 3 that the write returned without reaching it.
            if (!own.open(database, QStringLiteral("test-password"))) {
                _exit(2);
            }
            // Set only in the child, after the fork, so the parent's own attachments and its
            // check-up run without the hook.
            setPictureStepHook([step = c.step](PictureStep done) {
                if (done == step) {
                    _exit(9);
                }
            });
            // status() gives both branches of the conditional the same type. The outcome itself is
            // dropped, since the child should be gone before the call returns.
            static_cast<void>(c.deletion ? removeImage(own, m_folder, first)
                                         : attachImages(own, m_folder, kTracing, {second}).status());
            _exit(3);
        }
        int status = 0;
        // The parent has to wait for the child's end, or the check-up would run while the child is
        // still writing.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal did not exit by itself, so a crash is not mistaken for
        // reaching the step.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the child did not reach the step";

        // Runs on the parent's connection, which sees the child's change only if it was committed.
        // That decides whether a file belongs to a row.
        const Result<PictureCheck> check = checkPictureFolder(m_db, m_folder, true, QDateTime(QDate(2025, 1, 1), {}));
        ASSERT_TRUE(check.ok()) << check.error().toStdString();
        EXPECT_EQ(images().size(), c.rowsAfter);
        EXPECT_EQ(check->movedAside.size(), c.movedAside);
        // The check-up must also find a file for every row; a committed attachment or an undone
        // removal without its picture would be listed here.
        EXPECT_TRUE(check->rowsWithoutFiles.isEmpty()) << check->rowsWithoutFiles.join(u' ').toStdString();
        expectFolderMatchesRows();
    }
}

} // namespace
