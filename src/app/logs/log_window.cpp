/*
 * Builds the log window: a panel of filter boxes beside a table view over LogTableModel, and a
 * bottom bar with the module lamp, the loading progress and the buttons. Live rows arrive through
 * AddLogRows and AddRecord. Saved files go through a queue of pending names, a SavedLogLoader that
 * decodes them, and a timer tick that moves batches into the model and updates the progress bar
 * until the loader is done. Each append asks for one deferred scroll to the bottom unless paused.
 * The DATA column is sized by hand whenever the window or the filter panel changes size.
 */
#include "app/logs/log_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/logs/log_table_model.h"
#include "app/named_widget.h"
#include "logs/saved_log_loader.h"
#include "logs/saved_logs.h"
#include "qtlink/qt_timer_service.h"

namespace krd5::app {

namespace {

// Component names of the filter boxes, in the order of logs::LogBox.
constexpr std::array<const char*, logs::kLogBoxCount> kFilterBoxNames = {
    "CheckBoxSms",    "CheckBoxGprs1",  "CheckBoxGprs2",  "CheckBoxAlarmServer",
    "CheckBoxKeybus", "CheckBoxTech",   "CheckBoxCall",   "CheckBoxPstn",
    "CheckBoxInOut",  "CheckBoxSerial", "CheckBoxRawData"};

// Starting widths in pixels; the filter panel may grow past its width and the first two columns
// can be dragged, so FitDataColumn reads their current widths instead of these.
constexpr int kFilterPanelWidth = 170;
constexpr int kDateTimeWidth = 140;
constexpr int kShortWidth = 170;
constexpr int kDataColumnSlack = 40;
// Opened files: their rows are handed to the list every 20 ms, at most so many a time, which
// keeps each hand-over far below a tenth of a second.
constexpr std::chrono::milliseconds kLoadPace{20};
constexpr std::size_t kLoadRowsPerPace = 4 * logs::SavedLogLoader::kBatchRows;
// The progress bar counts in thousandths of the bytes read; see LoadTick.
constexpr int kProgressSteps = 1000;

// A 16-pixel round lamp on a transparent ground, bright green when on and dark green when off.
QPixmap LampPixmap(bool on) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(on ? QColor(0, 220, 0) : QColor(0, 70, 0));
    painter.drawEllipse(1, 1, 14, 14);
    return p;
}

}  // namespace

// Example: a 900-pixel window, a 170-pixel panel and columns of 140 and 170 give
// 900-170-140-170-40 = 380; a 500-pixel window would give -20, so 40 is used.
int LogDataColumnWidth(int windowWidth, int filterPanelWidth, int dateTimeWidth, int shortWidth) {
    return std::max(kDataColumnSlack,
                    windowWidth - filterPanelWidth - dateTimeWidth - shortWidth - kDataColumnSlack);
}

TLogF::TLogF(LogWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)) {
    setObjectName(QStringLiteral("LogF"));
    setWindowTitle(QStringLiteral("Log"));
    resize(900, 500);

    // Without injected timers the window makes and owns Qt-based ones, so services_.timers is
    // never null after this.
    if (!services_.timers) {
        ownTimers_ = std::make_unique<qtlink::QtTimerService>();
        services_.timers = ownTimers_.get();
    }
    // The model must exist before the boxes because each box's start state is pushed into it
    // below; without a decoder the rows use default LogTexts.
    model_ =
        new LogTableModel(services_.decoder ? services_.decoder->Texts() : logs::LogTexts{}, this);

    PanelFilters = new QWidget(this);
    PanelFilters->setObjectName(QStringLiteral("PanelFilters"));
    // At least its designed width, wider when a language's captions need it.
    PanelFilters->setMinimumWidth(kFilterPanelWidth);
    PanelFilters->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    PanelFilters->installEventFilter(this);
    auto* filters = new QVBoxLayout(PanelFilters);
    filters->setContentsMargins(6, 6, 6, 6);
    for (const logs::LogBoxInfo& info : logs::LogBoxes()) {
        const auto i = static_cast<std::size_t>(info.box);
        // The alarm-server box is named after the service; "Alarm server" until one is set.
        const QString caption =
            info.caption.empty() ? QStringLiteral("Alarm server")
                                 : QString::fromLatin1(info.caption.data(),
                                                       static_cast<qsizetype>(info.caption.size()));
        auto* box = new QCheckBox(caption, PanelFilters);
        box->setObjectName(QString::fromLatin1(kFilterBoxNames[i]));
        box->setChecked(info.checkedAtStart);
        // setChecked runs before toggled is connected, so the model is set directly here;
        // otherwise the filter would not match the boxes at start.
        model_->SetChecked(info.box, info.checkedAtStart);
        connect(box, &QCheckBox::toggled, this,
                [this, b = info.box](bool on) { FilterChanged(b, on); });
        filters->addWidget(box);
        filterBoxes_[i] = box;
    }
    // Only the box is hidden; its start state has already been applied to the model.
    FilterBox(logs::LogBox::RawData)->setVisible(services_.fullLog);
    filters->addSpacing(12);
    CheckBoxPause = new QCheckBox(QStringLiteral("PAUSE log auto scroll"), PanelFilters);
    CheckBoxPause->setObjectName(QStringLiteral("CheckBoxPause"));
    filters->addWidget(CheckBoxPause);
    filters->addStretch(1);

    LogList = new QTableView(this);
    LogList->setObjectName(QStringLiteral("LogList"));
    LogList->setModel(model_);
    LogList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LogList->setShowGrid(false);
    LogList->setWordWrap(false);
    LogList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogList->verticalHeader()->hide();
    LogList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of the font height plus 4 pixels keeps every row the same size.
    LogList->verticalHeader()->setDefaultSectionSize(LogList->fontMetrics().height() + 4);
    LogList->horizontalHeader()->setHighlightSections(false);
    LogList->setColumnWidth(LogTableModel::kColumnDateTime, kDateTimeWidth);
    LogList->setColumnWidth(LogTableModel::kColumnShort, kShortWidth);
    // The header does not stretch the DATA column; FitDataColumn sets its width.
    LogList->horizontalHeader()->setStretchLastSection(false);
    // Lets eventFilter catch the copy shortcut on the list.
    LogList->installEventFilter(this);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(6, 4, 6, 4);
    LabelModuleConnected = new QLabel(QStringLiteral("Module connected"), PanelBottom);
    LabelModuleConnected->setObjectName(QStringLiteral("LabelModuleConnected"));
    LedModuleConnected = new QLabel(PanelBottom);
    LedModuleConnected->setObjectName(QStringLiteral("LedModuleConnected"));
    LedModuleConnected->setPixmap(LampPixmap(false));
    ButtonClearLog = Named<QPushButton>(PanelBottom, "ButtonClearLog", QStringLiteral("Clear log"));
    ButtonOpenLog =
        Named<QPushButton>(PanelBottom, "ButtonOpenLog", QStringLiteral("Open log file"));
    ButtonSaveLog = Named<QPushButton>(PanelBottom, "ButtonSaveLog", QStringLiteral("Save log"));
    ButtonOpenLog->setVisible(services_.fullLog);
    ProgressOpenLog = new QProgressBar(PanelBottom);
    ProgressOpenLog->setObjectName(QStringLiteral("ProgressOpenLog"));
    ProgressOpenLog->setRange(0, kProgressSteps);
    ProgressOpenLog->setMaximumWidth(220);
    ButtonStopOpenLog =
        Named<QPushButton>(PanelBottom, "ButtonStopOpenLog", QStringLiteral("Stop"));
    bottom->addWidget(LabelModuleConnected);
    bottom->addWidget(LedModuleConnected);
    bottom->addStretch(1);
    bottom->addWidget(ProgressOpenLog);
    bottom->addWidget(ButtonStopOpenLog);
    // Keeps the progress bar and Stop hidden until a load begins.
    ShowLoading(false);
    bottom->addWidget(ButtonClearLog);
    bottom->addWidget(ButtonOpenLog);
    bottom->addWidget(ButtonSaveLog);
    connect(ButtonClearLog, &QPushButton::clicked, this, &TLogF::ClearLog);
    connect(ButtonOpenLog, &QPushButton::clicked, this, &TLogF::OpenLogFileClick);
    connect(ButtonStopOpenLog, &QPushButton::clicked, this, &TLogF::StopLoading);
    connect(ButtonSaveLog, &QPushButton::clicked, this, [this] {
        if (services_.saveLogs) services_.saveLogs();
    });

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(PanelFilters);
    middle->addWidget(LogList, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(middle, 1);
    root->addWidget(PanelBottom);
    FitDataColumn();
}

TLogF::~TLogF() {
    // A scheduled tick is stopped so LoadTick cannot run on a destroyed window.
    if (loadTimer_ != 0) services_.timers->stopTimer(loadTimer_);
    loader_.reset();  // the loading thread ends before the window goes
}

void TLogF::AddLogRows(const std::vector<logs::LogRow>& rows) {
    // An empty batch neither touches the model nor asks for a scroll.
    if (rows.empty()) return;
    model_->Append(rows);
    ScrollToNewRows();
}

void TLogF::AddRecord(const logs::DecodedRecord& record) {
    if (record.rows.empty()) return;
    model_->Append(record);
    ScrollToNewRows();
}

void TLogF::ScrollToNewRows() {
    // While paused nothing is queued; a scroll already queued covers every row added before it
    // runs.
    if (CheckBoxPause->isChecked() || scrollPending_) return;
    // The list lays the new rows out when control returns to the event loop; the scroll waits
    // for that, once for any number of rows added meanwhile.
    scrollPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPending_ = false;
            // Pause is checked again because it may have been set after the scroll was queued.
            if (!CheckBoxPause->isChecked()) LogList->scrollToBottom();
        },
        Qt::QueuedConnection);
}

void TLogF::ClearLog() {
    // Loading stops first so no batch of an opening file arrives after the list is emptied;
    // pending files are dropped too.
    StopLoading();
    model_->Clear();
}

void TLogF::OpenLogFiles(const QStringList& files) {
    // Files asked for during a load wait here; FinishLoading starts them after the current set.
    pendingFiles_ += files;
    if (!Loading()) StartLoading();
}

void TLogF::StartLoading() {
    // All pending files go to one loader in the order given; emptying the queue lets later
    // requests form the next set.
    if (pendingFiles_.isEmpty()) return;
    loadingFiles_ = pendingFiles_;
    pendingFiles_.clear();
    std::vector<std::filesystem::path> paths;
    for (const QString& f : loadingFiles_) paths.emplace_back(f.toStdString());
    // Saved records decode from the state the live records left (an SMS header before the
    // file's first text, say); the live decoder goes on untouched by the file.
    const logs::EventLogDecoder& decoder = services_.decoder ? *services_.decoder : ownDecoder_;
    // The loader gets a copy of the chosen decoder's state and clock; Steps mode decodes on each
    // tick instead of on a thread.
    loader_ = std::make_unique<logs::SavedLogLoader>(
        std::move(paths), services_.passPhrase, services_.fullLog, decoder.State(), decoder.Clock(),
        services_.loadOnThread ? logs::SavedLogLoader::Mode::Thread
                               : logs::SavedLogLoader::Mode::Steps);
    ShowLoading(true);
    // Each tick schedules the next, so at most one tick is pending; loadTimer_ keeps its id for
    // StopLoading and the destructor.
    loadTimer_ = services_.timers->startTimer(kLoadPace, [this] { LoadTick(); });
}

void TLogF::LoadTick() {
    // The timer that fired is spent; zeroing the id keeps StopLoading and the destructor from
    // stopping it again.
    loadTimer_ = 0;
    if (!loader_) return;
    std::vector<logs::LogRecordBatch> batches = loader_->Take(kLoadRowsPerPace);
    // Batches are appended in order, each as one insert of its listed rows.
    for (logs::LogRecordBatch& batch : batches) model_->Append(std::move(batch));
    if (!batches.empty()) ScrollToNewRows();
    const logs::SavedLogLoader::Progress p = loader_->CurrentProgress();
    if (p.bytesTotal > 0)
        ProgressOpenLog->setValue(static_cast<int>(p.bytesRead * kProgressSteps / p.bytesTotal));
    // When the loader is done no further tick is started.
    if (loader_->Done()) {
        FinishLoading();
        return;
    }
    loadTimer_ = services_.timers->startTimer(kLoadPace, [this] { LoadTick(); });
}

void TLogF::FinishLoading() {
    // The results are copied out before the loader is destroyed.
    const std::vector<logs::SavedLogLoader::FileResult> results = loader_->Results();
    loader_.reset();
    ShowLoading(false);
    for (const logs::SavedLogLoader::FileResult& r : results) {
        // Without a tell callback no file's problem is shown.
        if (!services_.tell) break;
        const QString file = QString::fromStdString(r.file.string());
        // Only the two damage statuses produce a message; any other status passes silently.
        if (r.status == logs::SavedLogResult::Status::NotHex)
            services_.tell(QStringLiteral("%1\n%2 (line %3): this is not a saved log of KRD5 "
                                          "Loader, or it is damaged. The rows before that line "
                                          "are shown; the rest of the file was skipped.")
                               .arg(QString::fromLatin1(r.error.c_str()), file)
                               .arg(r.badLine));
        else if (r.status == logs::SavedLogResult::Status::LineTooLong)
            services_.tell(QStringLiteral("%1 (line %2): the line is longer than any saved record; "
                                          "this is not a saved log of KRD5 Loader, or it is "
                                          "damaged. The rows before that line are shown; the "
                                          "rest of the file was skipped.")
                               .arg(file)
                               .arg(r.badLine));
    }
    // Files queued during this load start now, and the signal waits until that set ends as well.
    if (!pendingFiles_.isEmpty()) {
        StartLoading();
        return;
    }
    Q_EMIT logFilesOpened();
}

void TLogF::StopLoading() {
    // Pending files are dropped even when nothing is loading.
    pendingFiles_.clear();
    // The signal is emitted only when a load was actually running.
    if (!loader_) return;
    if (loadTimer_ != 0) services_.timers->stopTimer(loadTimer_);
    loadTimer_ = 0;
    loader_.reset();
    ShowLoading(false);
    Q_EMIT logFilesOpened();
}

void TLogF::ShowLoading(bool on) {
    // The bar starts from zero each time it is shown or hidden.
    ProgressOpenLog->setValue(0);
    ProgressOpenLog->setVisible(on);
    ButtonStopOpenLog->setVisible(on);
}

void TLogF::OpenLogFileClick() {
    // Without a chooser the button does nothing; a cancelled dialog gives an empty list, which
    // StartLoading ignores.
    if (!services_.chooseLogFiles) return;
    const QStringList files = services_.chooseLogFiles();
    OpenLogFiles(files);
}

QString TLogF::CopySelection() {
    // The indexes are listed rows, which Row maps through the current filter; they come in
    // selection order, hence the sort by row.
    QModelIndexList selected = LogList->selectionModel()->selectedRows();
    if (selected.isEmpty()) return {};
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& index : selected) {
        const logs::LogRow row = model_->Row(index.row());
        text +=
            QString::fromLatin1(row.dateTime.data(), static_cast<qsizetype>(row.dateTime.size())) +
            QLatin1Char('\t') + QString::fromStdU16String(row.entry) + QLatin1Char('\t') +
            QString::fromStdU16String(row.data) + QStringLiteral("\r\n");
    }
    QApplication::clipboard()->setText(text);
    return text;
}

void TLogF::SetModuleConnected(bool on) {
    // The pixmap is redrawn only when the state changes.
    if (on == moduleConnected_) return;
    moduleConnected_ = on;
    LedModuleConnected->setPixmap(LampPixmap(on));
}

void TLogF::SetAlarmServerCaption(const QString& caption) {
    FilterBox(logs::LogBox::AlarmServer)->setText(caption);
}

int TLogF::RowCount() const {
    return model_->AllRowCount();
}
int TLogF::VisibleRowCount() const {
    return model_->rowCount();
}

void TLogF::FilterChanged(logs::LogBox box, bool on) {
    // Focus goes back to the list after a box is clicked, so the copy shortcut, caught only on the
    // list, works without clicking it first.
    model_->SetChecked(box, on);
    LogList->setFocus();
}

void TLogF::FitDataColumn() {
    // Uses the panel's current width, which can exceed 170 when the captions are longer, and the
    // present widths of the first two columns.
    LogList->setColumnWidth(LogTableModel::kColumnData,
                            LogDataColumnWidth(width(), PanelFilters->width(),
                                               LogList->columnWidth(LogTableModel::kColumnDateTime),
                                               LogList->columnWidth(LogTableModel::kColumnShort)));
}

void TLogF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitDataColumn();
}

bool TLogF::eventFilter(QObject* watched, QEvent* event) {
    // The panel's width can change without the window resizing, for example when captions change,
    // so its resizes refit the DATA column too.
    if (watched == PanelFilters && event->type() == QEvent::Resize) FitDataColumn();
    if (watched == LogList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySelection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace krd5::app
