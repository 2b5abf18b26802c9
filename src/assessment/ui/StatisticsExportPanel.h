// The registry browser's statistics export: asks whether the data must leave the program de-identified and where
// the CSV file goes, writes it (see assessment/StatisticsExport.h) and tells the outcome.
//
//     connect(cmdEsportaStatistiche, &QPushButton::clicked, this, [this] { exportStatistics(m_context, *this); });
#pragma once

#include <QString>
#include <functional>

class AppContext;
class QWidget;

// Asks, writes, tells. True when the file was written.
bool exportStatistics(AppContext& context, QWidget& owner);

// The choice of the file: given the owner and a suggested path, the path chosen, empty when the user cancelled.
// The default is the platform's save dialog; tests install their own.
using ExportFileChooser = std::function<QString(QWidget& owner, const QString& suggested)>;
// Installs the chooser and returns the one it replaces; an empty chooser restores the dialog.
ExportFileChooser setExportFileChooser(ExportFileChooser chooser);
