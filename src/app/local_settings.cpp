#include "app/local_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "app/program_info.h"

namespace krd5::app {

namespace {
bool FolderIsWritable(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-test-XXXXXX")));
    return probe.open();
}
}  // namespace

QString LocalSettings::DefaultPath() {
    const QString name = QStringLiteral("Settings.ini");
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString inProgramFolder = QDir(programFolder).filePath(name);
    if (QFileInfo::exists(inProgramFolder) ? QFileInfo(inProgramFolder).isWritable()
                                           : FolderIsWritable(programFolder))
        return inProgramFolder;
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(userFolder).filePath(name);
}

QString LocalSettings::ReadSetting(const QString& section, const QString& key,
                                   const QString& defaultValue) const {
    QSettings ini(path_, QSettings::IniFormat);
    return ini.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

bool LocalSettings::WriteSetting(const QString& section, const QString& key,
                                 const QString& value) const {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings ini(path_, QSettings::IniFormat);
    ini.setValue(section + QLatin1Char('/') + key, value);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

StartSettings ReadStartSettings(const LocalSettings& settings) {
    StartSettings s;
    s.fullLog = settings.ReadSetting(kSettingsSection, QStringLiteral("LOGFULL"),
                                     QStringLiteral("0")) == "1";
    s.autoUpdate = settings.ReadSetting(kSettingsSection, QStringLiteral("AutoUpdate"),
                                        QStringLiteral("1")) == "1";
    const QString code =
        settings.ReadSetting(kSettingsSection, QStringLiteral("Code"), QStringLiteral("0"));
    s.serviceMode =
        code == QLatin1String(kServiceCodeFull) || code == QLatin1String(kServiceCodeShort);
    s.showPagesWithoutModule = code == QLatin1String(kServiceCodeShort);
    return s;
}

}  // namespace krd5::app
