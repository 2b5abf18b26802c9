// The chart files of registered tracings and their moves with the follow-up ordinals.
#include "registry/tables/ChartFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString chartFileName(qint64 patientNumber, int ordinal, QStringView extension) {
    return QString::number(ordinal) + u'-' + QString::number(patientNumber) + extension.toString();
}

constexpr QStringView kExtensions[] = {u".GGB", u".GGV"};

bool renameOver(const QString& from, const QString& to) {
    // A file already at the new name belongs to no tracing any more (a deleted tracing's, or one the renumbering
    // moves away itself, already set aside): the moved file takes its place.
    if (QFileInfo::exists(to) && !QFile::remove(to)) {
        return false;
    }
    return QFile::rename(from, to);
}

} // namespace

QString chartFolder(const QString& systemFolder) {
    return QDir(systemFolder).filePath(QStringLiteral("grafiqo"));
}

QString radialChartFileName(qint64 patientNumber, int ordinal) {
    return chartFileName(patientNumber, ordinal, u".GGB");
}

QString groupChartFileName(qint64 patientNumber, int ordinal) {
    return chartFileName(patientNumber, ordinal, u".GGV");
}

ChartFileRenumbering::ChartFileRenumbering(QString folder, qint64 patientNumber)
    : m_folder(std::move(folder)), m_patientNumber(patientNumber) {}

Status ChartFileRenumbering::apply(const QList<Move>& moves, int deletedOrdinal) {
    const QDir dir(m_folder);
    if (deletedOrdinal > 0) {
        for (const QStringView extension : kExtensions) {
            const QString from = dir.filePath(chartFileName(m_patientNumber, deletedOrdinal, extension));
            if (!QFileInfo::exists(from)) {
                continue;
            }
            const QString aside = from + QStringLiteral(".deleted");
            if (!renameOver(from, aside)) {
                undo();
                return Status::failure(QStringLiteral("the chart file %1 cannot be removed").arg(from));
            }
            m_done.append({from, aside});
            m_deleted << aside;
        }
    }
    struct Pending {
        QString aside;
        QString target;
    };
    QList<Pending> pending;
    for (const Move& move : moves) {
        if (move.from == move.to) {
            continue;
        }
        for (const QStringView extension : kExtensions) {
            const QString from = dir.filePath(chartFileName(m_patientNumber, move.from, extension));
            if (!QFileInfo::exists(from)) {
                continue;
            }
            const QString aside = from + QStringLiteral(".renumbering");
            if (!renameOver(from, aside)) {
                undo();
                return Status::failure(QStringLiteral("the chart file %1 cannot be renamed").arg(from));
            }
            m_done.append({from, aside});
            pending.append({aside, dir.filePath(chartFileName(m_patientNumber, move.to, extension))});
        }
    }
    for (const Pending& file : pending) {
        if (!renameOver(file.aside, file.target)) {
            undo();
            return Status::failure(QStringLiteral("the chart file %1 cannot be renamed").arg(file.target));
        }
        m_done.append({file.aside, file.target});
    }
    return Status::success();
}

void ChartFileRenumbering::finish() {
    for (const QString& file : std::as_const(m_deleted)) {
        static_cast<void>(QFile::remove(file));
    }
    m_deleted.clear();
    m_done.clear();
}

void ChartFileRenumbering::undo() {
    // Backwards, each file to where it came from: the final names first give way to the set-aside ones, which
    // then go back to their former names.
    while (!m_done.isEmpty()) {
        const auto [from, to] = m_done.takeLast();
        static_cast<void>(renameOver(to, from));
    }
    m_deleted.clear();
}

Status deleteChartFiles(const QString& folder, qint64 patientNumber, int ordinal) {
    const QDir dir(folder);
    QStringList names;
    if (ordinal > 0) {
        for (const QStringView extension : kExtensions) {
            names << chartFileName(patientNumber, ordinal, extension);
        }
    } else {
        // Every ordinal of the case; the older numbering by patient number alone too.
        for (const QString& name :
             dir.entryList({QStringLiteral("*-%1.*").arg(patientNumber), QStringLiteral("%1.*").arg(patientNumber)},
                           QDir::Files)) {
            names << name;
        }
    }
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            return Status::failure(QStringLiteral("the chart file %1 cannot be removed").arg(path));
        }
    }
    return Status::success();
}
