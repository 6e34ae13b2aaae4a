#pragma once
// A configurator window on a virtual clock, with the module simulator as its module, scripted
// prompts and a program folder of its own holding a small two-language comps.txt.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/main_window.h"
#include "app/progress_window.h"
#include "lang/language.h"
#include "link/timer_service.h"
#include "scripted_prompts.h"
#include "sim/module_simulator.h"

namespace krd5::app::testing {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "app_window_test";
    static char* argv[] = {name, nullptr};
    // Kept to the very end of the process: destroying it among the other statics at exit is
    // too late for Qt's own globals.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Phrase texts of the test languages: "<prefix><n>" unless given here.
inline QByteArray TestLanguage(const char* name, int charset, const char* prefix, bool english) {
    QByteArray out;
    out += QByteArray("%") + name + "\t" + QByteArray::number(charset) + "\t0\r\n";
    out += QByteArray("=Form1\t") + (english ? "KRD5 Loader" : "KRD5 Programa") + "\r\n";
    out += QByteArray("&LabelPleaseConnect\tTTntLabel\t") +
           (english ? "Please connect KRD module..." : "Prijunkite KRD moduli...") + "\t\r\n";
    out += QByteArray("&ButtonManualConfiguration\tTTntButton\t") +
           (english ? "Manual Configuration" : "Rankinis nustatymas") + "\t\r\n";
    out += QByteArray("&RadioMagellan\tTTntRadioButton\tMagellan\t\r\n");
    out += QByteArray("&LabelOpenedFile\tTTntLabel\t") + (english ? "None" : "Nieko") + "\t\r\n";
    out += QByteArray("=Form5\t") + (english ? "KRD5 Loader" : "KRD5 Programa") + "\r\n";
    out += QByteArray("&Label2\tTTntLabel\t") +
           (english ? "Reading KRD3 Settings" : "Skaitomi nustatymai") + "\t\r\n";
    for (int n = 1; n <= kProgramPhraseCount; ++n) {
        QByteArray text = QByteArray(prefix) + QByteArray::number(n);
        if (n == 54) text = QByteArray(prefix) + "Communicator\\first line\\second line";
        out += "$" + text + "\r\n";
    }
    return out;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        Languages().Clear();
        ASSERT_TRUE(folder.isValid());
        WriteFile("comps.txt",
                  TestLanguage("English", 0, "E", true) + TestLanguage("Testish", 186, "T", false));
        // The events the simulated module's inputs hold, so that no input shows a missing one.
        WriteFile("CID_Descriptions.txt",
                  "Burglary\t1130\tPartition\tZONE\t1\ttrue\t480\r\n"
                  "Fire\t1110\tpartition\tzone\t1\t1\t473\r\n"
                  "Panic\t1120\tpartition\tzone\t1\t1\t482\r\n");
        module.setFirmware(150, 'm');
        module.setSerialNumber("SIM0042");
    }
    void TearDown() override {
        window.reset();
        Languages().Clear();
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Creates the window; the module is plugged in when plugged is true.
    void Start(bool plugged = true) {
        MainWindowServices s;
        s.timers = &clock;
        s.prompts = &prompts;
        s.programFolder = folder.path();
        s.settingsPath = folder.filePath("Settings.ini");
        s.logFolder = folder.filePath("Logs");
        s.terminate = [this](int code) { terminated = code; };
        s.openDocument = [this](const QString& path) {
            opened.push_back(path);
            return documentsOpen;
        };
        s.openWebAddress = [this](const QUrl& url) {
            webOpened.push_back(url.toString());
            return true;
        };
        window = std::make_unique<TForm1>(s);
        window->show();
        if (!plugged) module.unplug();
        window->AttachTransport(module);
    }
    // Lets virtual time pass and the widgets update.
    void Run(int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    // Starts with the module plugged in and runs until the read is over.
    void StartAndRead() {
        Start(true);
        RunUntilRead();
    }
    // Runs until the next read's watch has ended (at most 60 s of virtual time).
    void RunUntilRead() {
        const int before = window->ReadsWatched();
        for (int i = 0; i < 1200 && window->ReadsWatched() == before; ++i) Run(50);
        Run(10);
    }
    QString Phrase(const char* prefix, int n) const {
        return QString::fromLatin1(prefix) + QString::number(n);
    }

    QTemporaryDir folder;
    VirtualClock clock;
    ScriptedPrompts prompts;
    sim::ModuleSimulator module{clock};
    std::unique_ptr<TForm1> window;
    int terminated = -1;
    std::vector<QString> opened;     // documents handed to the system
    bool documentsOpen = true;       // whether the system has a program for them
    std::vector<QString> webOpened;  // web addresses handed to the browser
};

}  // namespace krd5::app::testing
