// The one home of the Tracciati table.
#include "registry/tables/TracingTable.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/CaseChart.h"
#include "registry/tables/ChartFiles.h"
#include "registry/tables/PainQuestionnaireTable.h"

#include <QDir>
#include <QHash>

namespace {

const QString kTracings = QStringLiteral("Tracciati");
const QString kImages = QStringLiteral("ImmaginiAllegate");

// Reads the IDs and the texts of a query (two columns) into a list.
Result<QList<std::pair<qint64, QString>>> readPairs(Statement& query, Database& db) {
    QList<std::pair<qint64, QString>> pairs;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            pairs.append({query.columnInt64(0).value_or(0), query.columnText(1).value_or(QString())});
            continue;
        case Statement::Step::Done:
            return pairs;
        case Statement::Step::Error:
            return failedStatement<QList<std::pair<qint64, QString>>>(query, db);
        }
    }
}

} // namespace

Result<qint64> insertFirstTracing(Database& db, qint64 patientNumber, const CaseChart& chart,
                                  const QString& campoGUID) {
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<qint64>::failure(db.lastError());
    }
    static const QStringList columns{QStringLiteral("NumeroPaziente"),   QStringLiteral("CasoControllo"),
                                     QStringLiteral("CodicePaziente"),   QStringLiteral("EtàPaziente"),
                                     QStringLiteral("OrdinaleFollowup"), QStringLiteral("CampoGUID")};
    const Result<qint64> id = insertAudited(
        db, kTracings,
        QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, CasoControllo, CodicePaziente, "
                       "EtàPaziente, OrdinaleFollowup, CampoGUID) VALUES (?1, ?2, ?3, ?4, 1, ?5)"),
        {patientNumber, chart.casoControllo, chart.codicePaziente, chart.etaPaziente, campoGUID}, columns);
    if (!id) {
        return id;
    }
    if (!transaction.commit()) {
        return Result<qint64>::failure(db.lastError());
    }
    return id;
}

Result<std::optional<FollowUpPlan>> planFollowUp(Database& db, qint64 patientNumber) {
    using Planned = Result<std::optional<FollowUpPlan>>;
    Statement query = db.prepare(QStringLiteral("SELECT OrdinaleFollowup, CodicePaziente FROM Tracciati WHERE "
                                                "NumeroPaziente = ?1 ORDER BY OrdinaleFollowup DESC, ID DESC LIMIT 1"));
    if (!query.isValid() || !query.bindInt(1, patientNumber)) {
        return failedStatement<std::optional<FollowUpPlan>>(query, db);
    }
    switch (query.step()) {
    case Statement::Step::Error:
        return failedStatement<std::optional<FollowUpPlan>>(query, db);
    case Statement::Step::Done:
        return Planned(std::optional<FollowUpPlan>());
    case Statement::Step::Row:
        break;
    }
    return Planned(FollowUpPlan{query.columnInt(0).value_or(0) + 1, query.columnText(1).value_or(QString())});
}

int ageOfSpeakingCode(const QString& code) {
    return code.right(2).toInt();
}

Result<NewFollowUp> createFollowUp(Database& db, qint64 patientNumber, const FollowUpPlan& given) {
    return retryingWrite(db, [&]() -> Result<NewFollowUp> {
        JoiningTransaction transaction(db);
        if (!transaction.isActive()) {
            return Result<NewFollowUp>::failure(db.lastError());
        }
        FollowUpPlan plan = given;
        if (db.engine() == Database::Engine::Server) {
            // Another workstation may have added a follow-up of the case since the plan was made: under the case's
            // lock the ordinal is taken past the last one stored, so two at the same moment get consecutive ordinals.
            if (Status locked = db.lockKey(patientNumber); !locked) {
                return Result<NewFollowUp>::failure(locked.error());
            }
            const Result<std::optional<FollowUpPlan>> fresh = planFollowUp(db, patientNumber);
            if (!fresh) {
                return Result<NewFollowUp>::failure(fresh.error());
            }
            if (*fresh && (*fresh)->ordinal > plan.ordinal) {
                plan.ordinal = (*fresh)->ordinal;
            }
        }
        const QString guid = NuovoCodiceGUID();
        if (guid.isEmpty()) {
            return Result<NewFollowUp>::failure(QStringLiteral("no new row identifier could be made"));
        }
        static const QStringList columns{QStringLiteral("NumeroPaziente"),          QStringLiteral("OrdinaleFollowup"),
                                         QStringLiteral("CodicePaziente"),          QStringLiteral("EtàPaziente"),
                                         QStringLiteral("DataUltimoAggiornamento"), QStringLiteral("CampoGUID")};
        const Result<qint64> id = insertAudited(
            db, kTracings,
            QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, \"EtàPaziente\", "
                           "DataUltimoAggiornamento, CampoGUID) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
            {patientNumber, plan.ordinal, plan.codicePaziente, ageOfSpeakingCode(plan.codicePaziente), now(), guid},
            columns);
        if (!id) {
            return Result<NewFollowUp>::failure(id.error());
        }
        const NewFollowUp created{*id, plan.ordinal};
        if (!transaction.commit()) {
            return Result<NewFollowUp>::failure(db.lastError());
        }
        return created;
    });
}

namespace {

// The renumbering inside a transaction the caller holds; the chart files to move with it are added to moves.
Status renumberInTransaction(Database& db, qint64 patientNumber, const QString& charts,
                             QList<ChartFileRenumbering::Move>& moves) {
    // On a server, another workstation adding or renumbering follow-ups of the case waits until this commits.
    if (Status locked = db.lockKey(patientNumber); !locked) {
        return locked;
    }
    Statement tracings = db.prepare(QStringLiteral("SELECT ID, OrdinaleFollowup FROM Tracciati WHERE NumeroPaziente = "
                                                   "?1 ORDER BY DataTracciato, ID"));
    if (!tracings.isValid() || !tracings.bindInt(1, patientNumber)) {
        return failedStatement<bool>(tracings, db).status();
    }
    const auto rows = readPairs(tracings, db);
    if (!rows) {
        return rows.status();
    }
    QHash<int, int> newOrdinals; // former ordinal -> new one
    int ordinal = 0;
    AuditRecorder tracingAudit(db, kTracings);
    const QStringList renumbered{QStringLiteral("OrdinaleFollowup"), QStringLiteral("fileGrafoBase"),
                                 QStringLiteral("fileGrafoVenn")};
    for (const auto& [id, former] : *rows) {
        ++ordinal;
        bool isNumber = false;
        const int formerOrdinal = former.toInt(&isNumber);
        if (isNumber && !newOrdinals.contains(formerOrdinal)) {
            newOrdinals.insert(formerOrdinal, ordinal);
            moves.append({formerOrdinal, ordinal});
        }
        if (!isNumber || formerOrdinal != ordinal) {
            // The stored chart paths follow the files, which are named by the ordinal.
            const QString radial = QDir(charts).filePath(radialChartFileName(patientNumber, ordinal));
            const QString group = QDir(charts).filePath(groupChartFileName(patientNumber, ordinal));
            const Result<std::optional<RowImage>> before = tracingAudit.row(id, renumbered);
            if (!before) {
                return before.status();
            }
            if (Status done = EseguiComandoSQL(
                    db,
                    QStringLiteral("UPDATE Tracciati SET OrdinaleFollowup = ?1, "
                                   "fileGrafoBase = CASE WHEN fileGrafoBase IS NULL THEN NULL ELSE ?2 END, "
                                   "fileGrafoVenn = CASE WHEN fileGrafoVenn IS NULL THEN NULL ELSE ?3 END "
                                   "WHERE ID = ?4"),
                    {ordinal, QDir::toNativeSeparators(radial), QDir::toNativeSeparators(group), id});
                !done) {
                return done;
            }
            if (before->has_value()) {
                if (Status audited = tracingAudit.updated(**before); !audited) {
                    return audited;
                }
            }
        }
    }
    // The images are moved one by one by their own ID, so that two tracings trading places never mix them.
    Statement images =
        db.prepare(QStringLiteral("SELECT ID, OrdinaleTracciato FROM ImmaginiAllegate WHERE NumeroPaziente = ?1"));
    if (!images.isValid() || !images.bindInt(1, patientNumber)) {
        return failedStatement<bool>(images, db).status();
    }
    const auto attached = readPairs(images, db);
    if (!attached) {
        return attached.status();
    }
    AuditRecorder imageAudit(db, kImages);
    for (const auto& [id, former] : *attached) {
        bool isNumber = false;
        const int formerOrdinal = former.toInt(&isNumber);
        const int moved = isNumber ? newOrdinals.value(formerOrdinal, formerOrdinal) : 0;
        if (isNumber && moved != formerOrdinal) {
            const Result<std::optional<RowImage>> before = imageAudit.row(id, {QStringLiteral("OrdinaleTracciato")});
            if (!before) {
                return before.status();
            }
            if (Status done = EseguiComandoSQL(
                    db, QStringLiteral("UPDATE ImmaginiAllegate SET OrdinaleTracciato = ?1 WHERE ID = ?2"),
                    {moved, id});
                !done) {
                return done;
            }
            if (before->has_value()) {
                if (Status audited = imageAudit.updated(**before); !audited) {
                    return audited;
                }
            }
        }
    }
    return Status::success();
}

// Moves the chart files, then commits: after a failure of either, files and rows are as they were.
Status commitWithChartMoves(Transaction& transaction, Database& db, const QString& charts, qint64 patientNumber,
                            const QList<ChartFileRenumbering::Move>& moves, int deletedOrdinal = 0) {
    ChartFileRenumbering files(charts, patientNumber);
    if (Status moved = files.apply(moves, deletedOrdinal); !moved) {
        return moved; // the transaction rolls back
    }
    if (!transaction.commit()) {
        files.undo();
        return Status::failure(db.lastError());
    }
    files.finish();
    return Status::success();
}

} // namespace

Status renumberFollowUps(Database& db, const QString& charts, qint64 patientNumber) {
    return retryingWrite(db, [&]() -> Status {
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Status::failure(db.lastError());
        }
        QList<ChartFileRenumbering::Move> moves;
        if (Status done = renumberInTransaction(db, patientNumber, charts, moves); !done) {
            return done;
        }
        return commitWithChartMoves(transaction, db, charts, patientNumber, moves);
    });
}

namespace {

struct TracingToDelete {
    qint64 patientNumber = 0;
    QVariant ordinal;
    qint64 tracingsOfCase = 0;
    bool dated = false;
};

// The tracing with this ID, read inside the deleting transaction; nullopt when it is not there.
Result<std::optional<TracingToDelete>> readTracingToDelete(Database& db, qint64 tracingId) {
    Statement query = db.prepare(QStringLiteral(
        "SELECT NumeroPaziente, OrdinaleFollowup, (SELECT count(*) FROM Tracciati t WHERE t.NumeroPaziente = "
        "Tracciati.NumeroPaziente), DataTracciato IS NOT NULL FROM Tracciati WHERE ID = ?1"));
    if (!query.isValid() || !query.bindInt(1, tracingId)) {
        return failedStatement<std::optional<TracingToDelete>>(query, db);
    }
    switch (query.step()) {
    case Statement::Step::Error:
        return failedStatement<std::optional<TracingToDelete>>(query, db);
    case Statement::Step::Done:
        return std::optional<TracingToDelete>();
    case Statement::Step::Row:
        break;
    }
    return std::optional<TracingToDelete>(TracingToDelete{query.columnInt64(0).value_or(0), query.value(1),
                                                          query.columnInt64(2).value_or(0),
                                                          query.columnInt(3).value_or(0) != 0});
}

// The same under the lock of the tracing's case: on a server, what was read before the lock (the ordinal, the count
// of the case's tracings) may have been changed meanwhile by another workstation.
Result<std::optional<TracingToDelete>> readTracingToDeleteUnderLock(Database& db, qint64 tracingId) {
    return readUnderKeyLock(
        db, [&] { return readTracingToDelete(db, tracingId); },
        [](const TracingToDelete& tracing) { return tracing.patientNumber; });
}

// Deletes the tracing and its images, renumbers the case and commits with the chart files moved; the deleted
// tracing's own files go once the rest is done, its pictures' files (set aside in `pictures`) too.
Status deleteTracingInTransaction(Transaction& transaction, Database& db, const RegistryFiles& files, qint64 tracingId,
                                  const TracingToDelete& tracing, PictureRemoval& pictures) {
    // The images of the tracing go with it: left behind, the renumbering would hand them to another tracing.
    const Result<QStringList> images =
        deletePictureRows(db, files.pictures, QStringLiteral("NumeroPaziente = ?1 AND OrdinaleTracciato = ?2"),
                          {tracing.patientNumber, tracing.ordinal});
    if (!images) {
        return images.status();
    }
    const Result<QList<RowImage>> deleted = auditRowsBefore(db, kTracings, QStringLiteral("ID = ?1"), {tracingId});
    if (!deleted) {
        return deleted.status();
    }
    // The tracing's pain questionnaire goes with it (a registry not upgraded yet has none).
    if (db.tableName(QString::fromLatin1(kPainQuestionnaireTable))) {
        if (Status done = EseguiComandoSQL(db, QStringLiteral("DELETE FROM QuestionariDolore WHERE IDTracciato = ?1"),
                                           {tracingId});
            !done) {
            return done;
        }
    }
    if (Status done = EseguiComandoSQL(db, QStringLiteral("DELETE FROM Tracciati WHERE ID = ?1"), {tracingId}); !done) {
        return done;
    }
    if (Status audited = auditRowsAfter(db, kTracings, *deleted); !audited) {
        return audited;
    }
    QList<ChartFileRenumbering::Move> moves;
    if (Status done = renumberInTransaction(db, tracing.patientNumber, files.charts, moves); !done) {
        return done;
    }
    // Its own files leave with it (set aside first, so that a tracing moving into its ordinal finds the place free).
    bool isNumber = false;
    const int ordinal = tracing.ordinal.toInt(&isNumber);
    if (Status aside = pictures.setAside(*images); !aside) {
        return aside;
    }
    if (Status committed =
            commitWithChartMoves(transaction, db, files.charts, tracing.patientNumber, moves, isNumber ? ordinal : 0);
        !committed) {
        pictures.undo();
        return committed;
    }
    pictures.finish();
    return Status::success();
}

// Deletes the tracing in a transaction of its own (tried again on a server's conflicts) unless `kept`, given the
// tracing as read under its case's lock (nothing when it is gone), says why it stays; `deleted` when it went. Its
// pictures' files go with it, under the picture folder's lock.
template <typename Outcome, typename Kept>
Result<Outcome> deleteTracingUnlessKept(Database& db, const RegistryFiles& files, qint64 tracingId, Kept kept,
                                        Outcome deleted) {
    PictureFolderLock lock(files.pictures);
    if (Status held = lock.lock(kPictureLockTimeoutMs); !held) {
        return Result<Outcome>::failure(held.error());
    }
    return retryingWrite(db, [&]() -> Result<Outcome> {
        PictureRemoval pictures;
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Result<Outcome>::failure(db.lastError());
        }
        const Result<std::optional<TracingToDelete>> tracing = readTracingToDeleteUnderLock(db, tracingId);
        if (!tracing) {
            return Result<Outcome>::failure(tracing.error());
        }
        if (const std::optional<Outcome> stays = kept(*tracing)) {
            return *stays;
        }
        if (Status done = deleteTracingInTransaction(transaction, db, files, tracingId, **tracing, pictures); !done) {
            return Result<Outcome>::failure(done.error());
        }
        return deleted;
    });
}

} // namespace

Result<TracingDeletion> deleteTracing(Database& db, const RegistryFiles& files, qint64 tracingId) {
    return deleteTracingUnlessKept(
        db, files, tracingId,
        [](const std::optional<TracingToDelete>& tracing) -> std::optional<TracingDeletion> {
            if (!tracing) {
                return TracingDeletion::NotFound;
            }
            if (tracing->tracingsOfCase <= 1) {
                return TracingDeletion::LastTracing;
            }
            return std::nullopt;
        },
        TracingDeletion::Deleted);
}

Result<bool> discardUnregisteredFollowUp(Database& db, const RegistryFiles& files, qint64 tracingId) {
    return deleteTracingUnlessKept(
        db, files, tracingId,
        [](const std::optional<TracingToDelete>& tracing) -> std::optional<bool> {
            // Registered meanwhile (it has its date), or gone, or the only one of its case: it stays.
            if (!tracing || tracing->dated || tracing->tracingsOfCase <= 1) {
                return false;
            }
            return std::nullopt;
        },
        true);
}

Result<QStringList> deleteCaseTracings(Database& db, const QString& pictureFolder, qint64 patientNumber) {
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<QStringList>::failure(db.lastError());
    }
    const Result<QList<RowImage>> deleted =
        auditRowsBefore(db, kTracings, QStringLiteral("NumeroPaziente = ?1"), {patientNumber});
    if (!deleted) {
        return deleted.status();
    }
    if (db.tableName(QString::fromLatin1(kPainQuestionnaireTable))) {
        if (Status done = EseguiComandoSQL(db,
                                           QStringLiteral("DELETE FROM QuestionariDolore WHERE IDTracciato IN "
                                                          "(SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1)"),
                                           {patientNumber});
            !done) {
            return done;
        }
    }
    if (Status done =
            EseguiComandoSQL(db, QStringLiteral("DELETE FROM Tracciati WHERE NumeroPaziente = ?1"), {patientNumber});
        !done) {
        return done;
    }
    if (Status audited = auditRowsAfter(db, kTracings, *deleted); !audited) {
        return audited;
    }
    const Result<QStringList> pictures =
        deletePictureRows(db, pictureFolder, QStringLiteral("NumeroPaziente = ?1"), {patientNumber});
    if (!pictures) {
        return pictures.status();
    }
    if (!transaction.commit()) {
        return Result<QStringList>::failure(db.lastError());
    }
    return *pictures;
}

// ---- columns given by callers

TracingRowWriter::TracingRowWriter(Database& db) : m_rows(db, kTracings) {}

Result<qint64> TracingRowWriter::insert(const ColumnValues& row) {
    return m_rows.insert(row);
}

Status TracingRowWriter::update(qint64 tracingId, const ColumnValues& columns) {
    const Result<bool> updated = m_rows.update(tracingId, columns);
    if (!updated) {
        return updated.status();
    }
    return *updated ? Status::success()
                    : Status::failure(QStringLiteral("the tracing row %1 is no longer in the registry").arg(tracingId));
}

Status updateTracingColumns(Database& db, qint64 tracingId, const ColumnValues& columns) {
    return TracingRowWriter(db).update(tracingId, columns);
}

Result<qint64> insertTracing(Database& db, const ColumnValues& row) {
    return TracingRowWriter(db).insert(row);
}
