// Every screen of the configurator, in English and in Lithuanian with the shipped language file,
// passes the layout check: no cut text, no control outside its parent or under a scroll bar, no
// overlapping controls, and the main screen needs no scroll bar at the window's own size. The
// wizard's pages are taken from the window, so a new page is checked as it is added.

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "app/logs/log_window.h"
#include "app/main_screen.h"
#include "app/pages/gprs_page.h"
#include "app/program_info.h"
#include "app/prompts.h"
#include "app/sample_module.h"
#include "app/service_page.h"
#include "app/update_window.h"
#include "support/layout_check.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using krd5::testing::LayoutProblems;
using krd5::testing::ScrollBarsShown;

std::string Lines(const QStringList& found) {
    return found.join(QLatin1Char('\n')).toStdString();
}

class LayoutTest : public WindowTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name :
             {"comps.txt", "CID_Descriptions.txt", "CustomCIDSMS.txt", "APN.txt"}) {
            QFile::remove(folder.filePath(name));
            ASSERT_TRUE(
                QFile::copy(QString(KRD5_SOURCE_DATA_DIR "/") + name, folder.filePath(name)));
        }
        // The installed house of the pictures: every page shows its controls in use.
        module.setSerialNumber("000123456");
        StockSampleHouse(module);
        module.setPassword("1234");
        module.setPasswordOnConnect(true);
        prompts.inputAnswers = {QStringLiteral("1234")};
    }
    // The language of this run (0 English, 1 Lithuanian) on every window.
    void ApplyLanguage() {
        Run(200);
        const auto& lang = Languages().kalbos.at(static_cast<std::size_t>(GetParam()));
        window->ChooseLanguage(
            QString::fromStdU16String(LanguageTextToWide(lang.name, GetParam())));
        Run(10);
        ASSERT_EQ(Languages().CurrentLanguage, GetParam());
    }
    QString Screen(const QString& name) const {
        return (GetParam() == 0 ? QStringLiteral("English ") : QStringLiteral("Lithuanian ")) +
               name;
    }
    // The main window at its own size (client 1000 x 644) on a large screen: it needs no
    // scroll bar.
    void Check(const QString& name, QStringList& found) {
        window->FitToScreen(QSize(1920, 1080));
        Run(10);
        found << LayoutProblems(Screen(name), window.get());
        found << ScrollBarsShown(Screen(name), window->ScrollBox);
    }
    // Every wizard page the window holds, in page order.
    void CheckWizard(QStringList& found) {
        window->EnterWizard();
        for (int page = 0; page < window->Wizard1->count(); ++page) {
            window->StepClick(page);
            Run(10);
            if (window->CurrentWizardPage() != page) continue;  // a step this module lacks
            Check(QStringLiteral("wizard page %1 (%2)")
                      .arg(page)
                      .arg(window->Wizard1->widget(page)->objectName()),
                  found);
        }
        window->StepClick(0);
        window->LeaveWizard();
        Run(10);
    }
};

TEST_P(LayoutTest, EveryScreenOfTheConfiguratorIsReadable) {
    QStringList found;
    Start(false);
    ApplyLanguage();
    Check(QStringLiteral("waiting"), found);

    module.plug();
    for (int i = 0; i < 100 && !window->progressWindow().Showing(); ++i) Run(20);
    ASSERT_TRUE(window->progressWindow().Showing());
    found << LayoutProblems(Screen(QStringLiteral("progress")), &window->progressWindow());
    RunUntilRead();
    ASSERT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
    Check(QStringLiteral("main screen"), found);
    CheckWizard(found);
    Check(QStringLiteral("main screen after the wizard"), found);
    // The other work modes show controls of their own (the Magellan PC password, the alarm
    // server's control group, fewer inputs).
    for (WorkModeValue mode : {WorkModeValue::Advanced, WorkModeValue::Magellan}) {
        window->ApplyWorkMode(mode);
        Run(10);
        const QStringList before = found;
        CheckWizard(found);
        for (qsizetype i = before.size(); i < found.size(); ++i)
            found[i] += QStringLiteral(" (work mode %1)").arg(static_cast<int>(mode));
    }
    window->ApplyWorkMode(WorkModeValue::Communicator);

    // The APN finder open on the GPRS page at a location with its operators and APNs.
    window->page<GprsPage>().userNation = [] { return 141; };
    window->EnterWizard();
    window->StepClick(kPageGprs);
    window->page<GprsPage>().ButtonApnSearch->click();
    Run(10);
    ASSERT_TRUE(window->page<GprsPage>().PanelApnFinder->isVisible());
    Check(QStringLiteral("GPRS page with the APN finder"), found);
    window->page<GprsPage>().ButtonApnCancel->click();
    window->LeaveWizard();

    // The log window with a row of every kind it paints, all filters on.
    TLogF& log = window->logWindow();
    window->ShowLogWindow();
    log.resize(1000, 600);
    for (std::size_t b = 0; b < logs::kLogBoxCount; ++b)
        if (QCheckBox* box = log.FilterBox(static_cast<logs::LogBox>(b))) box->setChecked(true);
    for (const tduomenys& r : SampleLogRecords()) module.sendLiveLogRecord(r);
    Run(100);
    EXPECT_GT(log.VisibleRowCount(), 15);
    found << LayoutProblems(Screen(QStringLiteral("log window")), &log);
    log.hide();

    // The update window with every section it can show.
    TFormUpdate& update = window->UpdateWindow();
    update.Prepare({"http://example.com/KRD5Loader.exe", "http://example.com/firmware.bin", true,
                    "http://example.com/news"},
                   true);
    update.ShowCentred();
    Run(10);
    found << LayoutProblems(Screen(QStringLiteral("update window")), &update);
    update.close();
    EXPECT_EQ(Lines(found), "");
}

TEST_P(LayoutTest, TheServicePageAndTheMainScreenOfServiceModeAreReadable) {
    QSettings ini(folder.filePath("Settings.ini"), QSettings::IniFormat);
    ini.setValue("Settings/Code", QString::fromLatin1(kServiceCodeFull));
    ini.setValue("Settings/LOGFULL", QStringLiteral("1"));
    ini.sync();
    QStringList found;
    Start(true);
    ApplyLanguage();
    RunUntilRead();
    window->PageControl1->setCurrentWidget(window->TabLog);
    Run(600);
    Check(QStringLiteral("service page"), found);
    window->PageControl1->setCurrentWidget(window->TabMainScreen);
    Check(QStringLiteral("service mode main screen"), found);
    CheckWizard(found);
    Check(QStringLiteral("service mode main screen after the wizard"), found);
    // The log window of full-log mode, with its "RAW DATA" box and "Open log file".
    window->ShowLogWindow();
    window->logWindow().resize(1000, 600);
    found << LayoutProblems(Screen(QStringLiteral("full-log window")), &window->logWindow());
    EXPECT_EQ(Lines(found), "");
}

// The password box as the program shows it, first and after a wrong password.
TEST_P(LayoutTest, ThePasswordBoxIsReadable) {
    QStringList found;
    prompts.inputAnswers = {QStringLiteral("0000"), QStringLiteral("1234")};
    int shown = 0;
    prompts.whileOpen = [&](const ScriptedPrompts::Asked& asked) {
        if (asked.type != ScriptedPrompts::Asked::Type::Input) return;
        QtPrompts real([this]() -> QWidget* { return window.get(); });
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            ++shown;
            found << LayoutProblems(Screen(QStringLiteral("password box %1").arg(shown)), box);
            box->reject();
        });
        real.InputText(asked.title, asked.text, QString(), true);
    };
    Start(false);
    ApplyLanguage();
    module.plug();
    RunUntilRead();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Lines(found), "");
}

// The check fails, naming the control, when a known fault is put back: the parameter grid of
// an input at its old fixed width with the arrow columns widened to a header's minimum, a
// caption cut by a fixed width, two controls laid over each other, a page area taller than the
// window.
TEST_P(LayoutTest, TheCheckNamesAFaultPutBack) {
    StartAndRead();
    ApplyLanguage();
    window->EnterWizard();
    window->StepClick(kPageInputs);
    Run(10);
    QWidget* inputs = window->Wizard1->widget(kPageInputs);
    auto* grid = inputs->findChild<QTableWidget*>(QStringLiteral("GridParameters"));
    auto* ms = inputs->findChild<QLabel*>(QStringLiteral("LabelMs"));
    auto* type = inputs->findChild<QComboBox*>(QStringLiteral("ComboBoxInputType"));
    auto* function = inputs->findChild<QComboBox*>(QStringLiteral("ComboBoxFunction"));
    ASSERT_TRUE(grid && ms && type && function);
    function->setCurrentIndex(1);  // IN1 sends a Contact ID event: its grid and strip shown
    Q_EMIT function->activated(1);
    Run(10);
    ASSERT_TRUE(grid->isVisible());
    const int arrow = grid->columnWidth(2);
    QLabel* onTop = nullptr;
    const struct {
        const char* fault;
        std::function<void()> put, undo;
        const char* named;
    } faults[] = {
        {"grid",
         [&] {
             grid->setColumnWidth(2, 26);
             grid->setColumnWidth(6, 26);
         },
         [&] {
             grid->setColumnWidth(2, arrow);
             grid->setColumnWidth(6, arrow);
         },
         "GridParameters: column 6 ends"},
        {"cut", [&] { ms->setFixedWidth(4); },
         [&] {
             ms->setMinimumWidth(0);
             ms->setMaximumWidth(QWIDGETSIZE_MAX);
         },
         "LabelMs: \"ms\" needs"},
        {"overlap",
         [&] {
             onTop = new QLabel(QStringLiteral("NC"), type->parentWidget());
             onTop->setObjectName(QStringLiteral("LabelOnTop"));
             onTop->setGeometry(type->geometry().translated(4, 0));
             onTop->show();
         },
         [&] { delete onTop; }, "LabelOnTop"},
        {"scroll", [&] { window->ClientArea->setMinimumHeight(700); },
         [&] { window->ClientArea->setMinimumHeight(0); }, "ScrollBox: shows a vertical"},
    };
    for (const auto& f : faults) {
        QStringList found;
        f.put();
        Check(QStringLiteral("fault"), found);
        EXPECT_TRUE(Lines(found).find(f.named) != std::string::npos) << f.fault << ":\n"
                                                                     << Lines(found);
        f.undo();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("English")
                                                    : std::string("Lithuanian");
                         });

}  // namespace
}  // namespace krd5::app::testing
