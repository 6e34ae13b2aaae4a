/*
 * Edits the PGM phone records as a list: a row number, the phone, and a tick column for each of
 * two remote-controlled outputs, beside a read-only memo that explains the commands. A click on a
 * phone cell opens an in-place editor whose text goes to config::SetPgmPhone. A click or a Space
 * press on a tick cell toggles that output through config::ToggleRemoteOutput, and "Clear
 * selected" resets the current row. Each change repaints every row from the configuration and
 * emits edited(). Repaint blocks the grid's signals and sets painting_, so its own setText calls
 * are not taken as edits. Captions come from language phrases, from a users-page caption, and from
 * hidden check boxes whose texts title the tick columns.
 */
#include "app/pages/outputs_control_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui_language.h"
#include "config/page_actions.h"
#include "lang/language.h"

namespace krd5::app {

using config::kInputCount;
using config::kOutputCount;
using config::PgmPhoneRecord;
using config::tInput;
using config::tOutput;
namespace outputbits = config::outputbits;

namespace {

// Phrase numbers in the language file for the column titles and for the list's tooltip.
constexpr int kPhraseNumber = 40, kPhrasePhone = 41, kPhraseCommand = 42, kPhraseListHint = 103;
// The explanation: phrase numbers, 0 an empty line; indented lines start with five blanks.
constexpr int kMemoLines[] = {44, 45, 46, 47, 0, 48, 49, 50, 51, 0, 52};
// Retranslate finds these by linear search; each listed line gets five leading blanks.
constexpr int kIndented[] = {45, 46, 47, 49, 50, 51};
// The users page's button whose caption "Clear selected" takes.
constexpr char kUsersClearButton[] = "ButtonClearNumber";

// A component's text in the current language ("" when the language has none).
QString CaptionOf(const char* form, const char* component) {
    const LanguageTable& table = Languages();
    // With no valid current language the result is empty, and callers keep their designed text.
    if (table.CurrentLanguage < 0 ||
        static_cast<std::size_t>(table.CurrentLanguage) >= table.kalbos.size())
        return {};
    // The search returns the first component of that name inside the first form whose name
    // matches.
    for (const tforma& f : table.kalbos[static_cast<std::size_t>(table.CurrentLanguage)].forms) {
        if (f.name != form) continue;
        for (const tkomponentas& c : f.components)
            if (c.name == component) return LanguageText(table, c.text);
    }
    return {};
}

// The tick of an output column sits in the middle of its cell, under the centred title.
class CentredTick : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // With the decoration placed on top and centred, the tick icon sits in the middle of the
        // cell.
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationAlignment = Qt::AlignCenter;
        option->displayAlignment = Qt::AlignCenter;
    }
};

QIcon CheckImage() {
    // The style's apply-button icon serves as the tick; an empty QIcon clears a cell.
    return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
}

}  // namespace

OutputsControlPage::OutputsControlPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    static const char* const kCheckNames[kOutputCount] = {
        "CheckBoxControlOc1", "CheckBoxControlOc2", "CheckBoxControlRelay1",
        "CheckBoxControlRelay2"};
    // Retranslate uses the texts of the first two boxes as the titles of the two tick columns.
    static const char* const kCheckTexts[kOutputCount] = {"OC1 (1)", "OC2 (2)", "Relay 1 (3)",
                                                          "Relay 2 (4)"};
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    auto* left = new QVBoxLayout;
    GridOutputsControl = new QTableWidget(kRows, 4, body());
    GridOutputsControl->setObjectName(QStringLiteral("GridOutputsControl"));
    GridOutputsControl->verticalHeader()->hide();
    GridOutputsControl->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridOutputsControl->setSelectionMode(QAbstractItemView::SingleSelection);
    // NoEditTriggers leaves editItem in CellClicked as the only way to start editing a phone.
    GridOutputsControl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are the font height plus 6 px tall.
    GridOutputsControl->verticalHeader()->setDefaultSectionSize(
        GridOutputsControl->fontMetrics().height() + 6);
    GridOutputsControl->setColumnWidth(kNumberColumn, 40);
    GridOutputsControl->setColumnWidth(kPhoneColumn, 150);
    GridOutputsControl->setColumnWidth(kOutput1Column, 80);
    GridOutputsControl->setColumnWidth(kOutput2Column, 80);
    // The minimum width is the sum of the four column widths plus 24 px.
    GridOutputsControl->setMinimumWidth(40 + 150 + 80 + 80 + 24);
    for (int column : {kOutput1Column, kOutput2Column})
        GridOutputsControl->setItemDelegateForColumn(column, new CentredTick(GridOutputsControl));
    GridOutputsControl->setToolTip(
        QStringLiteral("Click a number to change it; only digits are kept"));
    GridOutputsControl->installEventFilter(this);
    left->addWidget(GridOutputsControl, 1);
    ButtonClearSelected = new QPushButton(QStringLiteral("Clear selected"), body());
    ButtonClearSelected->setObjectName(QStringLiteral("ButtonClearSelected"));
    left->addWidget(ButtonClearSelected, 0, Qt::AlignLeft);
    for (int o = 0; o < kOutputCount; ++o) {
        // They name the outputs (list titles, summary); the list itself switches them.
        auto* box = new QCheckBox(QLatin1String(kCheckTexts[o]), body());
        box->setObjectName(QLatin1String(kCheckNames[o]));
        // The boxes stay hidden; only their texts are used.
        box->hide();
        CheckBoxControl[static_cast<std::size_t>(o)] = box;
    }
    columns->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    MemoOutputsControl = new QPlainTextEdit(body());
    MemoOutputsControl->setObjectName(QStringLiteral("MemoOutputsControl"));
    MemoOutputsControl->setReadOnly(true);
    MemoOutputsControl->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    right->addWidget(MemoOutputsControl, 1);
    GridCommands = new QTableWidget(0, 3, body());
    GridCommands->setObjectName(QStringLiteral("GridCommands"));
    // Only its header texts are kept; the memo above explains the commands.
    GridCommands->hide();
    right->addWidget(GridCommands);
    columns->addLayout(right, 1);
    bodyLayout()->addLayout(columns, 1);

    // Every cell gets an item up front, so Repaint and CellClicked can call item(r, c) without
    // null checks.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem;
            // Numbers are edited in place on a click (the list has no other edit trigger).
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                           (c == kPhoneColumn ? Qt::ItemIsEditable : Qt::NoItemFlags));
            if (c != kPhoneColumn) item->setTextAlignment(Qt::AlignCenter);
            GridOutputsControl->setItem(r, c, item);
        }
    connect(GridOutputsControl, &QTableWidget::cellClicked, this,
            [this](int row, int column) { CellClicked(row, column); });
    connect(GridOutputsControl, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Repaint's setText would also raise itemChanged; painting_ guards against that besides
        // the signal blocker. Only edits in the phone column reach EditPhone.
        if (!painting_ && item->column() == kPhoneColumn) EditPhone(item->row(), item->text());
    });
    connect(ButtonClearSelected, &QPushButton::clicked, this, &OutputsControlPage::ClearSelected);
    // At construction configuration() may still be null, in which case Repaint shows the row
    // numbers and blank cells.
    Retranslate();
    Repaint();
}

bool OutputsControlPage::Retranslate() {
    const bool titled = Page::Retranslate();
    // A phrase missing from the language falls back to the designed English text.
    auto phrase = [](int n, const char* designed) {
        const QString t = Phrase(n);
        return t.isEmpty() ? QLatin1String(designed) : t;
    };
    GridOutputsControl->setHorizontalHeaderLabels(
        {phrase(kPhraseNumber, "No."), phrase(kPhrasePhone, "Phone number"),
         CheckBoxControl[0]->text(), CheckBoxControl[1]->text()});
    GridCommands->setHorizontalHeaderLabels({phrase(kPhraseNumber, "No."),
                                             phrase(kPhrasePhone, "Phone number"),
                                             phrase(kPhraseCommand, "SMS command")});
    const QString hint = Phrase(kPhraseListHint);
    if (!hint.isEmpty()) GridOutputsControl->setToolTip(hint);
    // The button reuses the caption of the users page's clear button from the "Form1" entry.
    const QString clear = CaptionOf("Form1", kUsersClearButton);
    if (!clear.isEmpty()) ButtonClearSelected->setText(clear);
    QStringList lines;
    for (int n : kMemoLines) {
        if (n == 0) {
            lines << QString();
            continue;
        }
        const bool indented =
            std::find(std::begin(kIndented), std::end(kIndented), n) != std::end(kIndented);
        lines << (indented ? QStringLiteral("     ") : QString()) + Phrase(n);
    }
    // The memo is replaced only when the first explanation phrase exists, so a language without
    // these phrases leaves the earlier text. Otherwise the lines run 44, indented 45..47, blank,
    // 48, indented 49..51, blank, 52.
    if (!Phrase(kMemoLines[0]).isEmpty())
        MemoOutputsControl->setPlainText(lines.join(QLatin1Char('\n')));
    return titled;
}

void OutputsControlPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    Repaint();
}

void OutputsControlPage::Repaint() {
    const Configuration* cfg = configuration();
    const QSignalBlocker block(GridOutputsControl);
    painting_ = true;
    for (int r = 0; r < kRows; ++r) {
        // With no configuration every row shows only its number.
        const PgmPhoneRecord* rec = cfg ? &cfg->pgmPhones[static_cast<std::size_t>(r)] : nullptr;
        // A tick shows only when the row has a phone and its mask has that output's bit, so bits
        // left in a row without a phone stay hidden.
        const bool numbered = rec && !rec->phone.empty();
        GridOutputsControl->item(r, kNumberColumn)->setText(QString::number(r + 1));
        GridOutputsControl->item(r, kPhoneColumn)
            ->setText(rec ? QString::fromLatin1(rec->phone.c_str()) : QString());
        for (int o = 0; o < 2; ++o) {
            QTableWidgetItem* item = GridOutputsControl->item(r, kOutput1Column + o);
            // Rows without a number show no images.
            const bool on = numbered && (rec->mask & config::RemoteOutputBit(o));
            item->setIcon(on ? CheckImage() : QIcon());
            // The tick state is also stored as a bool in the item's user data.
            item->setData(Qt::UserRole, on);
        }
    }
    painting_ = false;
}

void OutputsControlPage::EditPhone(int row, const QString& typed) {
    Configuration* cfg = configuration();
    if (!cfg || row < 0 || row >= kRows) return;
    // Repaint then shows what the record holds, which can differ from what was typed.
    config::SetPgmPhone(*cfg, row, typed.toStdString());
    Repaint();
    Q_EMIT edited();
}

void OutputsControlPage::ToggleOutput(int row, int output) {
    Configuration* cfg = configuration();
    if (!cfg || row < 0 || row >= kRows) return;
    // The record is copied before the toggle so the two can be compared. When ToggleRemoteOutput
    // leaves the record unchanged, there is no repaint and no edited().
    const PgmPhoneRecord before = cfg->pgmPhones[static_cast<std::size_t>(row)];
    config::ToggleRemoteOutput(*cfg, row, output);
    if (cfg->pgmPhones[static_cast<std::size_t>(row)] == before) return;
    Repaint();
    Q_EMIT edited();
}

void OutputsControlPage::ClearSelected() {
    Configuration* cfg = configuration();
    // currentRow is -1 when no row is selected, and the range check then returns early.
    const int row = GridOutputsControl->currentRow();
    if (!cfg || row < 0 || row >= kRows) return;
    // The whole record is reset to its default: phone and output mask alike.
    cfg->pgmPhones[static_cast<std::size_t>(row)] = PgmPhoneRecord{};
    Repaint();
    Q_EMIT edited();
}

void OutputsControlPage::CellClicked(int row, int column) {
    if (column == kPhoneColumn) {
        GridOutputsControl->editItem(GridOutputsControl->item(row, column));
    } else if (column == kOutput1Column || column == kOutput2Column) {
        // Subtracting kOutput1Column turns the column into output index 0 or 1.
        ToggleOutput(row, column - kOutput1Column);
    }
}

void OutputsControlPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The outputs page may have taken an output away from the list meanwhile.
    Repaint();
}

bool OutputsControlPage::eventFilter(QObject* watched, QEvent* event) {
    // Space switches the output cell under the cursor, as a click does.
    if (watched == GridOutputsControl && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const int column = GridOutputsControl->currentColumn();
        if (column == kOutput1Column || column == kOutput2Column) {
            // A row of -1 is turned away by ToggleOutput's range check.
            ToggleOutput(GridOutputsControl->currentRow(), column - kOutput1Column);
            // Returning true consumes the Space press, so the table does not act on it as well.
            return true;
        }
    }
    // Space on other columns, and every other event, goes on to the base handler.
    return Page::eventFilter(watched, event);
}

}  // namespace krd5::app
