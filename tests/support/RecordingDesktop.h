// A desktop service that records what it is asked to do instead of touching the desktop.
#pragma once

#include "core/DesktopService.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Installed for the life of the object; the previous service comes back after.
class ScopedRecordingDesktop {
public:
    ScopedRecordingDesktop();
    ~ScopedRecordingDesktop();
    ScopedRecordingDesktop(const ScopedRecordingDesktop&) = delete;
    ScopedRecordingDesktop& operator=(const ScopedRecordingDesktop&) = delete;

    struct StartedProgram {
        QString program;
        QStringList arguments;
        QByteArray input; // what its standard input received (startProgramWithInput)
    };

    int beeps = 0;
    QStringList openedDocuments;
    QList<StartedProgram> startedPrograms;
    // The answer the next program starts get (false: the program is missing or does not start).
    bool programsStart = true;
    // Programs are really started (detached, as the program does) as well as recorded; journeys that need the
    // program's companions (the compacting tool) set it.
    bool runPrograms = false;
    QStringList clipboardTexts;
    struct ClipboardPicture {
        QImage image;
        QByteArray svg;
    };
    QList<ClipboardPicture> clipboardPictures;

private:
    std::unique_ptr<DesktopService> m_previous;
};
