// The rollback journal beside a database file.
#include "db/Journal.h"

#include "db/Database.h"
#include "db/WriterLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The first eight bytes of a journal the engine plays back; a finished transaction zeroes them.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

} // namespace

QString journalFile(const QString& databaseFile) {
    return databaseFile + QStringLiteral("-journal");
}

JournalState journalState(const QString& databaseFile) {
    QFile journal(journalFile(databaseFile));
    if (!journal.exists()) {
        return JournalState::None;
    }
    if (!journal.open(QIODevice::ReadOnly)) {
        return JournalState::Live; // cannot be told: taken for the worse
    }
    const QByteArray header = journal.read(sizeof kJournalMagic);
    const bool live = header.size() == static_cast<qsizetype>(sizeof kJournalMagic) &&
                      std::equal(header.cbegin(), header.cend(), std::begin(kJournalMagic),
                                 [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    return live ? JournalState::Live : JournalState::Dead;
}

bool removeDeadJournal(const QString& databaseFile) {
    if (journalState(databaseFile) != JournalState::Dead) {
        return false;
    }
    WriterLock writer(databaseFile);
    if (!writer.lock(0)) {
        return false; // a writer at work: its journal is its own business
    }
    return journalState(databaseFile) == JournalState::Dead && QFile::remove(journalFile(databaseFile));
}

Status settleJournal(const QString& databaseFile, const QString& password) {
    switch (journalState(databaseFile)) {
    case JournalState::None:
        return Status::success();
    case JournalState::Dead:
        if (!QFile::remove(journalFile(databaseFile))) {
            return Status::failure(QStringLiteral("the journal %1 cannot be removed")
                                       .arg(QDir::toNativeSeparators(journalFile(databaseFile))));
        }
        return Status::success();
    case JournalState::Live:
        break;
    }
    {
        // Opening reads the file once, which plays the journal back when no writer holds the file.
        Database db;
        if (!db.open(databaseFile, password)) {
            return Status::failure(QStringLiteral("the registry has an unfinished journal %1 that cannot be played "
                                                  "back: %2")
                                       .arg(QDir::toNativeSeparators(journalFile(databaseFile)), db.lastError()));
        }
    }
    if (journalState(databaseFile) == JournalState::Live) {
        return Status::failure(
            QStringLiteral("%1 is being written (its journal %2 is live); try again when the "
                           "writer has finished")
                .arg(QDir::toNativeSeparators(databaseFile), QDir::toNativeSeparators(journalFile(databaseFile))));
    }
    if (journalState(databaseFile) == JournalState::Dead) {
        static_cast<void>(QFile::remove(journalFile(databaseFile)));
    }
    return Status::success();
}
