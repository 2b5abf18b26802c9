// The run's values that panels, skins and sounds read: filled once by start-up, read everywhere after.
#pragma once

#include <QString>

struct UiSettings {
    QString programFolder;    // the program folder, with its trailing separator
    QString skinsFolder;      // resolved dirSkins
    QString multimediaFolder; // resolved dirMultimediale, with its trailing separator
    QString skinInUse;        // SkinInUso when set, else DefaultSkin
    bool confirmExit = true;  // ConfermaUscitaProgramma
    bool animations = true;   // AnimazioniProgramma
    bool sounds = true;       // SuonoAudio
};

// The process-wide values; tests set them directly.
UiSettings& uiSettings();
