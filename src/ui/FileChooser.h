// The program's own file chooser (never the desktop's), its controls named as the panels' are (ControlNames.h), so
// that assistive technology and outside drivers find the folder box, the name box and the buttons by name.
#pragma once

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

enum class ChooserMode { Folder, ExistingFile };

// The chooser, ready to run: named "dlgScelta", its parts by the names the toolkit gives them ("lookInCombo",
// "fileNameEdit", "listView", ...), its accept and cancel buttons "cmdScegli" and "cmdAnnulla".
[[nodiscard]] std::unique_ptr<QFileDialog> namedFileChooser(QWidget& owner, const QString& title, ChooserMode mode,
                                                            const QString& filter = {});
// Runs it: the folder or file chosen, empty when the user cancelled.
[[nodiscard]] QString chooseWithNamedChooser(QWidget& owner, const QString& title, ChooserMode mode,
                                             const QString& filter = {});
