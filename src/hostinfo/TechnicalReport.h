// The technical report report.sys: the host's profile as the panel shows it, every drive's analysis, the user and
// computer features, the installed software and the shared-memory log, as plain text with CR LF line ends.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TechnicalReportInput {
    QString time; // of the request, "hh:mm:ss"
    QString date; // "dd/MM/yyyy"
    QString cpu;  // lbCPU
    QString os, major, minor, build, special;
    // Every drive of the list, in order: the drive and its lines' values (tot size, free sp, Vol label, Root,
    // VolSerial, Type drv, Size, FileSyst, SectSize, ClusSize, Used %, Free %, ReturnVal).
    QList<QPair<QString, QStringList>> drives;
    // The texts of the tab "User && PC features", in the report's order: Data, User, Nome PC, IP addr, Dominio,
    // DHCP, MAC Addr, Nome OS, Vers OS, SP v. OS, RAM, CPU, HDD tot, HDD free, Screen.
    QStringList features;
    QStringList applications;
    QStringList sharedMemory;
};

[[nodiscard]] QString buildTechnicalReport(const TechnicalReportInput& input);
