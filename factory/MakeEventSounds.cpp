// Build-time maker of the program's event sounds: short synthesised tones written as 16-bit mono WAV files, so
// that no sound file has to be committed or downloaded. Usage: qotarn-make-sounds OUTPUT_FOLDER
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

// One note: frequency gliding from start to end over its length, with a quick attack and an exponential decay.
struct Note {
    double startHz;
    double endHz;
    double seconds;
    double decay; // per second
    double gain;
};

struct Sound {
    const char* file;
    std::vector<Note> notes; // played one after the other
};

std::vector<std::int16_t> render(const std::vector<Note>& notes) {
    std::vector<std::int16_t> samples;
    for (const Note& note : notes) {
        const int count = static_cast<int>(note.seconds * kRate);
        double phase = 0.0;
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double hz = note.startHz + (note.endHz - note.startHz) * (static_cast<double>(i) / count);
            phase += 2.0 * std::numbers::pi * hz / kRate;
            const double attack = std::min(1.0, t / 0.004);
            const double release = std::min(1.0, static_cast<double>(count - i) / (0.006 * kRate));
            const double envelope = attack * release * std::exp(-note.decay * t);
            // A touch of the second harmonic makes the tone less bare.
            const double value = note.gain * envelope * (0.85 * std::sin(phase) + 0.15 * std::sin(2.0 * phase));
            samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        }
    }
    return samples;
}

void putLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

bool writeWave(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);        // format chunk size
    putLe(out, 1, 2);         // PCM
    putLe(out, 1, 2);         // mono
    putLe(out, kRate, 4);     // sample rate
    putLe(out, kRate * 2, 4); // byte rate
    putLe(out, 2, 2);         // block align
    putLe(out, 16, 2);        // bits per sample
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (const std::int16_t sample : samples) {
        putLe(out, static_cast<std::uint16_t>(sample), 2);
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qotarn-make-sounds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::array<Sound, 8> sounds{{
        {"hover.wav", {{1320, 1320, 0.035, 60, 0.25}}},
        {"context.wav", {{660, 660, 0.07, 20, 0.4}, {880, 880, 0.09, 20, 0.4}}},
        {"blemish.wav", {{440, 330, 0.22, 8, 0.45}}},
        {"success.wav",
         {{523.25, 523.25, 0.09, 12, 0.4}, {659.25, 659.25, 0.09, 12, 0.4}, {783.99, 783.99, 0.2, 9, 0.4}}},
        {"event.wav", {{880, 880, 0.3, 10, 0.4}}},
        {"ok.wav", {{1046.5, 1046.5, 0.09, 25, 0.35}}},
        {"cancel.wav", {{392, 262, 0.18, 10, 0.4}}},
        {"fill.wav", {{523.25, 587.33, 0.12, 18, 0.3}}},
    }};
    for (const Sound& sound : sounds) {
        const std::string path = folder + "/" + sound.file;
        if (!writeWave(path, render(sound.notes))) {
            std::fprintf(stderr, "qotarn-make-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
