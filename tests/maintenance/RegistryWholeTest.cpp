// A registry is one whole on every path: a registry with every kind of row (cases, tracings, weights, pictures,
// questionnaires, the audit trail) comes back equal table by table and picture by picture (by content digest) after
// the trip file -> server -> file, and after a reserve copy restored into another installation, also when its rows
// name their pictures by the absolute paths older versions wrote.
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "db/Database.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistryLocation.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/PictureTable.h"
#include "support/EngineFixture.h"
#include "support/ToolRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test starts from a home filled by the tool's demo command, with one questionnaire and four
// pictures added. A test takes a text snapshot with whole(), sends the registry on its trip
// through the same tool commands a user would run, and compares a second snapshot with the first.
class RegistryWhole : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_source = m_dir.filePath(QStringLiteral("studio"));
        const ToolRun demo = tool({QStringLiteral("demo"), QStringLiteral("--home"), m_source,
                                   QStringLiteral("--cases"), QStringLiteral("3")});
        ASSERT_EQ(demo.code, 0) << demo.err;
        // Pictures on two tracings, and a pain questionnaire: the rows the first copies left behind.
        withRegistry(m_source, [&](Database& db, const RegistryLocation&) {
            // The questionnaire row refers to a tracing by its ID, while the attach command below
            // addresses it by patient and ordinal, so the three values are kept together.
            Statement tracings = db.prepare(
                QStringLiteral("SELECT ID, NumeroPaziente, OrdinaleFollowup FROM Tracciati ORDER BY ID LIMIT 2"));
            while (tracings.step() == Statement::Step::Row) {
                m_tracings.append({tracings.columnInt64(0).value_or(0), tracings.columnInt64(1).value_or(0),
                                   tracings.columnInt(2).value_or(0)});
            }
            ASSERT_EQ(m_tracings.size(), 2);
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO QuestionariDolore (IDTracciato, NumeroPaziente, VAS, "
                                               "GrigliaPRI, Punteggio) VALUES (%1, %2, 6, '0|1|2', 14)")
                                    .arg(m_tracings[0].id)
                                    .arg(m_tracings[0].patient)));
        });
        // This runs after withRegistry() has returned and its Database is gone, so the tool does
        // not meet a connection still held by the test. Two tracings with two pictures each make
        // four picture rows, the number the absolute path test counts on.
        for (int i = 0; i < 2; ++i) {
            const ToolRun attached = tool(
                {QStringLiteral("attach"), QStringLiteral("--home"), m_source, QString::number(m_tracings[i].patient),
                 QString::number(m_tracings[i].ordinal), picture(QStringLiteral("a%1.png").arg(i), Qt::red),
                 picture(QStringLiteral("b%1.png").arg(i), Qt::blue)});
            ASSERT_EQ(attached.code, 0) << attached.err;
        }
    }

    struct Tracing {
        qint64 id = 0;
        qint64 patient = 0;
        int ordinal = 0;
    };

    ToolRun tool(const QStringList& args) { return runTool(&runQotarnTool, args); }

    // The picture is written in the temporary folder, beside the home and not in it, so attach has
    // to bring it into the installation itself.
    QString picture(const QString& name, const QColor& colour) {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(colour);
        image.setPixel(name.size(), 3, qRgb(1, 2, 3)); // each picture its own bytes
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Opens the registry of a home and lends it to the callback; both references hold only during
    // the call. It returns nothing because the ASSERT macros need a void function. When the
    // registry does not open, the failure is recorded and the callback is not run, so whole() then
    // gives an empty list.
    static void withRegistry(const QString& home, const std::function<void(Database&, const RegistryLocation&)>& use) {
        // installationRegistryLocation() takes no home, so the installation has to be put in place
        // before it is asked.
        const ScopedInstallation scoped{Installation(home)};
        const SettingsRestorer restorer;
        const Result<RegistryLocation> location = installationRegistryLocation();
        ASSERT_TRUE(location.ok()) << location.error().toStdString();
        Result<Database> db = openRegistry(*location);
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        use(*db, *location);
    }

    // Every row of every table of the registry, in ID order; each picture row followed by the digest of its file.
    static QStringList whole(const QString& home) {
        QStringList rows;
        withRegistry(home, [&](Database& db, const RegistryLocation& location) {
            // The fixed order of tables, and of IDs within a table, is what lets two snapshots be
            // compared as plain lists.
            for (const QString& table : registryTableNames()) {
                // A table name cannot be bound as a parameter, so it is put into the text; it
                // comes from the schema's own list.
                Statement query = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
                ASSERT_TRUE(query.isValid()) << table.toStdString();
                while (query.step() == Statement::Step::Row) {
                    // The table name opens the row, so tests can pick out a table's rows by the
                    // text "name|".
                    QStringList values{table};
                    for (int i = 0; i < query.columnCount(); ++i) {
                        const QVariant value = query.value(i);
                        // The stored path is left out of the snapshot and the digest of the file
                        // it leads to stands in its place. A path that changes from absolute to
                        // relative thus compares equal as long as it still finds the same picture.
                        if (table == QLatin1String(kPictureTable) &&
                            query.columnName(i).compare(QLatin1String("PathImmagine"), Qt::CaseInsensitive) == 0) {
                            QFile file(resolvePicturePath(value.toString(), location.pictureFolder()));
                            // A file that does not open gives a marker with its path, not a
                            // failure here; the caller decides what a missing picture means.
                            values << (file.open(QIODevice::ReadOnly)
                                           ? QString::fromLatin1(
                                                 QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                                     .toHex())
                                           : QStringLiteral("MISSING ") + value.toString());
                            continue;
                        }
                        // A null would otherwise read as an empty string and the two could be
                        // swapped unnoticed. Bytes are written in hex because turning them into
                        // text could make different values look alike.
                        values << (value.isNull() ? QStringLiteral("NULL")
                                   : value.typeId() == QMetaType::QByteArray
                                       ? QString::fromLatin1(value.toByteArray().toHex())
                                       : value.toString());
                    }
                    rows << values.join(u'|');
                }
            }
        });
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_source;
    QList<Tracing> m_tracings;
};

TEST_F(RegistryWhole, EveryTableAndPictureComesBackFromAReserveCopyRestoredElsewhere) {
    const QStringList before = whole(m_source);
    // A table without rows would compare equal even if the trip dropped its contents, so each must
    // show at least one row first. The bar keeps a name that merely begins another table's name
    // from matching it.
    for (const QString& table : registryTableNames()) {
        EXPECT_TRUE(before.join(u'\n').contains(table + u'|')) << "no row of " << table.toStdString();
    }
    // A picture missing both before and after could give the same marker twice and pass the
    // comparison.
    EXPECT_EQ(before.join(u'\n').count(QStringLiteral("MISSING")), 0);

    const QString stick = m_dir.filePath(QStringLiteral("chiavetta"));
    ASSERT_TRUE(QDir().mkpath(stick));
    const ToolRun backup =
        tool({QStringLiteral("backup"), QStringLiteral("--home"), m_source, QStringLiteral("--to"), stick});
    ASSERT_EQ(backup.code, 0) << backup.err;

    const QString other = m_dir.filePath(QStringLiteral("nuova macchina"));
    ASSERT_EQ(tool({QStringLiteral("init"), QStringLiteral("--home"), other}).code, 0);
    const ToolRun restored = tool({QStringLiteral("restore"), QStringLiteral("--home"), other,
                                   QDir(stick).filePath(QStringLiteral("qobak.cvd"))});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(restored.out.find("warning"), std::string::npos) << restored.out;
    // Paths are resolved here against the picture folder of the other installation, so equality
    // covers the picture files as well as the rows.
    EXPECT_EQ(whole(other), before);
    const ToolRun checked = tool({QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("--home"), other});
    EXPECT_EQ(checked.code, 0) << checked.err << checked.out;
}

TEST_F(RegistryWhole, PicturesNamedByTheAbsolutePathsOfAnOlderVersionFollowTheirRegistry) {
    // An older version stored where each picture was on its machine.
    withRegistry(m_source, [&](Database& db, const RegistryLocation& location) {
        // The UPDATE has no WHERE, so all four picture rows are changed: a stored "x.png" becomes
        // the picture folder's absolute path, a slash and "x.png".
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE ImmaginiAllegate SET PathImmagine = '%1/' || PathImmagine")
                                .arg(QDir(location.pictureFolder()).absolutePath())));
    });
    // Taken after the paths were rewritten, so the trail rows counted at the end are those added
    // from here on.
    const QStringList before = whole(m_source);
    const QString stick = m_dir.filePath(QStringLiteral("chiavetta"));
    ASSERT_TRUE(QDir().mkpath(stick));
    ASSERT_EQ(tool({QStringLiteral("backup"), QStringLiteral("--home"), m_source, QStringLiteral("--to"), stick}).code,
              0);
    const QString other = m_dir.filePath(QStringLiteral("nuova"));
    ASSERT_EQ(tool({QStringLiteral("init"), QStringLiteral("--home"), other}).code, 0);
    const ToolRun restored = tool({QStringLiteral("restore"), QStringLiteral("--home"), other,
                                   QDir(stick).filePath(QStringLiteral("qobak.cvd"))});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(restored.out.find("warning"), std::string::npos) << "every row finds its picture: " << restored.out;

    // The start-up upgrade makes them relative to the new installation's folder, with their trail rows.
    withRegistry(other, [&](Database& db, const RegistryLocation& location) {
        const Result<int> changed = relativisePicturePaths(db, location.pictureFolder());
        ASSERT_TRUE(changed.ok()) << changed.error().toStdString();
        // Two tracings with two pictures each: 2 x 2 = 4 paths to change.
        EXPECT_EQ(*changed, 4);
        Statement absolute =
            db.prepare(QStringLiteral("SELECT count(*) FROM ImmaginiAllegate WHERE PathImmagine LIKE '/%'"));
        ASSERT_EQ(absolute.step(), Statement::Step::Row);
        EXPECT_EQ(absolute.columnInt64(0), 0);
    });
    const QStringList after = whole(other);
    // The name is anchored at the start of the row, so a value that happens to contain it does not
    // count. The bar is escaped because a bare one means "or" in a regular expression.
    const auto rowsOf = [](const QStringList& rows, const char* table) {
        return rows.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(QLatin1String(table))));
    };
    // These rows match although their stored paths now differ, because the snapshot holds digests
    // instead of paths.
    EXPECT_EQ(rowsOf(after, "ImmaginiAllegate"), rowsOf(before, "ImmaginiAllegate")) << "the same pictures";
    // One trail row is expected for each of the four paths made relative, and none from the backup
    // or the restore.
    EXPECT_EQ(rowsOf(after, "RegistroModifiche").size(), rowsOf(before, "RegistroModifiche").size() + 4);
}

TEST_F(RegistryWhole, EveryTableComesBackFromTheTripToTheServerAndBack) {
    QO_SKIP_WITHOUT_TEST_SERVER();
    // Kept until the end of the test, because the tool runs below work against its URL.
    const ServerSchema schema;
    ASSERT_TRUE(schema.error().isEmpty()) << schema.error().toStdString();
    const QStringList before = whole(m_source);
    const QStringList home{QStringLiteral("--home"), m_source};
    ToolRun run =
        tool(QStringList{QStringLiteral("server")} + home + QStringList{QStringLiteral("--url"), schema.url()});
    ASSERT_EQ(run.code, 0) << run.err;
    run = tool(QStringList{QStringLiteral("server")} + home + QStringList{QStringLiteral("--copy-from-file")});
    ASSERT_EQ(run.code, 0) << run.err;
    // whole() is not told where the registry is: it asks the installation's current location, so
    // the same call reads the server here and the file after the last command.
    EXPECT_EQ(whole(m_source), before) << "the registry on the server";
    run = tool(QStringList{QStringLiteral("server")} + home + QStringList{QStringLiteral("--to-file")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(whole(m_source), before) << "the registry back in a file";
}

} // namespace
