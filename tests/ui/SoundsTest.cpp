// Sounds: how a name is played, which file an event plays, and the beep when there is no sound output.
#include "ui/Sounds.h"

#include "core/DesktopService.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "support/RecordingDesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Sounds, NamesAreClassifiedByTheirFileName) {
    const std::pair<const char*, SoundKind> cases[] = {
        {"ok.wav", SoundKind::Wave},
        {"OK.WAV", SoundKind::Wave},
        {"/home/anna.rossi/qotarn/SYSTEM/mm/ok.Wav", SoundKind::Wave},
        {"tune.mid", SoundKind::Sequence},
        {"/srv/a.b/mm/tune.MID", SoundKind::Sequence},
        {"x.wav.wav", SoundKind::System}, // the first ".WAV" does not end it, the first dot is not 4th from the end
        {"a.b.mid", SoundKind::System},
        {"SystemAsterisk", SoundKind::System},
        {"", SoundKind::System},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(classifySoundName(QString::fromUtf8(name)), kind) << name;
    }
}

TEST(Sounds, EventCodesNameTheirFiles) {
    const Settings saved = settings();
    ScopedInstallation installation(Installation(QStringLiteral("/p")));
    settings().folders.dirMultimediale = QStringLiteral("/p/SYSTEM/mm/");
    const std::pair<int, const char*> cases[] = {
        {0, "/p/dati/sys/event.wav"},    {1, "/p/SYSTEM/mm/hover.wav"},   {2, "/p/SYSTEM/mm/context.wav"},
        {3, "/p/SYSTEM/mm/blemish.wav"}, {4, "/p/SYSTEM/mm/success.wav"}, {5, "/p/SYSTEM/mm/event.wav"},
        {6, "/p/SYSTEM/mm/ok.wav"},      {7, "/p/SYSTEM/mm/cancel.wav"},  {8, "/p/SYSTEM/mm/cancel.wav"},
        {9, "/p/SYSTEM/mm/fill.wav"},    {-1, "/p/SYSTEM/mm/fill.wav"},
    };
    for (const auto& [code, file] : cases) {
        EXPECT_EQ(eventSoundFile(code), QString::fromUtf8(file)) << code;
    }
    settings() = saved;
}

TEST(Sounds, WithoutSoundOutputEverySoundIsABeep) {
    ScopedRecordingDesktop desktop;
    // A system sound is a beep on this platform whatever the output.
    EXPECT_FALSE(PlaySoundFile(QStringLiteral("SystemAsterisk")));
    EXPECT_EQ(desktop.beeps, 1);
    if (!soundOutputAvailable()) {
        EXPECT_FALSE(PlaySoundFile(QStringLiteral("ok.wav")));
        EXPECT_FALSE(PlaySoundFile(QStringLiteral("tune.mid"), false, true));
        EXPECT_EQ(desktop.beeps, 3);
    }
}

TEST(Sounds, MusicNeedsAFileToPlay) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Settings saved = settings();
    settings().folders.dirMultimediale = folder.path() + QLatin1Char('/');
    EXPECT_FALSE(PlayMusic(nullptr)); // no "*.MID" in the folder
    EXPECT_FALSE(PlayMusic(nullptr, QStringLiteral("assente.mid")));
    settings() = saved;
}

} // namespace
