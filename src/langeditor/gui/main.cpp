// Lexitor, the language editor: opens comps.txt from the program's folder.
#include "langeditor/gui/editor_prompts.h"
#include "langeditor/gui/editor_window.h"

#include <QApplication>
#include <QTimer>
#include <filesystem>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window class the desktop entry matches. The application title ("Language editor") is
    // not made the display name: the window system would append it to every caption, which is
    // "Language editor v1.39" for the window and the dialogs' own titles for them.
    QApplication::setApplicationName(QStringLiteral("Lexitor"));

    const std::filesystem::path folder(QCoreApplication::applicationDirPath().toStdU16String());
    krd5::lexitor::QtEditorPrompts prompts;
    krd5::lexitor::EditorWindow window(folder / "comps.txt", prompts);
    window.show();
    // Read once the window is on screen, so that an error box has the window behind it.
    QTimer::singleShot(0, &window, &krd5::lexitor::EditorWindow::Start);
    return app.exec();
}
