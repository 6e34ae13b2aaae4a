#pragma once
// What the configurator reads from Settings.ini once at start and keeps for the run (the
// language is read at the first language load). The file itself: settings/local_settings.h.

#include <QString>

#include "settings/local_settings.h"

namespace krd5::app {

using settings::LocalSettings;

struct StartSettings {
    bool fullLog = false;                 // LOGFULL is exactly "1"
    bool autoUpdate = true;               // AutoUpdate is exactly "1" (absent: "1")
    bool serviceMode = false;             // Code is one of the two service access codes
    bool showPagesWithoutModule = false;  // Code is the short service code
};
StartSettings ReadStartSettings(const LocalSettings& settings);

// The section's name as the QString members of LocalSettings take it: the settings layer's own.
inline const QString kSettingsSection =
    QString::fromLatin1(settings::kSettingsSection.data(),
                        static_cast<qsizetype>(settings::kSettingsSection.size()));

}  // namespace krd5::app
