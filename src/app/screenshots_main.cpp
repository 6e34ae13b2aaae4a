// krd5_screenshots: takes the configurator's pictures for the README and for looking at every
// screen. Runs the real window on a display (scripts/screenshots starts Xvfb for it) with the
// simulated module, walks it as an installer would and saves what the screen shows:
//
//   krd5_screenshots OUT_FOLDER PREFIX
//
// The window uses the program folder of this executable (comps.txt, Settings.ini there decide
// the language). Pictures: PREFIX-<screen>.png; one line per picture on standard output.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string_view>

#include "app/hints.h"
#include "app/local_settings.h"
#include "app/logs/log_window.h"
#include "app/main_window.h"
#include "app/program_info.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/sample_module.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"

using namespace krd5::app;

namespace {

// Output folder and picture prefix, set from argv in main before any Shot runs; Shot joins them as
// OUT_FOLDER/PREFIX-name.png.
QString g_out, g_prefix;
// Counts only pictures that were written; main prints it once the event loop has ended.
int g_saved = 0;

// What the screen shows over the main window's frame (dialogs centred on it included).
void Shot(QWidget* window, const char* name) {
    // Pending paints reach the screen first, so a dialog just opened or a page just switched is in
    // the picture.
    QApplication::processEvents();
    const QRect r = window->frameGeometry();
    // Window id 0 grabs the screen itself over the frame's rectangle, not the widget alone, which
    // is how dialogs centred over the window are caught too.
    const QPixmap picture = window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString file = QDir(g_out).filePath(g_prefix + QLatin1Char('-') + name + ".png");
    // A failed save is told on standard error and not counted; the walk goes on.
    if (!picture.save(file)) {
        std::fprintf(stderr, "krd5_screenshots: could not write %s\n", qPrintable(file));
        return;
    }
    ++g_saved;
    std::printf("saved %s\n", qPrintable(file));
    std::fflush(stdout);
}

// The program's prompts; a password box is photographed, then answered (wrong the first time).
class ScreenshotPrompts : public QtPrompts {
  public:
    using QtPrompts::QtPrompts;
    // The window that the password pictures frame; main points it at the first form and later at
    // the service form.
    QWidget* window = nullptr;
    std::optional<QString> InputText(const QString& title, const QString& prompt,
                                     const QString& initial, bool secret) override {
        // Only the first box is answered "0000"; every later box gets "1234", the password main
        // gives the module, and is saved under the same name "password-wrong".
        const bool first = asked_++ == 0;
        // Queued before the base InputText opens its modal box, so it fires inside that box's
        // event loop; with no modal box open by then, nothing is photographed or answered.
        QTimer::singleShot(600, [this, first] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            Shot(window, first ? "password" : "password-wrong");
            if (auto* edit = box->findChild<QLineEdit*>()) edit->setText(first ? "0000" : "1234");
            // Accepting the box makes the base InputText below return the text just typed.
            QMetaObject::invokeMethod(box, "accept");
        });
        return QtPrompts::InputText(title, prompt, initial, secret);
    }

  private:
    int asked_ = 0;
};

using krd5::tduomenys;

// Runs step() every 100 ms until it returns true.
void WaitFor(std::function<bool()> condition, std::function<void()> then) {
    // The timer has no parent: it deletes itself once the condition holds, and then() runs after
    // it has stopped, so then() may start another WaitFor.
    auto* timer = new QTimer;
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [timer, condition, then] {
        // The first check comes one interval after start, never at once.
        if (!condition()) return;
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Checked after QApplication is built, since QApplication takes its own options out of argc
    // and argv.
    if (argc != 3) {
        std::fprintf(stderr, "usage: krd5_screenshots OUT_FOLDER PREFIX\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    g_prefix = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    InstallHints(application);

    krd5::qtlink::QtTimerService timers;
    TForm1* window = nullptr;
    // The prompts ask for their parent through this lambda, because window is still null here and
    // is set once the form exists.
    ScreenshotPrompts prompts([&window]() -> QWidget* { return window; });
    MainWindowServices services;
    services.timers = &timers;
    services.prompts = &prompts;
    services.programFolder = QApplication::applicationDirPath();
    services.settingsPath = QDir(services.programFolder).filePath("Settings.ini");
    services.terminate = [](int code) { QApplication::exit(code); };
    krd5::sim::ModuleSimulator module(timers);
    // The module asks for "1234" on connect, so the prompts' first answer "0000" is refused and
    // the second is taken.
    module.setFirmware(150, 'm');
    module.setPassword("1234");
    module.setPasswordOnConnect(true);
    module.setAnswerLatency(std::chrono::milliseconds(3));
    StockSampleHouse(module);
    module.setMonitoringPeriod(std::chrono::milliseconds(500));
    TForm1 form1(services);
    window = &form1;
    prompts.window = &form1;
    form1.move(0, 0);
    form1.show();
    // Unplugged before it is attached, so the first picture shows the window waiting for a module;
    // the 1200 ms timer plugs it in.
    module.unplug();
    form1.AttachTransport(module);

    // The service page "Log" in a second window that starts in service mode: the lamps, the
    // counters and the modem's traffic in the GPRS log.
    std::unique_ptr<TForm1> service;
    auto ServicePhase = [&] {
        // Written to Settings.ini before the second form is built, so that form starts in service
        // mode with the full log.
        LocalSettings settings(services.settingsPath, QString());
        settings.WriteSetting(kSettingsSection, QStringLiteral("Code"),
                              QString::fromLatin1(kServiceCodeFull));
        settings.WriteSetting(kSettingsSection, QStringLiteral("LOGFULL"), QStringLiteral("1"));
        // No password is asked on this connection.
        module.setPasswordOnConnect(false);
        service = std::make_unique<TForm1>(services);
        // Dialogs and pictures now follow the service form.
        window = service.get();
        prompts.window = service.get();
        service->move(0, 0);
        service->show();
        service->AttachTransport(module);
        WaitFor([&] { return service->ReadsWatched() > 0; },
                [&] {
                    service->PageControl1->setCurrentWidget(service->TabLog);
                    // Modem commands and replies sent as monitoring reports give the GPRS log
                    // traffic to show.
                    for (const krd5::sim::ModemFragment& f :
                         {krd5::sim::ModemFragment{true, "AT+CSQ\r\n"},
                          krd5::sim::ModemFragment{false, "\r\n+CSQ: 21,0\r\n\r\nOK\r\n"},
                          krd5::sim::ModemFragment{true, "AT^SISO=0\r\n"},
                          krd5::sim::ModemFragment{false, "\r\nOK\r\n"},
                          krd5::sim::ModemFragment{false, "\r\n^SISW: 0,1\r\n"}})
                        module.sendMonitoringReport(f);
                    // Leaves time for the reports to be painted; exit(0) ends exec in main.
                    QTimer::singleShot(1500, [&] {
                        Shot(service.get(), "service-log");
                        service->close();
                        QApplication::exit(0);
                    });
                });
    };

    // The walk is a chain of timers and WaitFor calls: each step starts only once the one before
    // has shown what it waits for.
    QTimer::singleShot(1200, [&] {
        Shot(&form1, "waiting");
        module.plug();
        WaitFor([&] { return form1.progressWindow().Showing(); },
                [&] {
                    // Taken on its own timer while the next WaitFor polls in parallel.
                    QTimer::singleShot(400, [&] { Shot(&form1, "progress"); });
                    WaitFor([&] { return form1.ReadsWatched() > 0; },
                            [&] {
                                QTimer::singleShot(800, [&] {
                                    Shot(&form1, "main-screen");
                                    form1.EnterWizard();
                                    for (const WizardPageRow& row : kWizardPages) {
                                        form1.StepClick(row.index);
                                        // The temporary std::string lives until the end of the
                                        // full statement, so c_str() stays valid during Shot.
                                        Shot(&form1, (std::string("wizard-") + row.name).c_str());
                                    }
                                    // The log window with live records of every kind.
                                    TLogF& log = form1.logWindow();
                                    form1.ShowLogWindow();
                                    log.move(0, 0);
                                    // A fixed place and size keep the log picture the same from
                                    // run to run.
                                    log.resize(1000, 600);
                                    // Every filter box is ticked so each record kind is shown; a
                                    // box FilterBox does not give (null) is skipped.
                                    for (std::size_t b = 0; b < krd5::logs::kLogBoxCount; ++b)
                                        if (QCheckBox* box =
                                                log.FilterBox(static_cast<krd5::logs::LogBox>(b)))
                                            box->setChecked(true);
                                    for (const tduomenys& r : SampleLogRecords())
                                        module.sendLiveLogRecord(r);
                                    // After the log picture the first form closes and the service
                                    // phase begins.
                                    QTimer::singleShot(1000, [&] {
                                        Shot(&log, "log-window");
                                        form1.close();
                                        ServicePhase();
                                    });
                                });
                            });
                });
    });
    // Returns the code passed to QApplication::exit; the picture count goes out whatever that code
    // is.
    const int code = application.exec();
    std::printf("%d pictures\n", g_saved);
    return code;
}
