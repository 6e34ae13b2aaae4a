/*
 * Builds the wizard's step column and keeps the current-step marker aligned with its button. The
 * constructor creates one button per row of kWizardPages, stores it in fstep by the row's step
 * number, and has it emit stepClicked with the row's page index. ShowCurrent records the page,
 * restyles only the buttons whose "current" flag changes, and places the marker. The event filter
 * on StepPanel places the marker again whenever the panel moves, resizes or asks for a new layout,
 * so the marker stays beside the right button after steps are hidden or shown.
 */
#include "app/step_column.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/main_screen.h"
#include "app/named_widget.h"

namespace krd5::app {

namespace {
constexpr int kStepHeight = 32;
constexpr int kStepPanelWidth = 230;
constexpr int kMarkerWidth = 16;
}  // namespace

StepColumn::StepColumn(QWidget* parent) : QWidget(parent) {
    // The step panel with the buttons below it; the marker sits in the column's right margin.
    setObjectName(QStringLiteral("StepColumn"));
    auto* steps = new QVBoxLayout(this);
    // The right margin of kMarkerWidth + 8 = 24 pixels leaves room for the marker. The marker is
    // placed by hand, not by this layout.
    steps->setContentsMargins(0, 0, kMarkerWidth + 8, 0);
    steps->setSpacing(3);
    StepPanel = Named<QWidget>(this, "StepPanel");
    StepPanel->setFixedWidth(kStepPanelWidth);
    StepPanel->setAutoFillBackground(true);
    // Lets eventFilter see the panel's move, resize and layout-request events, so PlaceMarker can
    // follow every change of the panel's geometry.
    StepPanel->installEventFilter(this);
    {
        QPalette p = StepPanel->palette();
        p.setColor(QPalette::Window, QColor(70, 70, 70));
        StepPanel->setPalette(p);
    }
    auto* stack = new QVBoxLayout(StepPanel);
    stack->setContentsMargins(4, 6, 4, 4);
    // A hidden widget takes no room in a QVBoxLayout, so hiding a step closes its gap on its own.
    stack->setSpacing(1);  // visible steps 1 pixel apart; hidden ones leave no gap
    LabelWizardTitle = Named<QLabel>(StepPanel, "LabelWizardTitle", QStringLiteral("Communicator"));
    LabelWizardTitle->setAlignment(Qt::AlignCenter);
    LabelWizardTitle->setWordWrap(true);
    LabelWizardTitle->setMinimumHeight(28);
    LabelWizardTitle->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    stack->addWidget(LabelWizardTitle);
    stack->addSpacing(5);
    const QString panel =
        QStringLiteral("rgb(%1, %2, %3)").arg(kPanelRgb[0]).arg(kPanelRgb[1]).arg(kPanelRgb[2]);
    const QString stepStyle =
        QStringLiteral(
            "QPushButton { background: %1; color: white; text-align: left; padding-left: 10px;"
            " border: none; }"
            "QPushButton:hover { background: rgb(190, 88, 0); }"
            "QPushButton:focus { border: 2px solid rgb(255, 226, 120); padding-left: 8px; }"
            "QPushButton[current=\"true\"] { font-weight: bold; background: rgb(110, 45, 0); }"
            "QPushButton:disabled { background: rgb(120, 100, 90); color: rgb(235, 235, 235); }")
            .arg(panel);
    // Buttons are added in table order, so the on-screen order follows kWizardPages. fstep is
    // indexed by the step number instead, and StepButton maps a page index to its step number
    // through the same table.
    for (const WizardPageRow& row : kWizardPages) {
        const int i = row.index;
        auto* b = Named<QPushButton>(StepPanel, QStringLiteral("fstep%1").arg(row.step));
        b->setProperty("Tag", i);
        b->setFlat(true);
        b->setFixedHeight(kStepHeight);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(stepStyle);
        // Captures the page index i, not the step number, so a click reports the page.
        connect(b, &QPushButton::clicked, this, [this, i] { Q_EMIT stepClicked(i); });
        fstep[static_cast<std::size_t>(row.step)] = b;
        stack->addWidget(b);
    }
    steps->addWidget(StepPanel);
    // A direct child of the column that is added to no layout, so PlaceMarker's move() alone
    // decides where it sits.
    StepMarker = Named<QLabel>(this, "StepMarker", QString::fromUtf8("\u25C0"));
    StepMarker->setAlignment(Qt::AlignCenter);
    // As tall as one step button, so the centred glyph lines up with the middle of the button's
    // row.
    StepMarker->resize(kMarkerWidth, kStepHeight);
    StepMarker->setStyleSheet(QStringLiteral("color: %1; font-size: 14pt;").arg(panel));

    // "Send data to Module" and "Save New Template" 10 pixels below the steps; a hidden one
    // leaves no hole.
    steps->addSpacing(4);
    ButtonSendData = Named<QPushButton>(this, "ButtonSendData", "Send data to Module");
    ButtonSaveTemplate = Named<QPushButton>(this, "ButtonSaveTemplate", "Save New Template");
    ButtonCancel2 = Named<QPushButton>(this, "ButtonCancel2", "Cancel");
    ButtonShowLogWindow = Named<QPushButton>(this, "ButtonShowLogWindow", "Show log window");
    ButtonShowLogWindow->hide();
    // All four buttons get the step panel's width so they line up under it. The log button is
    // added while hidden and takes no space until it is shown.
    for (QPushButton* b :
         {ButtonSendData, ButtonSaveTemplate, ButtonCancel2, ButtonShowLogWindow}) {
        b->setFixedWidth(kStepPanelWidth);
        b->setMinimumHeight(28);
        steps->addWidget(b);
    }
    // The stretch keeps the panel and buttons at the top when the column is taller than its
    // contents.
    steps->addStretch(1);
}

QPushButton* StepColumn::StepButton(int page) const {
    // Any index outside 0..kWizardPageCount-1 gives nullptr. For example, page -1 and page
    // kWizardPageCount both do.
    if (page < 0 || page >= kWizardPageCount) return nullptr;
    return fstep[static_cast<std::size_t>(kWizardPages[static_cast<std::size_t>(page)].step)];
}

// current_ is stored even when page is out of range; PlaceMarker then finds no button and leaves
// the marker where it is.
void StepColumn::ShowCurrent(int page) {
    current_ = page;
    for (int i = 0; i < kWizardPageCount; ++i) {
        QPushButton* b = StepButton(i);
        // Only buttons whose flag flips are touched, which for a change of page is at most the old
        // and the new current button.
        if (b->property("current").toBool() == (i == page)) continue;
        b->setProperty("current", i == page);
        // Unpolish followed by polish makes the style sheet apply its [current="true"] rule again
        // for the new property value. Without it the look would not change.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    PlaceMarker();
}

void StepColumn::ReStack() {
    // Recomputes the panel's layout now, so the button geometries reflect steps that were hidden
    // or shown before anything reads them.
    StepPanel->layout()->activate();
}

void StepColumn::PlaceMarker() {
    QPushButton* button = StepButton(current_);
    // When current_ is outside the table, the marker keeps its last place.
    if (!button) return;
    // The button's geometry is relative to StepPanel. Shifting it by the panel's position gives
    // column coordinates, which is the marker parent's system.
    const QRect r = button->geometry().translated(StepPanel->pos());
    // In the column's margin, beside the step panel.
    StepMarker->move(StepPanel->geometry().right() + 3, r.top());
    // If the current step is hidden, the marker is hidden too rather than pointing at a step that
    // is not shown.
    StepMarker->setVisible(button->isVisibleTo(StepPanel));
}

bool StepColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StepPanel && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::LayoutRequest))
        PlaceMarker();
    // The event is passed on and never consumed, so the panel still gets its own move and resize
    // handling.
    return QWidget::eventFilter(watched, event);
}

}  // namespace krd5::app
