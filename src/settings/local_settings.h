#pragma once
// Settings.ini: the program's local settings, one `Settings` section in INI format. Every
// access opens the file, reads or writes one key and closes it; nothing is cached.
//
// Two files take part. While the program folder can take a new file (a write makes one and
// renames it over the old file), its file is the only one: reads and writes go to it. When it
// cannot (an installed package, a read-only folder, even with a writable file in it), a key is
// read from the per-user file when that file holds it, otherwise from the program folder's file
// (where an administrator may have put `Language`, `Code`, `LOGFULL`), and writes go into the
// per-user file. An installed package marks its program folder with
// kInstalledMarker: such a folder is never written, even by a user who could (root), so the
// settings of a run as root stay in root's own folder and the package's files stay its own.
//
// A file that cannot be read (a directory in its place, no permission, larger than any
// settings file) reads as absent; the defaults apply. Such a file is never written over.

#include <QString>
#include <string>
#include <string_view>

namespace krd5::settings {

inline constexpr std::string_view kSettingsSection = "Settings";

class LocalSettings {
  public:
    // Settings.ini beside the running executable, with the per-user file as its stand-in.
    static LocalSettings ForProgram();
    // The per-user file: the user's configuration folder + "KRD5 Loader/Settings.ini", shared by
    // every program of the package.
    static QString UserPath();

    // programFile: Settings.ini in the program folder; userFile: the per-user stand-in (empty:
    // none, the program file is the only one).
    explicit LocalSettings(QString programFile, QString userFile = {})
        : programFile_(std::move(programFile)), userFile_(std::move(userFile)) {}

    const QString& programFile() const { return programFile_; }
    const QString& userFile() const { return userFile_; }
    // The file a write goes to now.
    QString WritePath() const;
    // Whether a write can succeed now: WritePath() can be written, or created with its folder.
    bool CanWrite() const;

    // A missing file, section or key reads as the default. Values are bytes.
    std::string ReadSetting(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const;
    // Creates the file (and its folder) when needed; false when it cannot be written, the old
    // file kept whole. A key that holds the value already leaves the file untouched.
    bool WriteSetting(std::string_view section, std::string_view key, std::string_view value) const;

    std::string ReadSetting(const char* section, const char* key, const char* defaultValue) const {
        return ReadSetting(std::string_view(section), std::string_view(key),
                           std::string_view(defaultValue));
    }
    bool WriteSetting(const char* section, const char* key, const char* value) const {
        return WriteSetting(std::string_view(section), std::string_view(key),
                            std::string_view(value));
    }
    // The same on QString, each character one byte (Latin-1), so no byte is lost either way.
    QString ReadSetting(const QString& section, const QString& key,
                        const QString& defaultValue) const;
    bool WriteSetting(const QString& section, const QString& key, const QString& value) const;

    // The file an installed package puts beside the programs.
    static constexpr const char* kInstalledMarker = "installed-by-package";

    // Larger files are not settings files: they read as absent and are left alone.
    static constexpr qint64 kMaxFileSize = 1 << 20;

  private:
    bool ProgramFileWritable() const;
    QString programFile_;
    QString userFile_;
};

}  // namespace krd5::settings
