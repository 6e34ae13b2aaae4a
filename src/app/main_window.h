#pragma once
// TForm1, the configurator's main window: a shell of screens (waiting, main screen, wizard),
// the step buttons, the status bar and the language switch. It drives config::ModuleSession,
// the connection sequence krd5 runs too, with its password box and progress window; the
// wizard's pages come from their table (app/pages/wizard_pages) and hear of the module through
// their virtual functions; the main screen is MainScreen. Every timer runs on the TimerService
// the window is given, the one the module link runs on as well; every question goes through
// Prompts.

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_timer.h"
#include "app/blinker.h"
#include "app/local_settings.h"
#include "app/logs/window_logs.h"
#include "app/main_screen.h"
#include "app/pages/wizard_pages.h"
#include "app/status_bar.h"
#include "app/step_column.h"
#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/module_session.h"
#include "config/write_plan.h"
#include "lang/data_files.h"
#include "link/link_driver.h"
#include "link/tkrd2.h"
#include "qtlink/qt_link_driver.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTreeWidgetItem;

namespace krd5::update {
class UpdateChecker;
}

namespace krd5::app {

class LiveLogPanel;
class MainScreen;
class Prompts;
class ServicePage;
class SessionView;
class TForm5;
class TLogF;
class TFormUpdate;

struct MainWindowServices {
    TimerService* timers = nullptr;  // the window's timers and the module link run on it
    Prompts* prompts = nullptr;
    QString programFolder;     // data files and manuals
    QString settingsPath;      // Settings.ini in the program folder
    QString userSettingsPath;  // its per-user stand-in when that folder is read-only (empty: none)
    QString logFolder;         // the run's log files (empty: the default log folder)
    // Ends the program with an exit code (Cancel at the password box, a bad Contact ID catalogue).
    std::function<void(int)> terminate;
    // Opens a document with the system's handler; false when nothing could open it.
    std::function<bool(const QString&)> openDocument;
    // The open dialog of saved logs (several files); empty: Qt's file dialog.
    std::function<QStringList(const QString& folder)> chooseLogFiles;
    // Opens a web address in the system's browser (the update window's links).
    std::function<bool(const QUrl&)> openWebAddress;
};

using WorkModeValue = config::WorkMode;

// The hidden labels that carry the texts of the window's actions (no module to send to...).
void AddActionTexts(QWidget* window);

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(const MainWindowServices& services, QWidget* parent = nullptr);
    ~TForm1() override;

    TKRD2& link() { return *link_; }
    TForm5& progressWindow() { return *form5_; }
    TLogF& logWindow() { return logs_->Window(); }
    const logs::LiveLogs& liveLogs() const { return logs_->Live(); }
    MainScreen& mainScreen() const { return *mainScreen_; }
    ServicePage& servicePage() const { return *servicePage_; }
    // The wizard page at a page index (nullptr outside the table), and the page of a class.
    Page* WizardPage(int index) const { return pages_->at(index); }
    template <class P>
    P& page() const {
        return pages_->Get<P>();
    }
    TFormUpdate& UpdateWindow() const { return *formUpdate_; }
    update::UpdateChecker& UpdateChecks() const { return *updateChecks_; }
    // Connects a transport and starts it. A transport that reports on the window's thread (the
    // simulator) is attached directly; one with threads of its own (USB) through the Qt driver,
    // which hands its calls to the window's thread in order.
    enum class TransportThreads { Window, Own };
    void AttachTransport(ModuleTransport& transport,
                         TransportThreads threads = TransportThreads::Window);
    // A module that is present but cannot be opened (permissions): told once, in the status bar
    // and a message box.
    void ShowTransportError(const QString& text);
    // The windows a language is applied to.
    QList<QWidget*> Windows() const;

    // ---- What the window shows ----
    enum class Screen { Waiting, MainScreen, Wizard };
    Screen CurrentScreen() const;
    int CurrentWizardPage() const;
    QString ModuleLabel() const;
    QString StatusPanelText(int panel) const;
    bool StatusLampOn() const { return statusBar_->LampOn(); }
    bool GprsLockShown() const { return pages_->GprsLockShown(); }
    WorkModeValue WorkMode() const { return cfg_.workMode; }
    const config::ModuleKind& Kind() const { return cfg_.kind; }
    const config::ModuleConfiguration& Configuration() const { return cfg_; }
    const QString& OpenedTemplate() const { return openedFile_; }
    bool StartupDone() const { return languagesTried_; }
    // Reads whose watch has ended (done or failed).
    int ReadsWatched() const { return readsWatched_; }

    // ---- Actions of the window (the buttons call these) ----
    void GoToStep(int page);
    void StepClick(int page);
    void ReStackSteps();
    // Toggles the font of the controls (and tree rows) between bold and plain six times.
    void Blink(const QList<QWidget*>& controls, const QList<QTreeWidgetItem*>& rows = {});
    void ApplyWorkMode(WorkModeValue mode);
    void EnterWizard();
    void LeaveWizard();
    // As if the user chose the language in the list on the main screen.
    void ChooseLanguage(const QString& shownName);
    // The window's size for a screen of this size (client 1000 x 644, scroll bars on small
    // screens).
    void FitToScreen(const QSize& screen);
    // Starts a read as the service button does (100 ms later).
    void ReadSettings();
    // "Check for updates" on the main screen.
    void CheckForUpdates();
    // "Send data to Module", "Set settings to factory default", "Save New Template", "Load
    // Template", the manual buttons.
    void SendAllSettings();
    void FactoryDefault();
    void SaveTemplate();
    void LoadTemplate();
    void OpenManual(bool wiring);
    // The run's live logs saved into the log folder; with showResult the file manager shows them.
    void SaveLogs(bool showResult) { logs_->Save(showResult); }
    void ShowLogWindow() { logs_->ShowLogWindow(); }

    // ---- Controls (component names as in the language file) ----
    QScrollArea* ScrollBox = nullptr;
    QWidget* ClientArea = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabLog = nullptr;
    QWidget* TabReporting = nullptr;
    QWidget* TabInputsOutputs = nullptr;
    QWidget* TabNames = nullptr;
    QWidget* TabMainScreen = nullptr;
    QWidget* TabWizard = nullptr;
    QWidget* Like_komponentai = nullptr;
    QLabel* ImageBackground = nullptr;
    QLabel* LabelPleaseConnect = nullptr;
    QPushButton* ButtonLoadTemplate = nullptr;
    // Wizard
    QWidget* StepPanel = nullptr;
    QLabel* LabelWizardTitle = nullptr;
    QLabel* StepMarker = nullptr;
    QPushButton* ButtonSendData = nullptr;
    QPushButton* ButtonSaveTemplate = nullptr;
    QPushButton* ButtonCancel2 = nullptr;
    QPushButton* ButtonShowLogWindow = nullptr;   // below the steps, firmware 150 and later
    QPushButton* ButtonShowLogWindow2 = nullptr;  // on the service page
    LiveLogPanel* LivePanel = nullptr;            // the service page's live logs
    QStackedWidget* Wizard1 = nullptr;
    // Status bar
    std::array<QLabel*, 4> StatusPanels{};
    QLabel* StatusLed = nullptr;

    QPushButton* StepButton(int page) const { return steps_->StepButton(page); }

  Q_SIGNALS:
    void languageApplied();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWindow();
    void BuildWizard();
    void BuildLogs();
    void ConnectMainScreen();
    void LoadLanguages();
    void LanguageChange(bool byUser);
    void DeriveRunTimeTexts();
    void BuildSession();
    void Connected();
    void Disconnected();
    void BuildUpdateCheck();
    void RefreshPages();
    void LampTimerTimer();
    void ApplyModuleKind();
    void RunPlan(const config::WritePlan& plan);
    void ShowPlanError(const config::PlanError& error);
    void RefreshContext();
    std::string CurrentLanguageName() const;
    void ShowPages(bool show);
    void ShowModuleLabel();
    void UpdateTemplateButtons();
    bool WorkModeChangeAllowed();

    MainWindowServices services_;
    LocalSettings settings_;
    StartSettings start_;
    std::unique_ptr<TKRD2> link_;
    std::unique_ptr<config::ModuleSession> session_;
    std::unique_ptr<SessionView> sessionView_;
    std::unique_ptr<LinkDriver> driver_;
    std::unique_ptr<qtlink::QtLinkDriver> qtDriver_;
    ModuleTransport* transport_ = nullptr;
    TForm5* form5_ = nullptr;
    MainScreen* mainScreen_ = nullptr;
    ServicePage* servicePage_ = nullptr;
    WizardPages* pages_ = nullptr;
    StepColumn* steps_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    TFormUpdate* formUpdate_ = nullptr;
    std::unique_ptr<update::UpdateChecker> updateChecks_;
    std::vector<TCustomCIDSMS> customSms_;
    config::ModuleConfiguration cfg_;
    config::ConfigContext ctx_;

    AppTimer languageTimer_;
    AppTimer refreshTimer_;  // ChangeSettingsTimer
    AppTimer lampTimer_;
    Blinker blinker_;
    WindowLogs* logs_ = nullptr;

    bool templateLoaded_ = false;
    QString templateFolder_;  // where the last template was saved or opened
    MainScreen::CardSource CardSourceNow() const {
        return link_->Connected() ? MainScreen::CardSource::Module
               : templateLoaded_  ? MainScreen::CardSource::Template
                                  : MainScreen::CardSource::None;
    }
    bool inWizard_ = false;
    bool workModeConfirmed_ = false;
    bool languagesTried_ = false;
    bool customSmsChecked_ = false;
    bool closing_ = false;
    bool settingsShown_ = false;  // the pages show a read (or a template) of this module
    int readsWatched_ = 0;
    // The next page refresh shows the module's own settings (a read or a recorded template).
    bool moduleSettingsRefresh_ = false;  // reads whose watch ended (done or failed)
    QString openedFile_;
};

}  // namespace krd5::app
