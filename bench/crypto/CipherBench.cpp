// Twofish-CBC and Blowfish-CBC throughput on 1 MiB: the container routines the program uses, the bare CBC loops,
// and Crypto++'s CBC mode on the same data, under the system key "vemko" and under a 128-bit key.
#include "crypto/BlowfishCore.h"
#include "crypto/TwofishCore.h"
#include "crypto/clsBlowfish.h"
#include "crypto/clsTwofish.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>

namespace {

// Times three ways of running each cipher over about 1 MiB: the container classes, the bare CBC
// loops of the core classes, and Crypto++'s CBC mode. The benchmark argument picks the key text
// through keyFor, and each template turns that text into the form its cipher takes. Key set-up and
// buffer filling happen before the timed loops, and setLabel runs after them because it needs the
// final iteration count.
constexpr qsizetype kMiB = 1 << 20;

const QString kSystemKey = QStringLiteral("vemko");
const QString k128BitKey = QStringLiteral("0123456789abcdef");

// The key bytes each key text gives: Twofish zero-fills to its size class; Crypto++ has no 64-bit Twofish
// schedule, so it runs "vemko" zero-filled to 128 bits (the rounds cost the same for every key size).
QByteArray twofishKeyBytesFor(const QString& keyText, int minimumBytes) {
    QByteArray bytes = keyText.toLatin1();
    // The length goes in as bits: "vemko" is 5 bytes, so 40 bits. A minimumBytes of 16 lifts a
    // smaller result to 16, and 0 leaves the size class as it is.
    const int size = std::max(twofishKeyBytes(static_cast<int>(bytes.size()) * 8), minimumBytes);
    bytes.resize(size, '\0');
    return bytes;
}

const QString& keyFor(const benchmark::State& state) {
    return state.range(0) == 0 ? kSystemKey : k128BitKey;
}

void setLabel(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "key vemko" : "128-bit key");
    // Counts a full MiB per iteration for each variant. The container runs handle 16 bytes less,
    // about 0.0015 %, which does not disturb the comparison.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMiB);
}

auto* bytesOf(QByteArray& bytes) {
    return reinterpret_cast<std::uint8_t*>(bytes.data());
}

template <typename Cipher>
void containerEncrypt(benchmark::State& state) {
    Cipher cipher;
    cipher.Key(keyFor(state));
    const QByteArray plain(kMiB - 16, 'p');
    for (auto _ : state) {
        // A fresh QByteArray each time keeps plain unchanged, so the input never grows or becomes
        // ciphertext of ciphertext. Any copying this causes falls within the timed loop.
        QByteArray bytes = plain;
        cipher.EncryptByte(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    setLabel(state);
}

template <typename Cipher>
void containerDecrypt(benchmark::State& state) {
    Cipher cipher;
    cipher.Key(keyFor(state));
    QByteArray ciphered(kMiB - 16, 'p');
    // Enciphered once before timing, with the same cipher object and key, so that the loop has
    // valid input to decipher.
    cipher.EncryptByte(ciphered);
    for (auto _ : state) {
        QByteArray bytes = ciphered;
        cipher.DecryptByte(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    setLabel(state);
}

// Declared without a body: a core type needs its own specialization below, because the two ciphers
// prepare their key bytes differently.
template <typename Core>
Core coreFor(const benchmark::State& state);

template <>
TwofishCore coreFor<TwofishCore>(const benchmark::State& state) {
    TwofishCore core;
    const QByteArray key = twofishKeyBytesFor(keyFor(state), 0);
    static_cast<void>(core.setKey(reinterpret_cast<const std::uint8_t*>(key.constData()), key.size()));
    return core;
}

template <>
BlowfishCore coreFor<BlowfishCore>(const benchmark::State& state) {
    BlowfishCore core;
    // The Latin-1 bytes are used without filling, 5 for "vemko" and 16 for the other key, as
    // Blowfish takes keys of variable length.
    const QByteArray key = keyFor(state).toLatin1();
    static_cast<void>(core.setKey(reinterpret_cast<const std::uint8_t*>(key.constData()), key.size()));
    return core;
}

template <typename Core, bool Encrypt>
void bareCbc(benchmark::State& state) {
    const Core core = coreFor<Core>(state);
    QByteArray data(kMiB, 'd');
    // Sized for the larger block: Twofish uses all 16 bytes, Blowfish the first 8.
    std::uint8_t chain[16] = {};
    for (auto _ : state) {
        if constexpr (Encrypt) {
            // Takes a count of blocks, not bytes: 1,048,576 / 16 = 65,536 for Twofish and 131,072
            // for Blowfish. The data is changed in place, so each iteration works on the output of
            // the one before.
            core.encryptCbc(bytesOf(data), kMiB / Core::kBlockSize, chain);
        } else {
            core.decryptCbc(bytesOf(data), kMiB / Core::kBlockSize, chain);
        }
        benchmark::DoNotOptimize(data.data());
    }
    setLabel(state);
}

template <typename Mode, typename BlockCipher>
void cryptoppCbc(benchmark::State& state) {
    const QByteArray key = std::is_same_v<BlockCipher, CryptoPP::Twofish> ? twofishKeyBytesFor(keyFor(state), 16)
                                                                          : keyFor(state).toLatin1();
    const QByteArray vector(static_cast<qsizetype>(BlockCipher::BLOCKSIZE), '\0');
    Mode mode(reinterpret_cast<const CryptoPP::byte*>(key.constData()), static_cast<std::size_t>(key.size()),
              reinterpret_cast<const CryptoPP::byte*>(vector.constData()));
    QByteArray data(kMiB, 'd');
    for (auto _ : state) {
        // Input and output are the same buffer, as in the bare loops. The length must be a
        // multiple of the block size, which 1 MiB is for both ciphers.
        mode.ProcessData(bytesOf(data), bytesOf(data), static_cast<std::size_t>(kMiB));
        benchmark::DoNotOptimize(data.data());
    }
    setLabel(state);
}

} // namespace

// Argument 0: the system key "vemko"; 1: a 128-bit key.
#define QO_CIPHER_BENCH(function) BENCHMARK(function)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)

QO_CIPHER_BENCH(containerEncrypt<clsTwofish>);
// The extra parentheses keep the comma between the template arguments from splitting the macro's
// argument in two.
QO_CIPHER_BENCH((bareCbc<TwofishCore, true>));
QO_CIPHER_BENCH((cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption, CryptoPP::Twofish>));
QO_CIPHER_BENCH(containerDecrypt<clsTwofish>);
QO_CIPHER_BENCH((bareCbc<TwofishCore, false>));
QO_CIPHER_BENCH((cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Decryption, CryptoPP::Twofish>));

QO_CIPHER_BENCH(containerEncrypt<clsBlowfish>);
QO_CIPHER_BENCH((bareCbc<BlowfishCore, true>));
QO_CIPHER_BENCH((cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption, CryptoPP::Blowfish>));
QO_CIPHER_BENCH(containerDecrypt<clsBlowfish>);
QO_CIPHER_BENCH((bareCbc<BlowfishCore, false>));
QO_CIPHER_BENCH((cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption, CryptoPP::Blowfish>));

BENCHMARK_MAIN();
