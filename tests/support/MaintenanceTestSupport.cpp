// The maintenance tests' fixture.
#include "support/MaintenanceTestSupport.h"

#include "db/Database.h"
#include "maintenance/ReserveCopy.h"
#include "maintenance/SyntheticRegistry.h"
#include "registry/store/RegistrySchema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

// Builds registry files of synthetic cases and checks what maintenance operations leave of them.
// The fixture gives each test a five-case registry in its temporary folder; the free functions
// then add cases, copy the file, count its rows or compare it with counts taken earlier. They are
// handed a path and a password, not an open connection.
void MaintenanceFolder::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    makeRegistry(registry(), kRegistryPassword, 5);
}

// A failed assertion returns from this function only: no cases are added to a file that was not
// created, but the caller carries on.
void makeRegistry(const QString& file, const QString& password, int cases) {
    const Status made = createRegistryDatabase(file, password);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    addCases(file, password, cases);
}

void addCases(const QString& file, const QString& password, int cases) {
    Database db;
    ASSERT_TRUE(db.open(file, password)) << db.lastError().toStdString();
    const Status added = insertSyntheticCases(db, {cases, 2, 64});
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
}

TableCounts rowsOf(const QString& file, const QString& password) {
    Database db;
    if (!db.open(file, password)) {
        // ASSERT macros need a void function, so a failed opening is recorded here and empty
        // counts are returned.
        ADD_FAILURE() << db.lastError().toStdString();
        return {};
    }
    const Result<TableCounts> counts = countTableRows(db);
    EXPECT_TRUE(counts.ok()) << counts.error().toStdString();
    return counts ? *counts : TableCounts();
}

void expectSound(const QString& file, const QString& password, const TableCounts& rows) {
    const Status sound = verifyDatabaseFile(file, password, rows);
    EXPECT_TRUE(sound.ok()) << file.toStdString() << ": " << sound.error().toStdString();
}

QStringList MaintenanceFolder::files() const {
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Opening for writing leaves the file empty; setFileTime needs it still open, and the time counts
// back from the system clock.
void writeAbandonedLock(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
}

Result<TableCounts> copyRegistry(const QString& source, const QString& password, const QString& destination) {
    ReserveCopyRequest request;
    request.source = source;
    request.password = password;
    request.destination = destination;
    return makeReserveCopy(request);
}
