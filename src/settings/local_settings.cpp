#include "settings/local_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>

#include "link/files.h"
#include "settings/ini_text.h"

namespace krd5::settings {

namespace {

const QString kFileName = QStringLiteral("Settings.ini");

// The whole file, or nullopt when it is absent, not a plain file, unreadable or too large.
std::optional<std::string> ReadWhole(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > LocalSettings::kMaxFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(LocalSettings::kMaxFileSize + 1);
    if (bytes.size() > LocalSettings::kMaxFileSize) return std::nullopt;
    return bytes.toStdString();
}

bool FolderWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    return probe.open();
}

}  // namespace

LocalSettings LocalSettings::ForProgram() {
    return LocalSettings(QDir(QCoreApplication::applicationDirPath()).filePath(kFileName),
                         UserPath());
}

QString LocalSettings::UserPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return {};
    return QDir(config).filePath(QStringLiteral("KRD5 Loader/") + kFileName);
}

bool LocalSettings::ProgramFileWritable() const {
    const QFileInfo info(programFile_);
    if (QFileInfo::exists(QDir(info.absolutePath()).filePath(QLatin1String(kInstalledMarker))))
        return false;
    if (!info.exists()) return !info.isSymLink() && FolderWritable(info.absolutePath());
    // A directory, a file we may not read, or one too large: never written over.
    if (!info.isFile() || info.size() > kMaxFileSize || !info.isReadable()) return false;
    // A save makes a new file beside the old one: the folder of the file (a link's target) must
    // take one, whether or not the file itself could be written.
    return FolderWritable(QFileInfo(info.canonicalFilePath()).absolutePath());
}

QString LocalSettings::WritePath() const {
    if (userFile_.isEmpty() || ProgramFileWritable()) return programFile_;
    return userFile_;
}

bool LocalSettings::CanWrite() const {
    const QString path = WritePath();
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile() || info.size() > kMaxFileSize || !info.isReadable()) return false;
        return FolderWritable(QFileInfo(info.canonicalFilePath()).absolutePath());
    }
    // The nearest folder that exists must take the file or the folders still missing.
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) return false;
        folder = parent;
    }
    return FolderWritable(folder);
}

std::string LocalSettings::ReadSetting(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
    if (!userFile_.isEmpty() && !ProgramFileWritable()) {
        if (const auto text = ReadWhole(userFile_))
            if (auto value = ReadIniValue(*text, section, key)) return *value;
    }
    if (const auto text = ReadWhole(programFile_))
        if (auto value = ReadIniValue(*text, section, key)) return *value;
    return std::string(defaultValue);
}

bool LocalSettings::WriteSetting(std::string_view section, std::string_view key,
                                 std::string_view value) const {
    const QString path = WritePath();
    const QFileInfo info(path);
    std::string text;
    if (info.exists() || info.isSymLink()) {
        const auto current = ReadWhole(path);
        if (!current) return false;  // not ours to overwrite
        text = *current;
    } else if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    const std::string updated = WriteIniValue(text, section, key, value);
    // A value that is there already leaves the file untouched: nothing to lose, nothing to wait
    // for.
    if ((info.exists() || info.isSymLink()) && updated == text) return true;
    // Written whole beside the old file and renamed over it: a full disk or a folder that takes
    // no new file fails the write and leaves the old file as it was.
    return static_cast<bool>(
        ReplaceFileBytes(QFile::encodeName(path).toStdString(), updated, NewFileAccess::Shared));
}

QString LocalSettings::ReadSetting(const QString& section, const QString& key,
                                   const QString& defaultValue) const {
    return QString::fromLatin1(ReadSetting(std::string_view(section.toLatin1().toStdString()),
                                           key.toLatin1().toStdString(),
                                           defaultValue.toLatin1().toStdString()));
}

bool LocalSettings::WriteSetting(const QString& section, const QString& key,
                                 const QString& value) const {
    return WriteSetting(std::string_view(section.toLatin1().toStdString()),
                        key.toLatin1().toStdString(), value.toLatin1().toStdString());
}

}  // namespace krd5::settings
