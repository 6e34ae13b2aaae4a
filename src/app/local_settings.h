#pragma once
// Settings.ini: the program's local settings, one `Settings` section in INI format. Every
// access opens the file, reads or writes one key and closes it.

#include <QString>

namespace krd5::app {

class LocalSettings {
  public:
    // The file in the program's folder; when that folder is not writable (an installed
    // package), the same name in the per-user configuration folder.
    static QString DefaultPath();
    explicit LocalSettings(QString path = DefaultPath()) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    // A missing file or key reads as the default.
    QString ReadSetting(const QString& section, const QString& key,
                        const QString& defaultValue) const;
    // Creates the file when needed; false when it cannot be written.
    bool WriteSetting(const QString& section, const QString& key, const QString& value) const;

  private:
    QString path_;
};

// What the program reads once at start and keeps for the run (the language is read at the
// first language load).
struct StartSettings {
    bool fullLog = false;                 // LOGFULL is exactly "1"
    bool autoUpdate = true;               // AutoUpdate is exactly "1" (absent: "1")
    bool serviceMode = false;             // Code is one of the two service access codes
    bool showPagesWithoutModule = false;  // Code is the short service code
};
StartSettings ReadStartSettings(const LocalSettings& settings);

inline const QString kSettingsSection = QStringLiteral("Settings");

}  // namespace krd5::app
