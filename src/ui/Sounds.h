// Sounds: wave files and MIDI sequences played with Qt Multimedia, system sounds, and a beep instead of any sound
// where the computer has no sound output.
#pragma once

#include <QString>

class QWidget;

// How PlaySoundFile treats a name, judged on its file name part.
enum class SoundKind {
    Wave,     // the first ".WAV" (any case) ends the name
    Sequence, // the first dot is the fourth character from the end (".MID" and other three-letter extensions)
    System,   // anything else: a system sound of that name
};
[[nodiscard]] SoundKind classifySoundName(const QString& path);

// True when at least one audio output device exists.
[[nodiscard]] bool soundOutputAvailable();

// Plays a sound file (see SoundKind). Without sound output: beeps. A wave never interrupts a wave that is
// already playing. For a sequence the result tells whether it could be opened; otherwise whether it started.
bool PlaySoundFile(const QString& file, bool asynchronous = true, bool loop = false);

// The file an event code plays: 0 the program's own event sound, 1..8 the named sounds of the multimedia folder,
// anything else "fill.wav".
[[nodiscard]] QString eventSoundFile(int code);
void PlayEventSound(int code);

inline constexpr int kStopWave = 1;
inline constexpr int kStopSequence = 2;
// Stops the wave sound (bit 1) and closes the sequence (bit 2); both by default.
void StopSounds(int which = kStopWave | kStopSequence);

// With a name: plays that file of the multimedia folder if it exists. Without: plays one of the folder's "*.MID"
// files at random, after stopping every sound. True when something started.
bool PlayMusic(QWidget* owner, const QString& name = {});
