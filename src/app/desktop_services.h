#pragma once
// The manuals beside the program and the platform's file manager.

#include <QString>

namespace krd5::app {

struct Manuals {
    QString wiringManual;  // empty when none was found
    QString userManual;
    bool any() const { return !wiringManual.isEmpty() || !userManual.isEmpty(); }
};

// Looks below programFolder/Manuals depth first for "*_WM_*" + language + "*pdf" and
// "*_SUM_*" + language + "*pdf", falling back to the English manuals.
Manuals FindManuals(const QString& programFolder, const QString& languageName);

// Where a template dialog starts: the folder last used, else the program folder when it can be
// written, else the user's documents folder (the home folder when there is none).
QString TemplateDialogFolder(const QString& lastUsed, const QString& programFolder);

// Opens a document with the system's default handler. False when nothing could be started.
bool OpenDocument(const QString& path);

// Shows the file's folder in the file manager with the file selected where the platform can
// (Explorer's "/select," on Windows, the desktop's file manager service on Linux), else
// the folder. The path is passed as an argument, never through a shell.
bool ShowInExplorer(const QString& path);

}  // namespace krd5::app
