// Connection strings: quoting of awkward values, robust reading, and the strings built from the configuration.
#include "db/ConnectionString.h"

#include "crypto/CipherProcedures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how connection strings are written, read and built from configuration values.
// makeConnectionString and parseConnectionString must be inverses even for values that contain
// separators or quotes, and the parser must also accept hand-written forms and return no value for
// malformed ones. BuildConnectionString takes a folder, a file name and an enciphered password,
// and its result is read back through the same parser. databaseFilePath joins the folder and file
// name and follows the spelling found on disk.
TEST(ConnectionString, AwkwardPasswordsAndPathsSurviveTheRoundTrip) {
    const QString values[] = {
        QStringLiteral("plumbata"),       QStringLiteral("a;b"),
        QStringLiteral("a=b;Password=x"), QStringLiteral("\"quoted\""),
        QStringLiteral("it's"),           QStringLiteral(" blank at both ends "),
        QStringLiteral("àèìòù €"),        QString(),
    };
    for (const QString& password : values) {
        const QString path = QStringLiteral("/srv/qo;tarn=1/SYSTEM/qo.cvd");
        const auto info = parseConnectionString(makeConnectionString(path, password));
        ASSERT_TRUE(info) << password.toStdString();
        EXPECT_EQ(info->dataSource, path);
        EXPECT_EQ(info->password, password) << password.toStdString();
    }
}

TEST(ConnectionString, ReadsHandWrittenFormsAndRefusesMalformedOnes) {
    struct Case {
        const char* text;
        // No value means that the parser must refuse the text.
        std::optional<std::pair<const char*, const char*>> expected;
    };
    // Keywords match in any letter case and unknown ones are skipped. Blanks around an unquoted
    // value are dropped and only the first "=" splits, so " PASSWORD = x=y ;" gives "x=y". Inside
    // quotes a doubled quote stands for one: 'a;''b' gives a;'b. A missing password reads as
    // empty, but a missing or empty data source is refused.
    const Case cases[] = {
        {"Data Source=/a/qo.cvd;Password=plumbata", std::pair{"/a/qo.cvd", "plumbata"}},
        {"  data source = /a/qo.cvd ; PASSWORD = x=y ;", std::pair{"/a/qo.cvd", "x=y"}},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/qo.cvd;Persist Security Info=False",
         std::pair{"/a/qo.cvd", ""}},
        {"Password='a;''b';Data Source=\"/a b/qo.cvd\"", std::pair{"/a b/qo.cvd", "a;'b"}},
        {"Data Source=/a/qo.cvd;Password=\"unterminated", std::nullopt},
        {"Data Source=/a/qo.cvd;Password=\"x\"y", std::nullopt},
        {"Password=x", std::nullopt},
        {"Data Source=", std::nullopt},
        {"just text", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = parseConnectionString(QString::fromUtf8(c.text));
        // This must stop the test on a mismatch, because the lines below read the expected pair
        // whenever the parser returned a value.
        ASSERT_EQ(info.has_value(), c.expected.has_value()) << c.text;
        if (info) {
            EXPECT_EQ(info->dataSource, QString::fromUtf8(c.expected->first)) << c.text;
            EXPECT_EQ(info->password, QString::fromUtf8(c.expected->second)) << c.text;
        }
    }
}

TEST(ConnectionString, BuiltFromTheSystemFolderAndTheDecipheredPassword) {
    // BuildConnectionString receives no key, so the password is enciphered under the fixed one.
    const QString enciphered = CifraTesto(QStringLiteral("plumbata"));
    ASSERT_FALSE(enciphered.isEmpty());
    const auto info = parseConnectionString(
        BuildConnectionString(QStringLiteral("/home/u/QOTARN/SYSTEM/"), QStringLiteral("qo.cvd"), enciphered));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataSource, QDir::toNativeSeparators(QStringLiteral("/home/u/QOTARN/SYSTEM/qo.cvd")));
    EXPECT_EQ(info->password, QStringLiteral("plumbata"));

    // The folder has no final separator here, unlike the one above; both must give exactly one
    // between folder and file.
    EXPECT_EQ(databaseFilePath(QStringLiteral("/home/u/SYSTEM"), QStringLiteral("staff.cvd")),
              QDir::toNativeSeparators(QStringLiteral("/home/u/SYSTEM/staff.cvd")));
    // Backslashes in the file name count as separators, and a leading one doesn't make the path
    // absolute: the file stays below the folder.
    EXPECT_EQ(databaseFilePath(QStringLiteral("/home/u/SYSTEM"), QStringLiteral("\\dati\\qo.cvd")),
              QDir::toNativeSeparators(QStringLiteral("/home/u/SYSTEM/dati/qo.cvd")));
}

TEST(ConnectionString, AFileNameInAnotherCaseReachesTheFileOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("SYSTEM")));
    QFile file(dir.filePath(QStringLiteral("SYSTEM/qo.cvd")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Both parts are given in another case, "system" and "QO.CVD", and the result must use the
    // names on disk, "SYSTEM" and "qo.cvd".
    EXPECT_EQ(databaseFilePath(dir.filePath(QStringLiteral("system")), QStringLiteral("QO.CVD")),
              QDir::toNativeSeparators(dir.filePath(QStringLiteral("SYSTEM/qo.cvd"))));
    // Each part is matched separately: the folder is still corrected to "SYSTEM" although no
    // staff.cvd exists in it.
    EXPECT_EQ(databaseFilePath(dir.filePath(QStringLiteral("system")), QStringLiteral("staff.cvd")),
              QDir::toNativeSeparators(dir.filePath(QStringLiteral("SYSTEM/staff.cvd"))))
        << "a missing file keeps its name as written";
}

} // namespace
