// Shared fixture pieces of the registry tests: a temporary folder and registry files made in it.
#pragma once

#include "db/ConnectionString.h"
#include "registry/store/RegistrySchema.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline const QString kTestPassword = QStringLiteral("plumbata");

class RegistryFolder : public ::testing::Test {
protected:
    [[nodiscard]] QString path(const QString& name) const { return m_dir.filePath(name); }

    // A new registry file with the test password; its connection string.
    [[nodiscard]] QString makeRegistry(const QString& name = QStringLiteral("qo.cvd")) {
        const Status status = createRegistryDatabase(path(name), kTestPassword);
        EXPECT_TRUE(status.ok()) << status.error().toStdString();
        return makeConnectionString(path(name), kTestPassword);
    }

    static void writeFile(const QString& filePath, const QByteArray& bytes) {
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    [[nodiscard]] static QByteArray readFile(const QString& filePath) {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};
