/*
 * Finds the wiring and user manuals under the program folder, opens documents and file locations
 * through the desktop, and picks the starting folder for template dialogs. FindManuals runs
 * FindManual once per manual kind. ShowInExplorer calls Explorer on Windows and the FileManager1
 * D-Bus service elsewhere, and opens the containing folder when that call does not succeed.
 */
#include "app/desktop_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "link/codecs.h"

namespace krd5::app {

namespace {
// Tries the requested language first, then "english". For example, kind "WM" and language "german"
// give the mask "*_WM_*german*pdf". The first non-empty FindFileRecursive result is returned; if
// neither language matches, the result is an empty string.
QString FindManual(const QString& folder, const QString& kind, const QString& languageName) {
    const std::filesystem::path root(
        QDir(folder).filePath(QStringLiteral("Manuals")).toStdString());
    for (const QString& language : {languageName, QStringLiteral("english")}) {
        const std::string mask = ("*_" + kind + "_*" + language + "*pdf").toStdString();
        const auto found = FindFileRecursive(root, mask);
        if (!found.empty()) return QString::fromStdString(found.string());
    }
    return {};
}
}  // namespace

Manuals FindManuals(const QString& programFolder, const QString& languageName) {
    return {FindManual(programFolder, QStringLiteral("WM"), languageName),
            FindManual(programFolder, QStringLiteral("SUM"), languageName)};
}

bool OpenDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ShowInExplorer(const QString& path) {
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"") + native + QStringLiteral("\""));
    return explorer.startDetached();
#else
    // The desktop's file manager service selects the file; without one, open the folder.
    QString uri = QUrl::fromLocalFile(native).toString(QUrl::FullyEncoded);
    uri.replace(QLatin1Char(','), QStringLiteral("%2C"));  // dbus-send splits arrays at commas
    QProcess dbus;
    dbus.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.FileManager1"),
                QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
    // Waits at most 2000 ms. Success needs a normal exit with code 0; otherwise the process is
    // killed and the file's folder is opened instead.
    if (dbus.waitForFinished(2000) && dbus.exitStatus() == QProcess::NormalExit &&
        dbus.exitCode() == 0)
        return true;
    dbus.kill();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(native).absolutePath()));
#endif
}

// An existing lastUsed directory is returned even when it cannot be written to; an empty or
// vanished one falls through to the program-folder test.
QString TemplateDialogFolder(const QString& lastUsed, const QString& programFolder) {
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir()) return lastUsed;
    const QFileInfo program(programFolder);
    if (program.isDir() && program.isWritable()) return programFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace krd5::app
