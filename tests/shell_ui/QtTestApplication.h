// The QApplication every widget test runs in (offscreen), and small helpers shared by the shell's tests.
#pragma once

#include "shell/DesktopService.h"

#include <QString>
#include <QStringList>
#include <memory>

// The source tree (factory skins are read from it).
[[nodiscard]] QString sourcePath(const QString& relative);

// A desktop service that records what it is asked to do, installed for the life of the object.
class ScopedRecordingDesktop {
public:
    ScopedRecordingDesktop();
    ~ScopedRecordingDesktop();
    ScopedRecordingDesktop(const ScopedRecordingDesktop&) = delete;
    ScopedRecordingDesktop& operator=(const ScopedRecordingDesktop&) = delete;

    int beeps = 0;
    QStringList openedDocuments;

private:
    std::unique_ptr<DesktopService> m_previous;
};
