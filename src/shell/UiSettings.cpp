// The process-wide values read by panels, skins and sounds.
#include "shell/UiSettings.h"

UiSettings& uiSettings() {
    static UiSettings values;
    return values;
}
