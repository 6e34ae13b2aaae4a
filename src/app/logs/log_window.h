#pragma once
// TLogF, the log window: the decoded event-log rows in a three-column list painted with each
// row's colour, the filter boxes of the row kinds, the pause of the auto scroll, Ctrl+C, and the
// buttons that clear the list, open saved record logs and save the run's logs. It is created
// once at start and only shown and hidden afterwards.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/timer_service.h"
#include "logs/event_log_decoder.h"
#include "logs/log_filters.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace krd5::logs {
class SavedLogLoader;
}

namespace krd5::app {

class LogTableModel;

struct LogWindowServices {
    bool fullLog = false;  // LOGFULL = 1: "RAW DATA" and "Open log file" are shown
    // Saved logs are opened with this decoder (the one live records go through, when given).
    logs::EventLogDecoder* decoder = nullptr;
    std::string passPhrase;  // of the saved record logs
    // The open dialog: several existing files; empty when cancelled.
    std::function<QStringList()> chooseLogFiles;
    // "Save log": the run's logs saved, the result shown.
    std::function<void()> saveLogs;
    // A file that is not a saved log of ours: told to the user.
    std::function<void(const QString&)> tell;
    // Paces the hand-over of opened files' rows; Qt's timers when none is given.
    TimerService* timers = nullptr;
    // Opened files are read and decoded on a thread of their own; false: a batch at each pace
    // (tests on a virtual clock).
    bool loadOnThread = true;
};

class TLogF : public QWidget {
    Q_OBJECT
  public:
    explicit TLogF(LogWindowServices services, QWidget* parent = nullptr);
    ~TLogF() override;

    // Appends rows; the date-time of each is already set. Unless "PAUSE log auto scroll" is
    // checked the last new row is scrolled into view.
    void AddLogRows(const std::vector<logs::LogRow>& rows);
    // Appends the rows of a decoded record (kept as the record; their texts are made again
    // when shown).
    void AddRecord(const logs::DecodedRecord& record);
    // Stops an opening and removes every row.
    void ClearLog();
    // The files are read and decoded in turn off the window's thread; their rows are appended
    // in order as they come, with a progress bar and "Stop". Files opened while others load
    // follow them.
    void OpenLogFiles(const QStringList& files);
    bool Loading() const { return loader_ != nullptr; }
    // Stops the opening: the rows that came stay.
    void StopLoading();
    // The selected rows in list order, one a line: date-time TAB entry TAB data CR LF. When a
    // row is selected the text is put on the clipboard.
    QString CopySelection();
    void SetModuleConnected(bool on);
    bool ModuleConnected() const { return moduleConnected_; }
    // The alarm-server box shows the service's name.
    void SetAlarmServerCaption(const QString& caption);

    int RowCount() const;         // every row, shown or not
    int VisibleRowCount() const;  // the rows the filters show
    QTableView* List() const { return LogList; }
    QCheckBox* FilterBox(logs::LogBox box) const {
        return filterBoxes_[static_cast<std::size_t>(box)];
    }

    // ---- Controls (component names as in the language file) ----
    QWidget* PanelFilters = nullptr;
    QTableView* LogList = nullptr;
    QCheckBox* CheckBoxPause = nullptr;
    QWidget* PanelBottom = nullptr;
    QLabel* LabelModuleConnected = nullptr;
    QLabel* LedModuleConnected = nullptr;
    QPushButton* ButtonClearLog = nullptr;
    QPushButton* ButtonOpenLog = nullptr;
    QPushButton* ButtonSaveLog = nullptr;
    QProgressBar* ProgressOpenLog = nullptr;
    QPushButton* ButtonStopOpenLog = nullptr;

  Q_SIGNALS:
    // The files opened are all read (or the opening was stopped).
    void logFilesOpened();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FilterChanged(logs::LogBox box, bool on);
    void OpenLogFileClick();
    void FitDataColumn();
    void ScrollToNewRows();
    void StartLoading();
    void LoadTick();
    void FinishLoading();
    void ShowLoading(bool on);

    LogWindowServices services_;
    logs::EventLogDecoder ownDecoder_;
    std::unique_ptr<TimerService> ownTimers_;
    LogTableModel* model_ = nullptr;
    std::unique_ptr<logs::SavedLogLoader> loader_;
    QStringList loadingFiles_;
    QStringList pendingFiles_;
    TimerService::TimerId loadTimer_ = 0;
    std::array<QCheckBox*, logs::kLogBoxCount> filterBoxes_{};
    bool moduleConnected_ = false;
    bool scrollPending_ = false;
};

// The DATA column's width: the window width less the filter panel, the DATETIME and SHORT
// columns and 40 pixels (never below 40).
int LogDataColumnWidth(int windowWidth, int filterPanelWidth, int dateTimeWidth, int shortWidth);

}  // namespace krd5::app
