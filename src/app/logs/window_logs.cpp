/*
 * Assembles the window's logs around one set of live logs: a decoder using the UI language's
 * phrases, a saver into the log folder and a dispatcher whose decoded records, status blocks and
 * GPRS lines go to the log window, the service page's live panel and this object's statusArrived.
 * The constructor does all the wiring. Bind and Unbind attach the dispatcher to the link and
 * detach it, and both need services_.link set.
 */
#include "app/logs/window_logs.h"

#include <QFileDialog>
#include <QPushButton>

#include "app/desktop_services.h"
#include "app/logs/live_log_dispatcher.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
#include "app/named_widget.h"
#include "app/prompts.h"
#include "app/service_page.h"
#include "app/ui_language.h"
#include "link/secrets.h"
#include "link/tkrd2.h"

namespace krd5::app {

// liveLogs_ and decoder_ are built before the body runs, which hands them to the saver and the
// dispatcher.
WindowLogs::WindowLogs(WindowLogsServices services, QWidget* window, ServicePage& service)
    : QObject(window),
      services_(std::move(services)),
      decoder_(logs::LogTexts{[](int n) { return GetPhraseWide(n); },
                              [](std::string_view s) { return LanguageTextToWide(s); }}) {
    const std::filesystem::path folder =
        services_.logFolder.isEmpty() ? logs::DefaultLogFolder()
                                      : std::filesystem::path(services_.logFolder.toStdString());
    saver_ = std::make_unique<LogSaver>(liveLogs_, folder, Secrets().logPassPhrase,
                                        [](const QString& path) { return ShowInExplorer(path); });
    // The dispatcher gets *saver_, so the saver has to be made first. The dispatcher is a child of
    // this object.
    dispatcher_ = new LiveLogDispatcher(liveLogs_, decoder_, *saver_, services_.fullLog, this);

    showButton_ = Named<QPushButton>(&service, "ButtonShowLogWindow2", "Show log window");
    connect(showButton_, &QPushButton::clicked, this, &WindowLogs::ShowLogWindow);
    LiveLogPanelServices live;
    live.showLogForm = [this] { ShowLogWindow(); };
    live.saveLogs = [this] { Save(true); };
    live.getEventLog = [this] {
        constexpr std::uint8_t kWholeLog = 2;
        services_.link->RequestEventLog(kWholeLog);
        services_.link->EndOfExchange();
    };
    live.chooseKeybusFile = [this] {
        return services_.prompts->SaveFileName(QStringLiteral("Save"), QString(),
                                               QStringLiteral("Text files (*.txt)|*.txt"),
                                               QString());
    };
    panel_ = new LiveLogPanel(live, &service);
    service.AddLiveLogs(showButton_, panel_);

    LogWindowServices s;
    s.fullLog = services_.fullLog;
    s.decoder = &decoder_;
    s.passPhrase = Secrets().logPassPhrase;
    s.chooseLogFiles = [this] {
        const QString from = QString::fromStdString(saver_->Folder().string());
        // A supplied chooser wins. Otherwise Qt's dialog opens in the saver's folder with the log
        // window as its parent; logForm_ is set by the time this runs.
        if (services_.chooseLogFiles) return services_.chooseLogFiles(from);
        return QFileDialog::getOpenFileNames(logForm_, QStringLiteral("Open log file"), from,
                                             QStringLiteral("Log files (*.gsl);;All files (*)"));
    };
    s.saveLogs = [this] { Save(true); };
    s.tell = [this](const QString& text) {
        services_.prompts->Message(text, DialogKind::Error, kButtonOk);
    };
    // The log window's parent is the main window, not this object.
    logForm_ = new TLogF(s, window);
    connect(dispatcher_, &LiveLogDispatcher::recordDecoded, logForm_, &TLogF::AddRecord);
    // This needs logForm_, so it runs only after the window exists.
    NameAlarmServerBox();
    connect(dispatcher_, &LiveLogDispatcher::statusArrived, panel_, &LiveLogPanel::ShowStatus);
    connect(dispatcher_, &LiveLogDispatcher::statusArrived, this, &WindowLogs::statusArrived);
    connect(dispatcher_, &LiveLogDispatcher::gprsLineAdded, panel_, [this](const QString& line) {
        // A missing gprsLogInView callback counts as not in view.
        panel_->GprsLineAdded(line, services_.gprsLogInView && services_.gprsLogInView());
    });
    connect(dispatcher_, &LiveLogDispatcher::gprsLogSaved, panel_, &LiveLogPanel::ClearGprsBox);
    dispatcher_->putRegisters = [this] { return panel_->PutRegisters(); };
}

// This is defined here, where LogSaver is complete, as the std::unique_ptr member requires.
WindowLogs::~WindowLogs() = default;

void WindowLogs::Bind() {
    // This dereferences services_.link, so a link must be given before binding.
    dispatcher_->Bind(*services_.link);
}

void WindowLogs::Unbind() {
    dispatcher_->Unbind(*services_.link);
}

void WindowLogs::ModuleConnected(bool connected) {
    logForm_->SetModuleConnected(connected);
}

void WindowLogs::Save(bool showResult) {
    saver_->Save(showResult);
}

void WindowLogs::NameAlarmServerBox() {
    // With no name callback, the caption stays as it was.
    if (services_.alarmServerName) logForm_->SetAlarmServerCaption(services_.alarmServerName());
}

void WindowLogs::ShowLogWindow() {
    logForm_->show();
    logForm_->raise();
}

}  // namespace krd5::app
