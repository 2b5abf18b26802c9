// Sound playback on Qt Multimedia.
#include "ui/Sounds.h"

#include "core/DesktopService.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "core/Utilities.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace {

// The players live as children of the application object, so they go away with it.
QSoundEffect* wavePlayer() {
    // The QPointer turns null when the application object deletes its child, so a later call never
    // returns a dangling player. Without an application object the result is null, which callers
    // must check.
    static QPointer<QSoundEffect> player;
    if (player == nullptr && QCoreApplication::instance() != nullptr) {
        player = new QSoundEffect(QCoreApplication::instance());
    }
    return player;
}

// Handed out by reference so that playSequence and StopSounds can replace or clear the one shared
// slot.
QPointer<QMediaPlayer>& sequenceSlot() {
    static QPointer<QMediaPlayer> player;
    return player;
}

// Plays a sound to its end: runs window events until done() holds, re-checked at each of the sender's signals
// given, and at most for a minute whatever happens to the device.
template <typename Sender, typename Done, typename... Triggers>
void waitUntil(Sender* sender, Done done, Triggers... triggers) {
    // Checked before connecting: if the sound has already ended, no further signal may come and
    // the loop would run into its time limit.
    if (done()) {
        return;
    }
    QEventLoop loop;
    // Captures locals by reference. The connections use the loop as their context object, so they
    // end with it and the lambda is not called after this function returns.
    const auto check = [&] {
        if (done()) {
            loop.quit();
        }
    };
    (QObject::connect(sender, triggers, &loop, check), ...);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

bool playWave(const QString& file, bool asynchronous, bool loop) {
    QSoundEffect* player = wavePlayer();
    if (player == nullptr || !QFileInfo::exists(file)) {
        return false;
    }
    if (player->isPlaying()) {
        return false; // a sound already playing is never interrupted
    }
    player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    player->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    player->play();
    // A looped wave has no end to wait for, so loop makes the call return at once even when
    // asynchronous is false.
    if (!asynchronous && !loop) {
        waitUntil(
            player, [player] { return !player->isPlaying() && player->status() != QSoundEffect::Loading; },
            &QSoundEffect::playingChanged, &QSoundEffect::statusChanged);
    }
    return true;
}

bool playSequence(const QString& file, bool asynchronous, bool loop) {
    QPointer<QMediaPlayer>& player = sequenceSlot();
    if (player != nullptr) {
        // Comes before the file check, so even a call that then fails ends the previous sequence.
        // The deletion itself waits for the event loop.
        player->deleteLater();
    }
    if (!QFileInfo::exists(file) || QCoreApplication::instance() == nullptr) {
        return false;
    }
    player = new QMediaPlayer(QCoreApplication::instance());
    // The audio output is a child of the player and is deleted with it; setAudioOutput alone does
    // not take ownership.
    player->setAudioOutput(new QAudioOutput(player));
    player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    // Catches only errors already known after setSource. One that appears later ends a synchronous
    // wait, but the result is still true.
    if (player->error() != QMediaPlayer::NoError) {
        player->deleteLater();
        return false;
    }
    // Unlike a wave, a looped sequence that is waited for plays once, since an endless one would
    // hold the wait until its time limit.
    player->setLoops(loop && asynchronous ? QMediaPlayer::Infinite : 1);
    player->play();
    if (!asynchronous) {
        QMediaPlayer* playing = player;
        waitUntil(
            playing,
            [playing] {
                // Invalid media and errors end the wait too; such a file may never reach
                // EndOfMedia and would block for the full minute.
                return playing->mediaStatus() == QMediaPlayer::EndOfMedia ||
                       playing->mediaStatus() == QMediaPlayer::InvalidMedia ||
                       playing->error() != QMediaPlayer::NoError;
            },
            &QMediaPlayer::mediaStatusChanged, &QMediaPlayer::errorOccurred);
        playing->deleteLater();
    }
    return true;
}

} // namespace

SoundKind classifySoundName(const QString& path) {
    // Only the file name counts: a dot in a folder of the path says nothing about the sound.
    const QString name = QFileInfo(path).fileName();
    const qsizetype wave = name.indexOf(QStringLiteral(".WAV"), 0, Qt::CaseInsensitive);
    // Only the first ".WAV" is looked at. "a.wav" has it at 1 = 5 - 4 and is a wave; "a.wav.wav"
    // also has it at 1, but 9 - 4 is 5, so it falls through and ends as System.
    if (wave >= 0 && wave == name.size() - 4) {
        return SoundKind::Wave;
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // "tune.mid" has its first dot at 4 = 8 - 4 and is a sequence. "my.tune.mid" has it at 2, not
    // 7, and "song.flac" at 4, not 5, so both are System.
    if (dot >= 0 && dot == name.size() - 4) {
        return SoundKind::Sequence;
    }
    return SoundKind::System;
}

bool soundOutputAvailable() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool PlaySoundFile(const QString& file, bool asynchronous, bool loop) {
    const SoundKind kind = classifySoundName(file);
    if (kind == SoundKind::System || !soundOutputAvailable()) {
        // This platform has no named system sounds: the beep stands for them.
        desktopService().beep();
        // The beep does not count as playing the file, so callers get false.
        return false;
    }
    return kind == SoundKind::Wave ? playWave(file, asynchronous, loop) : playSequence(file, asynchronous, loop);
}

QString eventSoundFile(int code) {
    if (code == 0) {
        return installation().path(QStringLiteral("\\dati\\sys\\event.wav"));
    }
    static const char* const names[] = {"hover.wav", "context.wav", "blemish.wav", "success.wav",
                                        "event.wav", "ok.wav",      "cancel.wav",  "cancel.wav"};
    // Codes start at 1 and the array at 0: code 3 takes names[2], "blemish.wav". Codes 7 and 8
    // share "cancel.wav"; 9 or -1 gives "fill.wav".
    const char* name = code >= 1 && code <= 8 ? names[code - 1] : "fill.wav";
    return QDir(settings().folders.dirMultimediale).filePath(QString::fromLatin1(name));
}

void PlayEventSound(int code) {
    static_cast<void>(PlaySoundFile(eventSoundFile(code)));
}

void StopSounds(int which) {
    if ((which & kStopWave) != 0) {
        if (QSoundEffect* player = wavePlayer()) {
            player->stop();
        }
    }
    if ((which & kStopSequence) != 0) {
        if (QPointer<QMediaPlayer>& player = sequenceSlot(); player != nullptr) {
            player->stop();
            player->deleteLater();
            // deleteLater leaves the object alive for now, so the slot is cleared by hand and the
            // next call does not find the stopped player.
            player = nullptr;
        }
    }
}

bool PlayMusic(QWidget* /*owner*/, const QString& name) {
    const QDir folder(settings().folders.dirMultimediale);
    if (!name.isEmpty()) {
        const QString file = folder.filePath(name);
        // Checking first makes a missing file return false silently, where PlaySoundFile might
        // beep.
        return QFileInfo::exists(file) && PlaySoundFile(file);
    }
    // QDir matches name filters without regard to case unless told otherwise, so "a.mid" is found
    // as well.
    const QStringList tunes = folder.entryList({QStringLiteral("*.MID")}, QDir::Files);
    // Must come before the random pick, whose upper bound would be -1 for an empty list.
    if (tunes.isEmpty()) {
        return false;
    }
    const QString pick = tunes.at(RandomInRange(0, static_cast<int>(tunes.size()) - 1));
    StopSounds();
    // Lets pending events run between stopping and starting, while user input stays queued so that
    // no click acts in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return PlaySoundFile(folder.filePath(pick));
}
