// Start-up of the configurator's main window, as the program does it: the time from process
// start (and from main) until the window is shown with the saved language applied, then the
// time of the first full read of a simulated module and the resident memory after it.
//
// Runs on the display it finds; without one, on Qt's offscreen platform. The data files are
// those beside the built programs; Settings.ini goes to a scratch folder.

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "app/prompts.h"
#include "qtlink/qt_timer_service.h"
#include "resident_memory.h"
#include "sim/module_simulator.h"

using krd5::bench::ResidentKiB;

namespace {

// Seconds since the process was started, from /proc (clock-tick resolution).
double ProcessAgeSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = content.rfind(')');
    std::istringstream rest(content.substr(close + 2));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) start = std::stoull(field);
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    return uptime - static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class SilentPrompts : public krd5::app::Prompts {
  public:
    int asked = 0;
    krd5::app::DialogButton Message(const QString& text, krd5::app::DialogKind,
                                    krd5::app::DialogButtons) override {
        ++asked;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return krd5::app::kButtonOk;
    }
    std::optional<QString> InputText(const QString&, const QString&, const QString&,
                                     bool) override {
        ++asked;
        return std::nullopt;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;

    krd5::qtlink::QtTimerService timers;
    SilentPrompts prompts;
    krd5::sim::ModuleSimulator module(timers);
    module.setFirmware(150, 'm');
    module.unplug();

    krd5::app::MainWindowServices services;
    services.timers = &timers;
    services.prompts = &prompts;
    services.programFolder = QStringLiteral(KRD5_PROGRAM_FOLDER);
    services.settingsPath = scratch.filePath(QStringLiteral("Settings.ini"));
    services.terminate = [](int code) { QApplication::exit(code); };

    double shownAge = 0, shownSinceMain = 0;
    krd5::app::TForm1 window(services);
    QObject::connect(&window, &krd5::app::TForm1::languageApplied, &app, [&] {
        shownAge = ProcessAgeSeconds();
        shownSinceMain = static_cast<double>(sinceMain.nsecsElapsed()) / 1e9;
        app.exit(0);
    });
    window.AttachTransport(module);
    window.show();
    app.exec();
    const long rssShown = ResidentKiB();

    QElapsedTimer read;
    read.start();
    module.plug();
    while (window.ReadsWatched() == 0 && read.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double readSeconds = static_cast<double>(read.nsecsElapsed()) / 1e9;

    std::printf("platform                                  %s\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("process start -> window shown, language applied   %.3f s\n", shownAge);
    std::printf(
        "main() -> window shown, language applied          %.3f s  (of which 0.100 s is the "
        "language timer)\n",
        shownSinceMain);
    std::printf("resident memory with the window shown     %ld KiB\n", rssShown);
    std::printf("plug -> full read done (connect + 100 ms + read-all)   %.3f s  (%s)\n",
                readSeconds, window.ReadsWatched() ? "read" : "NOT FINISHED");
    std::printf("resident memory after a full read         %ld KiB\n", ResidentKiB());
    std::printf("messages shown                            %d\n", prompts.asked);
    window.close();
    return window.ReadsWatched() ? 0 : 1;
}
