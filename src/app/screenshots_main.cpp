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
#include "link/payloads.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"

using namespace krd5::app;

namespace {

QString g_out, g_prefix;
int g_saved = 0;

// What the screen shows over the main window's frame (dialogs centred on it included).
void Shot(QWidget* window, const char* name) {
    QApplication::processEvents();
    const QRect r = window->frameGeometry();
    const QPixmap picture = window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString file = QDir(g_out).filePath(g_prefix + QLatin1Char('-') + name + ".png");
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
    QWidget* window = nullptr;
    std::optional<QString> InputText(const QString& title, const QString& prompt,
                                     const QString& initial, bool secret) override {
        const bool first = asked_++ == 0;
        QTimer::singleShot(600, [this, first] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            Shot(window, first ? "password" : "password-wrong");
            if (auto* edit = box->findChild<QLineEdit*>()) edit->setText(first ? "0000" : "1234");
            QMetaObject::invokeMethod(box, "accept");
        });
        return QtPrompts::InputText(title, prompt, initial, secret);
    }

  private:
    int asked_ = 0;
};

using krd5::tduomenys;

tduomenys Record(std::initializer_list<std::uint8_t> head, const char* text = "") {
    tduomenys r(head);
    for (const char* c = text; *c; ++c) r.push_back(static_cast<std::uint8_t>(*c));
    r.resize(61, 0);
    return r;
}

// Live event-log records of every kind the log window paints in its own colour.
std::vector<tduomenys> SampleRecords() {
    return {
        Record({55}, "Module started"),
        Record({38, 1, 0}),
        Record({39, 2, 1}),
        Record({3, 1, 0, 0, 0x13, 0x00, 0x10, 0x05}),
        Record({3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05}),
        // An SMS in and out: the number (octet texts), then the text.
        Record({12,   0x00, 0x04, 11,   0x91, 0x73, 0x60, 0,    0,    0, 0xF0,
                0x00, 0x04, 0x62, 0x21, 0x51, 0x11, 0x91, 0x51, 0x00, 6}),
        Record({37}, "STATUS"),
        Record({15, 0x00, 0x11, 0x00, 11, 0x91, 0x73, 0x60, 0, 0, 0, 0xF1, 0x00, 0x04, 0xA7, 12}),
        Record({17}, "Alarm zone 1"),
        Record({68}, "STATUS"),
        Record({53, 1}),
        Record({49, 1, 0, 0}),
        Record({18, 0x10, 0x00}),
        Record({35}, "+37060000000"),
        Record({36}, "+37060000000"),
        Record({8, 1, 2, 3}),
        Record({10, 1, 0, 0, 0x13, 0x00, 0x10, 0x05}),
        Record({40, 1}),
        Record({43, 1, 0, 0, 0x13, 0x00, 0x10, 0x05}),
        Record({46}, "Serial in"),
        Record({48}, "Serial out"),
        Record({4}, "K"),
        Record({5}, "K"),
        Record({6}, "T"),
        Record({7}, "T"),
        Record({54, 0x12, 0x34, 0x56, 0x78}),
    };
}

// Runs step() every 100 ms until it returns true.
void WaitFor(std::function<bool()> condition, std::function<void()> then) {
    auto* timer = new QTimer;
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [timer, condition, then] {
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
    ScreenshotPrompts prompts([&window]() -> QWidget* { return window; });
    MainWindowServices services;
    services.timers = &timers;
    services.prompts = &prompts;
    services.programFolder = QApplication::applicationDirPath();
    services.settingsPath = QDir(services.programFolder).filePath("Settings.ini");
    services.terminate = [](int code) { QApplication::exit(code); };
    krd5::sim::ModuleSimulator module(timers);
    module.setFirmware(150, 'm');
    module.setPassword("1234");
    module.setPasswordOnConnect(true);
    module.setAnswerLatency(std::chrono::milliseconds(3));
    // A small house: zone and user names, marks and the zones' voice phrases.
    auto itemName = [&module](int kind, int slot, std::string_view text) {
        krd5::tduomenys record(18, ' ');
        record[0] = static_cast<std::uint8_t>(kind);
        record[1] = static_cast<std::uint8_t>(slot);
        std::copy(text.begin(), text.end(), record.begin() + 2);
        module.storeRecord(0x10, record);
    };
    const char* const zones[] = {"Front door", "Hall", "Kitchen", "Living room", "Garage"};
    for (int i = 0; i < 5; ++i) itemName(1, i, zones[i]);
    itemName(3, 0, "Installer");
    itemName(3, 1, "Owner");
    itemName(4, 0, "House");
    itemName(5, 0, "Gate");
    itemName(2, 0, "Keypad");
    module.storeRecord(0x29, {0x1F, 0, 0, 0, 0, 0, 0, 0});
    module.storeRecord(0x25, {0x03, 0, 0, 0, 0, 0, 0, 0});
    module.storeRecord(0x2E, {0x01});
    module.storeRecord(0x1D, {0, 35, 0, 0, 0, 0, 0, 0, 0});  // front door
    module.storeRecord(0x1D, {2, 1, 0, 0, 0, 0, 0, 0, 0});   // kitchen
    module.storeRecord(0x1D, {4, 24, 25, 0, 0, 0, 0, 0, 0});
    // What the GSM modem and alarm server pages show: the networks the modem found (the
    // second one chosen by hand), the modem's live state, the users registered at the server.
    module.setNetworks({{2, "Tele2", "24603", 44},
                        {1, "Bite GSM", "24602", 29},
                        {1, "Telia LT", "24601", 12},
                        {3, "LMT", "24701", 5}});
    module.storeRecord(0x2B, {0, '2', '4', '6', '0', '2', 0, 0});
    module.storeRecord(0x27, {0x00, 0x01, 0xE2, 0x40});
    for (std::uint8_t i = 0; i < 2; ++i) {
        tduomenys user(59, 0);
        user[0] = i;
        const char16_t* name = i == 0 ? u"Jonas" : u"Ona";
        for (std::size_t c = 0; name[c]; ++c) user[10 + 2 * c] = static_cast<std::uint8_t>(name[c]);
        module.storeRecord(0x2A, user);
    }
    module.setStatusBlock({0x4F, 0x00, 0x00, 0x40, 0x02, 2, 17});
    module.setMonitoringPeriod(std::chrono::milliseconds(500));
    // Users page: two numbers with their notifications.
    module.storeRecord(0x0B, krd5::EncodeUserPhone({0, 0x43, "37060012345"}));
    module.storeRecord(0x1A, krd5::EncodePhoneAdditional({0, 0x02}));
    module.storeRecord(0x0B, krd5::EncodeUserPhone({1, 0x80, "37060054321"}));
    module.storeRecord(0x1A, krd5::EncodePhoneAdditional({1, 0x10}));
    // GPRS page: channel 1 used, with the key panel of its protocol.
    module.storeRecord(0x00, krd5::EncodeText("192.168.1.10:5001", 50));
    module.storeRecord(0x01, krd5::EncodeText("internet", 50));
    module.storeRecord(0x04, krd5::EncodeRegister((1u << 11) | 3u | (1u << 25)));
    // An installed module's inputs, outputs and remote-control numbers, for their pages.
    auto text = [](std::uint8_t index, std::uint8_t mask, std::string value, std::size_t width,
                   bool masked) {
        krd5::tduomenys r{index};
        if (masked) r.push_back(mask);
        value.resize(width, ' ');
        r.insert(r.end(), value.begin(), value.end());
        return r;
    };
    module.storeRecord(0x0F, {0, 0x01 | 0x20 | 0x40, 0, 4, 0, 0, 0x06, 0x11, 0x00, 0x10, 0x01});
    module.storeRecord(0x0F, {1, 0x01 | 0x08 | 0x40, 1, 6, 0, 30, 0x06, 0x13, 0x00, 0x10, 0x02});
    module.storeRecord(0x0F, {2, 0x02 | 0x08, 0, 8, 0x0E, 0x10, 0x06, 0x13, 0x00, 0x10, 0x03});
    module.storeRecord(0x0F, {3, 0x01, 0, 4, 0, 0, 0x06, 0x12, 0x10, 0x10, 0x05});
    module.storeRecord(0x13, text(2, 0, "Garage door opened", 50, false));
    module.storeRecord(0x12, {0, 0x01 | 0x08, 0, 5});
    module.storeRecord(0x12, {1, 0x00, 0, 1});
    module.storeRecord(0x11, text(0, 0x80, "37061234567", 15, true));
    module.storeRecord(0x11, text(1, 0xC0, "37069876543", 15, true));
    module.storeRecord(0x11, text(2, 0x40, "4915112345678", 15, true));
    TForm1 form1(services);
    window = &form1;
    prompts.window = &form1;
    form1.move(0, 0);
    form1.show();
    module.unplug();
    form1.AttachTransport(module);

    // The service page "Log" in a second window that starts in service mode: the lamps, the
    // counters and the modem's traffic in the GPRS log.
    std::unique_ptr<TForm1> service;
    auto ServicePhase = [&] {
        LocalSettings settings(services.settingsPath, QString());
        settings.WriteSetting(kSettingsSection, QStringLiteral("Code"),
                              QString::fromLatin1(kServiceCodeFull));
        settings.WriteSetting(kSettingsSection, QStringLiteral("LOGFULL"), QStringLiteral("1"));
        module.setPasswordOnConnect(false);
        service = std::make_unique<TForm1>(services);
        window = service.get();
        prompts.window = service.get();
        service->move(0, 0);
        service->show();
        service->AttachTransport(module);
        WaitFor([&] { return service->ReadsWatched() > 0; },
                [&] {
                    service->PageControl1->setCurrentWidget(service->TabLog);
                    for (const krd5::sim::ModemFragment& f :
                         {krd5::sim::ModemFragment{true, "AT+CSQ\r\n"},
                          krd5::sim::ModemFragment{false, "\r\n+CSQ: 21,0\r\n\r\nOK\r\n"},
                          krd5::sim::ModemFragment{true, "AT^SISO=0\r\n"},
                          krd5::sim::ModemFragment{false, "\r\nOK\r\n"},
                          krd5::sim::ModemFragment{false, "\r\n^SISW: 0,1\r\n"}})
                        module.sendMonitoringReport(f);
                    QTimer::singleShot(1500, [&] {
                        Shot(service.get(), "service-log");
                        service->close();
                        QApplication::exit(0);
                    });
                });
    };

    QTimer::singleShot(1200, [&] {
        Shot(&form1, "waiting");
        module.plug();
        WaitFor([&] { return form1.progressWindow().Showing(); },
                [&] {
                    QTimer::singleShot(400, [&] { Shot(&form1, "progress"); });
                    WaitFor([&] { return form1.ReadsWatched() > 0; },
                            [&] {
                                QTimer::singleShot(800, [&] {
                                    Shot(&form1, "main-screen");
                                    form1.EnterWizard();
                                    for (const WizardPageRow& row : kWizardPages) {
                                        form1.StepClick(row.index);
                                        Shot(&form1, (std::string("wizard-") + row.name).c_str());
                                    }
                                    // The log window with live records of every kind.
                                    TLogF& log = form1.logWindow();
                                    form1.ShowLogWindow();
                                    log.move(0, 0);
                                    log.resize(1000, 600);
                                    for (std::size_t b = 0; b < krd5::logs::kLogBoxCount; ++b)
                                        if (QCheckBox* box =
                                                log.FilterBox(static_cast<krd5::logs::LogBox>(b)))
                                            box->setChecked(true);
                                    for (const tduomenys& r : SampleRecords())
                                        module.sendLiveLogRecord(r);
                                    QTimer::singleShot(1000, [&] {
                                        Shot(&log, "log-window");
                                        form1.close();
                                        ServicePhase();
                                    });
                                });
                            });
                });
    });
    const int code = application.exec();
    std::printf("%d pictures\n", g_saved);
    return code;
}
