// Plug soak of the configurator window: the simulated module plugged in and pulled out again
// at random moments of its connection (the password box, the read with its progress window,
// the lock poll), with real Qt timers on the offscreen platform. Prints resident memory at the
// start and the end, and whatever was left open; exit code 1 when a box or window stayed open.
//
//   bench_plugsoak [CYCLES] [SEED]   (default 500 cycles)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <random>
#include <string>

#include "app/main_window.h"
#include "app/scripted_prompts.h"
#include "lang/language.h"
#include "qtlink/qt_timer_service.h"
#include "resident_memory.h"
#include "sim/module_simulator.h"

using krd5::bench::ResidentKiB;

namespace {

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 500;
    std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 5u);

    QTemporaryDir folder;
    for (const char* name : {"comps.txt", "CID_Descriptions.txt", "CustomCIDSMS.txt", "APN.txt"})
        QFile::copy(QStringLiteral(KRD5_SOURCE_DATA_DIR "/") + QString::fromLatin1(name),
                    folder.filePath(QString::fromLatin1(name)));

    krd5::qtlink::QtTimerService timers;
    krd5::app::testing::ScriptedPrompts prompts;
    krd5::sim::ModuleSimulator module(timers);
    module.setFirmware(150, 'm');
    module.setSerialNumber("SOAK0001");
    module.setPassword("1234");
    module.setPasswordOnConnect(true);
    module.setSettingsProtected(true);

    int unplugsInBox = 0, terminations = 0;
    prompts.whileOpen = [&](const krd5::app::testing::ScriptedPrompts::Asked& asked) {
        if (asked.type == krd5::app::testing::ScriptedPrompts::Asked::Type::Input) {
            prompts.inputAnswers.push_back(QStringLiteral("1234"));
            // Now and then the module goes while the box is open.
            if (random() % 4 == 0 && module.plugged()) {
                module.unplug();
                ++unplugsInBox;
            }
        }
        RunFor(static_cast<int>(random() % 30));
    };

    krd5::app::MainWindowServices services;
    services.timers = &timers;
    services.prompts = &prompts;
    services.programFolder = folder.path();
    services.settingsPath = folder.filePath("Settings.ini");
    services.logFolder = folder.filePath("Logs");
    services.terminate = [&](int) { ++terminations; };
    services.openDocument = [](const QString&) { return true; };
    services.openWebAddress = [](const QUrl&) { return true; };

    auto window = std::make_unique<krd5::app::TForm1>(services);
    window->show();
    module.unplug();
    window->AttachTransport(module);
    RunFor(300);  // the language file and the catalogue are loaded

    const long startKb = ResidentKiB();
    std::printf("resident memory at the start: %ld KiB\n", startKb);
    QElapsedTimer clock;
    clock.start();
    int twoPlugsInOneMs = 0;
    for (int i = 0; i < cycles; ++i) {
        module.plug();
        // Anywhere in the connection: before the password box, inside the read, at the end.
        const int stay = static_cast<int>(random() % 2500);
        RunFor(stay);
        if (module.plugged()) module.unplug();
        if (random() % 10 == 0) {  // plugged in and out again within one millisecond
            module.plug();
            module.unplug();
            ++twoPlugsInOneMs;
        }
        RunFor(static_cast<int>(random() % 40));
        module.clearRequests();  // the simulator's own record of requests is no figure of ours
        // Memory along the way: a steady rise per cycle would be a leak, a rise that levels off
        // is the allocator and Qt's caches settling.
        if ((i + 1) % 100 == 0)
            std::printf(
                "after %d cycles: resident memory %ld KiB, heap in use %zu KiB, %lld objects in "
                "the window, %lld widgets\n",
                i + 1, ResidentKiB(), mallinfo2().uordblks / 1024,
                static_cast<long long>(window->findChildren<QObject*>().size()),
                static_cast<long long>(QApplication::allWidgets().size()));
    }
    RunFor(1000);
    // Let the last connection end cleanly.
    const long endKb = ResidentKiB();

    int open = prompts.openNow;
    QStringList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window.get())
            visible << w->objectName() + "/" + w->metaObject()->className();
    std::printf(
        "cycles: %d (%d unplugged inside the password box, %d two plugs in one ms) in %.1f s\n",
        cycles, unplugsInBox, twoPlugsInOneMs, clock.elapsed() / 1000.0);
    std::printf("reads watched: %d, boxes asked: %zu, most open at once: %d, terminations: %d\n",
                window->ReadsWatched(), prompts.asked.size(), prompts.mostOpenAtOnce, terminations);
    std::printf("resident memory at the end: %ld KiB (%+ld KiB)\n", endKb, endKb - startKb);
    std::printf("boxes open at the end: %d; other windows visible: %s\n", open,
                visible.isEmpty() ? "none" : qPrintable(visible.join(", ")));
    window.reset();
    return open == 0 && visible.isEmpty() ? 0 : 1;
}
