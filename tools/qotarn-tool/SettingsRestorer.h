// Keeps the process-wide settings of the caller while a command reads an installation's configuration into them,
// so that a command can run inside another program (the tests run them in-process).
#pragma once

#include "core/Settings.h"

class SettingsRestorer {
public:
    SettingsRestorer() : m_saved(settings()) {}
    ~SettingsRestorer() { settings() = m_saved; }
    SettingsRestorer(const SettingsRestorer&) = delete;
    SettingsRestorer& operator=(const SettingsRestorer&) = delete;

private:
    Settings m_saved;
};
