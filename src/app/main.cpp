// KRD5Loader: the configurator of the KRD5 module.
//
//   KRD5Loader                      the module on USB
//   KRD5Loader --simulator[=150m] [--simulator-state FILE]
//                                   a simulated module instead, plugged in shortly after start;
//                                   its settings kept in FILE across runs

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/hints.h"
#include "app/local_settings.h"
#include "app/main_window.h"
#include "app/program_info.h"
#include "app/prompts.h"
#include "app/simulator_option.h"
#include "app/single_instance.h"
#include "hid/hid_transport.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"
#include "sim/state_file.h"

int main(int argc, char** argv) {
    using namespace krd5::app;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    InstallHints(application);

    QString optionError;
    const std::optional<SimulatorOption> simulator =
        ParseSimulatorOption(QApplication::arguments(), &optionError);
    if (!optionError.isEmpty()) {
        std::fprintf(stderr, "KRD5Loader: %s\n%s\n", qPrintable(optionError),
                     qPrintable(SimulatorUsage()));
        return 2;
    }

    krd5::qtlink::QtTimerService timers;
    // The module outlives the window, which stops it when it closes. A state file that is not a
    // simulator state, or that another program holds, ends the run before anything is shown,
    // and stays as it is; the state file is held for the whole run.
    std::unique_ptr<krd5::sim::ModuleSimulator> module;
    std::unique_ptr<krd5::sim::SimulatorStateFile> stateFile;  // after the module: ends first
    if (simulator) {
        QString stateError;
        module = MakeSimulatedModule(timers, *simulator, &stateError, &stateFile);
        if (!module) {
            std::fprintf(stderr, "KRD5Loader: %s\n", qPrintable(stateError));
            return 1;
        }
    }

    SingleInstance instance(QApplication::applicationFilePath());
    if (!instance.claim()) return 0;

    TForm1* window = nullptr;
    QtPrompts prompts([&window]() -> QWidget* { return window; });
    MainWindowServices services;
    services.timers = &timers;
    services.prompts = &prompts;
    services.programFolder = QApplication::applicationDirPath();
    const LocalSettings settings = LocalSettings::ForProgram();
    services.settingsPath = settings.programFile();
    services.userSettingsPath = settings.userFile();
    services.terminate = [](int code) { QApplication::exit(code); };

    std::unique_ptr<krd5::hid::HidTransport> usb;
    TForm1 form1(services);
    window = &form1;
    QObject::connect(&instance, &SingleInstance::activationRequested, &form1, [&form1] {
        form1.setWindowState((form1.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        form1.show();
        form1.raise();
        form1.activateWindow();
    });
    form1.show();

    // Told once: the run goes on with the settings read at start, and changes are not kept.
    if (!settings.CanWrite()) {
        const QString text =
            QStringLiteral(
                "Settings cannot be saved: %1 cannot be written. The program works, "
                "but the language and other settings you change are not kept for "
                "the next start. Make that folder writable to keep them.")
                .arg(QDir::toNativeSeparators(settings.WritePath()));
        std::fprintf(stderr, "KRD5Loader: %s\n", qPrintable(text));
        QTimer::singleShot(
            0, &form1, [&prompts, text] { prompts.Message(text, DialogKind::Warning, kButtonOk); });
    }

    if (module) {
        // The simulated module is plugged in a moment after start, so the waiting screen shows
        // first and the connection runs as for a real module.
        module->unplug();
        form1.AttachTransport(*module);
        QTimer::singleShot(1500, &form1, [&module] { module->plug(); });
    } else {
        usb = std::make_unique<krd5::hid::HidTransport>();
        usb->setErrorHandler([&form1](const std::string& message) {
            // Told from the transport's watcher thread: shown on the window's thread.
            QMetaObject::invokeMethod(
                &form1,
                [&form1, text = QString::fromStdString(message)] {
                    form1.ShowTransportError(text);
                },
                Qt::QueuedConnection);
        });
        form1.AttachTransport(*usb, TForm1::TransportThreads::Own);
    }
    const int code = application.exec();
    form1.close();
    if (stateFile) {
        std::string error;
        if (!stateFile->Save(error))
            std::fprintf(stderr, "KRD5Loader: simulator state %s: %s\n",
                         qPrintable(simulator->stateFile), error.c_str());
    }
    return code;
}
