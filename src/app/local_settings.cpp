/*
 * Reads the start flags from the settings section once. Absent keys default to "0" for LOGFULL and
 * Code and to "1" for AutoUpdate.
 */
#include "app/local_settings.h"

#include "app/program_info.h"

namespace krd5::app {

StartSettings ReadStartSettings(const LocalSettings& settings) {
    using settings::kSettingsSection;
    StartSettings s;
    s.fullLog = settings.ReadSetting(kSettingsSection, "LOGFULL", "0") == "1";
    s.autoUpdate = settings.ReadSetting(kSettingsSection, "AutoUpdate", "1") == "1";
    const std::string code = settings.ReadSetting(kSettingsSection, "Code", "0");
    // The short code turns on both flags, the full code only service mode, and any other value
    // neither.
    s.serviceMode = code == kServiceCodeFull || code == kServiceCodeShort;
    s.showPagesWithoutModule = code == kServiceCodeShort;
    return s;
}

}  // namespace krd5::app
