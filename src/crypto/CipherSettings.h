// The system's fixed cipher key: a setting kept outside the cipher classes and passed by every caller.
#pragma once

#include <QString>

// The fixed key text used for the configuration file, the enciphered surnames, the staff passwords and as the
// text cipher's default key. "vemko" unless the installation overrides it with the environment variable
// QOTARN_CIPHER_KEY (non-empty).
[[nodiscard]] QString fixedCipherKey();
// The system's own fixed key, whatever QOTARN_CIPHER_KEY says: the factory tree is always enciphered with it.
[[nodiscard]] QString builtInCipherKey();
