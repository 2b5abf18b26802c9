// The chart files of registered tracings: the folder "grafiqo" under the system folder, where registering a tracing
// writes its radial chart "<ordinal>-<number>.GGB" and its group chart "<ordinal>-<number>.GGV" (follow-up 2 of
// patient 154: "2-154.GGB", "2-154.GGV"). A file is named by the tracing's current ordinal, so when the follow-ups
// of a case are renumbered the files move with their tracings, and a deleted tracing or case takes its files along.
#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>

[[nodiscard]] QString chartFolder(const QString& systemFolder);
[[nodiscard]] QString radialChartFileName(qint64 patientNumber, int ordinal);
[[nodiscard]] QString groupChartFileName(qint64 patientNumber, int ordinal);

// Moves the chart files of one case from their former ordinals to their new ones and removes those of a deleted
// tracing, all or nothing: every file is first set aside under a name of its own, then put in its new place, so that
// two tracings trading places never overwrite each other; a deleted tracing's files stay set aside until finish().
// A file that does not exist (a tracing never registered) is left out. After a failure every file is back where it
// was; undo() puts them back after a later step failed (the database's commit).
class ChartFileRenumbering {
public:
    struct Move {
        int from = 0;
        int to = 0;
    };

    ChartFileRenumbering(QString folder, qint64 patientNumber);
    ~ChartFileRenumbering() = default;
    ChartFileRenumbering(const ChartFileRenumbering&) = delete;
    ChartFileRenumbering& operator=(const ChartFileRenumbering&) = delete;

    [[nodiscard]] Status apply(const QList<Move>& moves, int deletedOrdinal = 0);
    void undo();
    // After the commit: the deleted tracing's files go for good.
    void finish();

private:
    QString m_folder;
    qint64 m_patientNumber;
    QList<QPair<QString, QString>> m_done; // from, to: the files moved so far, in order
    QStringList m_deleted;                 // set-aside files of the deleted tracing
};

// Removes the chart files of one tracing; of every tracing of a case (ordinal 0). Files that are not there are no
// failure; a file that is there and cannot be removed is.
Status deleteChartFiles(const QString& folder, qint64 patientNumber, int ordinal);
