// The program's own file chooser, its controls named.
#include "ui/FileChooser.h"

#include "ui/ControlNames.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>

// Builds a file dialog drawn by Qt itself, gives its parts names and descriptions, and runs it for
// a single path. The running function gets the dialog from the builder, which sets its mode before
// walking the child widgets, and holds it in a unique_ptr until the path has been copied out.
std::unique_ptr<QFileDialog> namedFileChooser(QWidget& owner, const QString& title, ChooserMode mode,
                                              const QString& filter) {
    auto chooser = std::make_unique<QFileDialog>(&owner, title);
    // The loop below names child widgets, which are what the user sees only when Qt draws the
    // dialog.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    if (mode == ChooserMode::Folder) {
        chooser->setFileMode(QFileDialog::Directory);
        chooser->setOption(QFileDialog::ShowDirsOnly);
    } else {
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setNameFilter(filter);
    }
    nameControl(chooser.get(), QStringLiteral("dlgScelta"), title);
    for (QWidget* part : chooser->findChildren<QWidget*>()) {
        if (!part->accessibleDescription().isEmpty()) {
            continue;
        }
        if (!part->objectName().isEmpty()) {
            part->setAccessibleDescription(part->objectName());
            continue;
        }
        auto* button = qobject_cast<QAbstractButton*>(part);
        // Only a button directly inside a button box has a role to be named by; other unnamed
        // widgets are passed over.
        auto* box = button != nullptr ? qobject_cast<QDialogButtonBox*>(button->parentWidget()) : nullptr;
        if (box == nullptr) {
            continue;
        }
        const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
        if (role == QDialogButtonBox::AcceptRole) {
            nameControl(button, QStringLiteral("cmdScegli"));
        } else if (role == QDialogButtonBox::RejectRole) {
            nameControl(button, QStringLiteral("cmdAnnulla"));
        }
    }
    return chooser;
}

QString chooseWithNamedChooser(QWidget& owner, const QString& title, ChooserMode mode, const QString& filter) {
    const std::unique_ptr<QFileDialog> chooser = namedFileChooser(owner, title, mode, filter);
    // An accepted dialog without a selection counts as cancelled, so first() is not reached on an
    // empty list.
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty()) {
        return {};
    }
    return chooser->selectedFiles().first();
}
