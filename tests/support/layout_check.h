/*
 * Walks a shown widget tree depth first and collects one text line per layout finding, in the form
 * "screen: control: problem". Checker::Walk runs the per-type text checks of Texts on each widget,
 * the scroll-bar check on scroll areas, and Place on the visible children of each widget, then
 * descends into them. Every check reports through Report into the one QStringList passed in, so
 * findings stay in walk order. LayoutProblems is the entry point and processes pending events
 * first; ScrollBarsShown is a separate check for areas that must not scroll.
 */
#pragma once
// The layout check of a shown window: whatever a person cannot read or reach. Every visible
// text fits its control (labels, buttons, check boxes, group titles, list items of drop-down
// lists, line and spin edits with their placeholders and largest values, tabs, list headers and
// the cells of the rows in view); every visible control lies inside its visible parent and not
// under a scroll bar; no two visible sibling controls overlap; every column of a list without a
// horizontal scroll bar lies in view; a list shows a horizontal scroll bar only when its columns
// need it. Each finding names the screen, the control (its objectName, or its class under the
// nearest named parent) and how many pixels are missing.
//
// Qt's own parts of compound controls (the edit of a spin box, the buttons of a tab bar, the
// viewport and bars of a scroll area) are checked through their owner. A label that shows a
// picture scaled to its size is a backdrop: other controls may lie on it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <set>

namespace krd5::testing {

namespace layout_detail {

// Names starting with "qt_" count as unnamed, so a control without a usable name is given by its
// class plus the nearest ancestor that has one, or by its class alone when no ancestor is named.
inline QString NameOf(const QWidget* w) {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        return w->objectName();
    QString name = QLatin1String(w->metaObject()->className());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return name + QStringLiteral(" in ") + p->objectName();
    return name;
}

// Children that Qt makes for a compound control, checked through their owner.
inline bool IsPartOfOwner(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    if (!p) return false;
    if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QTabBar*>(p) || qobject_cast<const QScrollBar*>(p) ||
        qobject_cast<const QHeaderView*>(p))
        return true;
    if (qobject_cast<const QTabWidget*>(p)) return true;  // its bar and its stack
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p))
        return w == area->viewport() || w == area->cornerWidget();
    return false;
}

// Only a label that both scales its contents and holds a pixmap counts; a scaling label without a
// picture is checked like any other label.
inline bool IsBackdrop(const QWidget* w) {
    auto* label = qobject_cast<const QLabel*>(w);
    return label && label->hasScaledContents() && !label->pixmap().isNull();
}

// "&&" is parked on the private-use character U+E000 so that removing single ampersands keeps it:
// "Save && &Quit" becomes "Save & Quit".
inline QString WithoutMnemonic(QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

// A multi-line text needs the width of its longest line, not of the whole string.
inline int TextWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

inline QString Px(int n) {
    return QString::number(n) + QStringLiteral(" px");
}

class Checker {
  public:
    Checker(QString screen, QStringList& out) : screen_(std::move(screen)), out_(out) {}

    void Report(const QWidget* w, const QString& what) {
        out_ << screen_ + QStringLiteral(": ") + NameOf(w) + QStringLiteral(": ") + what;
    }

    // Two separate findings: a width shortfall, such as 120 needed in 100 available giving "20 px
    // short", and any text that already contains an ellipsis, even if it fits.
    void TextFits(const QWidget* w, const QString& text, int available, int needed) {
        if (needed > available)
            Report(w, QStringLiteral("\"%1\" needs %2, has %3 (%4 short)")
                          .arg(text, Px(needed), Px(available), Px(needed - available)));
        if (text.contains(QChar(0x2026)))
            Report(w, QStringLiteral("\"%1\" is shortened").arg(text));
    }

    // Picture labels and empty labels are skipped. A wrapping label is judged by the height it
    // needs at its current width; any other label by its size hint, with 1 px of height slack.
    void Label(const QLabel* l) {
        if (!l->pixmap().isNull() || l->text().isEmpty()) return;
        if (l->wordWrap()) {
            const int needed = l->heightForWidth(l->width());
            if (needed > l->height())
                Report(l, QStringLiteral("wrapped \"%1\" needs a height of %2, has %3")
                              .arg(l->text().left(40), Px(needed), Px(l->height())));
            return;
        }
        const QSize hint = l->sizeHint();
        TextFits(l, l->text(), l->width(), hint.width());
        if (hint.height() > l->height() + 1)
            Report(l, QStringLiteral("\"%1\" needs a height of %2, has %3")
                          .arg(l->text(), Px(hint.height()), Px(l->height())));
    }

    // The mnemonic-free text is measured, while the style option keeps the original text. An icon
    // adds its width plus 4 px, and a push button adds 4 px more for its frame margin; tool
    // buttons and any other button kind are not checked.
    void Button(const QAbstractButton* b) {
        const QString text = WithoutMnemonic(b->text());
        if (text.isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        QStyle::SubElement area = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(b))
            area = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(b))
            area = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<const QPushButton*>(b))
            return;  // tool buttons show pictures
        const QRect contents = b->style()->subElementRect(area, &opt, b);
        int needed = TextWidth(b->fontMetrics(), text);
        if (!b->icon().isNull()) needed += b->iconSize().width() + 4;
        // A push button draws its text inside its frame with a margin on each side.
        if (area == QStyle::SE_PushButtonContents) needed += 4;
        TextFits(b, text, contents.width(), needed);
    }

    // The available width is the smaller of the style's label rectangle and the room from the
    // label's left edge to the box's right edge, so a label rectangle reaching past the box counts
    // only its visible part.
    void GroupTitle(const QGroupBox* g) {
        if (g->title().isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int needed = TextWidth(g->fontMetrics(), WithoutMnemonic(g->title()));
        TextFits(g, WithoutMnemonic(g->title()), std::min(label.width(), g->width() - label.x()),
                 needed);
    }

    // The current index is always measured; a non-editable list of at most kShortList items also
    // has every item measured. The set drops the current index when it comes round again, and
    // index -1 of an empty box is skipped.
    void Combo(const QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        const QRect field =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // The item shown now, and every item a person may choose in a short list.
        QList<int> items{c->currentIndex()};
        if (!c->isEditable() && c->count() <= kShortList)
            for (int i = 0; i < c->count(); ++i) items << i;
        std::set<int> done;
        for (int i : items) {
            if (i < 0 || !done.insert(i).second) continue;
            const QString text = c->itemText(i);
            int needed = c->fontMetrics().horizontalAdvance(text) + 2;
            if (!c->itemIcon(i).isNull()) needed += c->iconSize().width() + 4;
            TextFits(c, text, field.width(), needed);
        }
    }

    // The room is the style's contents rectangle less the edit's text margins and kLineEditMargin
    // on each side. Findings go to owner, so a spin box's inner edit is reported under the spin
    // box.
    void LineEdit(const QLineEdit* e, const QWidget* owner, const QStringList& texts) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        const QMargins m = e->textMargins();
        const int available = contents.width() - m.left() - m.right() - 2 * kLineEditMargin;
        for (const QString& text : texts)
            if (!text.isEmpty())
                TextFits(owner, text, available, e->fontMetrics().horizontalAdvance(text) + 1);
    }

    // For an integer spin box the largest value is measured with its prefix and suffix, using the
    // locale's group separator when one is shown: a maximum of 10000 in an English locale is
    // measured as "10,000".
    void Spin(const QAbstractSpinBox* s) {
        const QLineEdit* edit = s->findChild<QLineEdit*>();
        if (!edit) return;
        QStringList texts{edit->displayText()};
        // The largest number it takes must fit too.
        if (auto* n = qobject_cast<const QSpinBox*>(s))
            texts << n->prefix() +
                         (n->isGroupSeparatorShown() ? n->locale().toString(n->maximum())
                                                     : QString::number(n->maximum())) +
                         n->suffix();
        LineEdit(edit, s, texts);
    }

    // An empty edit is judged by its placeholder; otherwise by displayText, which is what the edit
    // shows, masked characters included.
    void Edit(const QLineEdit* e) {
        LineEdit(e, e, {e->text().isEmpty() ? e->placeholderText() : e->displayText()});
    }

    // Each visible tab needs its text plus the style's horizontal tab spacing. Any visible tool
    // button inside the bar is taken as its scroll arrows, meaning the tabs do not all fit.
    void Tabs(const QTabBar* bar) {
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            const QString text = WithoutMnemonic(bar->tabText(i));
            const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            TextFits(bar, text, bar->tabRect(i).width(),
                     bar->fontMetrics().horizontalAdvance(text) + space);
        }
        for (const QToolButton* scroll : bar->findChildren<QToolButton*>())
            if (scroll->isVisible()) Report(bar, QStringLiteral("its tabs do not fit"));
    }

    // Each visible section with a title needs the title width plus the header margin on both
    // sides; sections without a model or title are skipped.
    void Header(const QHeaderView* h) {
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int s = 0; s < h->count(); ++s) {
            if (h->isSectionHidden(s)) continue;
            const QString text =
                h->model() ? h->model()->headerData(s, h->orientation()).toString() : QString();
            if (text.isEmpty()) continue;
            TextFits(h, text, h->sectionSize(s),
                     h->fontMetrics().horizontalAdvance(text) + 2 * margin);
        }
    }

    // The cells of the rows in view show their whole text; every column can be reached.
    void View(const QAbstractItemView* v) {
        const QAbstractItemModel* model = v->model();
        if (!model) return;
        const QWidget* port = v->viewport();
        const QHeaderView* header = nullptr;
        if (auto* tree = qobject_cast<const QTreeView*>(v)) header = tree->header();
        if (auto* table = qobject_cast<const QTableView*>(v)) header = table->horizontalHeader();
        const auto* treeView = qobject_cast<const QTreeView*>(v);
        const bool wraps = treeView ? treeView->wordWrap() : false;
        const QScrollBar* bar = v->horizontalScrollBar();
        const bool scrolls = bar->isVisible();
        if (header && !scrolls) {
            for (int s = 0; s < header->count(); ++s) {
                if (header->isSectionHidden(s)) continue;
                const int right = header->sectionViewportPosition(s) + header->sectionSize(s);
                if (right > port->width())
                    Report(v, QStringLiteral("column %1 ends %2 outside the list")
                                  .arg(s)
                                  .arg(Px(right - port->width())));
            }
        }
        // needs keeps per column the widest cell need seen, including its indent, for the scroll
        // bar check at the end.
        int widest = 0;  // what the columns need, to tell whether a horizontal bar is needed
        std::vector<int> needs(static_cast<std::size_t>(model->columnCount(v->rootIndex())), 0);
        // Starts at the row under viewport point (1,1) and stops at the first row whose top is at
        // or below the viewport's bottom.
        for (QModelIndex row = v->indexAt(QPoint(1, 1)); row.isValid(); row = NextRow(v, row)) {
            const QRect rowRect = v->visualRect(row);
            if (rowRect.top() >= port->height()) break;
            for (int c = 0; c < model->columnCount(row.parent()); ++c) {
                const QModelIndex cell = row.siblingAtColumn(c);
                if (header && header->isSectionHidden(c)) continue;
                const QString text = cell.data(Qt::DisplayRole).toString();
                const QRect rect = v->visualRect(cell);
                QStyleOptionViewItem opt;
                opt.initFrom(v);
                opt.rect = rect;
                opt.font = v->font();
                opt.fontMetrics = v->fontMetrics();
                opt.decorationSize = v->iconSize().isValid() ? v->iconSize() : QSize(16, 16);
                if (wraps) opt.features |= QStyleOptionViewItem::WrapText;
                const int needed = v->itemDelegateForIndex(cell)->sizeHint(opt, cell).width();
                // The cell's offset from its section start, such as tree indentation in the first
                // column, is added to what the column needs.
                const int indent = header ? rect.left() - header->sectionViewportPosition(c) : 0;
                needs[static_cast<std::size_t>(c)] =
                    std::max(needs[static_cast<std::size_t>(c)], needed + indent);
                // Empty texts, wrapping views and views that never elide still count toward needs
                // above but get no cell finding.
                if (text.isEmpty() || wraps || v->textElideMode() == Qt::ElideNone) continue;
                // A text that runs beyond the view is reached with the horizontal bar.
                if (scrolls && rect.right() >= port->width()) continue;
                if (needed > rect.width())
                    Report(v, QStringLiteral("row %1 column %2: \"%3\" needs %4, has %5")
                                  .arg(row.row())
                                  .arg(c)
                                  .arg(text.left(40), Px(needed), Px(rect.width())));
            }
        }
        // A column's need is the larger of its widest cell and its title with margins; a Fixed
        // column, and any column other than the last that does not stretch, needs at least its
        // current size. For example, columns needing 120 px and 80 px in a 250 px viewport make
        // the bar unneeded and are reported.
        if (header && scrolls) {
            for (int s = 0; s < header->count(); ++s) {
                if (header->isSectionHidden(s)) continue;
                const QString title = model->headerData(s, Qt::Horizontal).toString();
                const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin);
                int need = std::max(needs[static_cast<std::size_t>(s)],
                                    header->fontMetrics().horizontalAdvance(title) + 2 * margin);
                // A column the list keeps at a fixed width needs that width.
                if (header->sectionResizeMode(s) == QHeaderView::Fixed ||
                    (s + 1 < header->count() &&
                     header->sectionResizeMode(s) != QHeaderView::Stretch))
                    need = std::max(need, header->sectionSize(s));
                widest += need;
            }
            if (widest <= port->width())
                Report(v, QStringLiteral("shows a horizontal scroll bar its columns (%1) do not "
                                         "need (%2 wide)")
                              .arg(Px(widest), Px(port->width())));
        }
    }

    // A tree view steps through indexBelow, which follows expanded children; other views move to
    // the next sibling at column 0, so only rows under the same parent are visited.
    static QModelIndex NextRow(const QAbstractItemView* v, const QModelIndex& row) {
        if (auto* tree = qobject_cast<const QTreeView*>(v)) return tree->indexBelow(row);
        return row.sibling(row.row() + 1, 0);
    }

    // Only the first matching type in the chain is checked. QHeaderView derives from
    // QAbstractItemView, so a header also goes through View after Header.
    void Texts(const QWidget* w) {
        if (auto* l = qobject_cast<const QLabel*>(w))
            Label(l);
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            Button(b);
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            GroupTitle(g);
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            Combo(c);
        else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
            Spin(s);
        else if (auto* e = qobject_cast<const QLineEdit*>(w))
            Edit(e);
        else if (auto* t = qobject_cast<const QTabBar*>(w))
            Tabs(t);
        else if (auto* h = qobject_cast<const QHeaderView*>(w))
            Header(h);
        if (auto* v = qobject_cast<const QAbstractItemView*>(w)) View(v);
    }

    // Inside the parent, and no sibling on top of it.
    void Place(const QWidget* parent, const QList<const QWidget*>& children) {
        // A scroll area's content may be larger than its view: its bars are checked instead.
        const bool scrolled =
            qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
        // Geometry is in parent coordinates and both sides use QRect's inclusive right and bottom
        // edges: a child starting at x -3 and ending 5 px past the parent's right edge reports
        // left 3 and right 5.
        for (const QWidget* c : children) {
            if (IsPartOfOwner(c) || scrolled) continue;
            const QRect g = c->geometry();
            if (!parent->rect().contains(g)) {
                const int left = std::max(0, -g.left());
                const int top = std::max(0, -g.top());
                const int right = std::max(0, g.right() - parent->rect().right());
                const int bottom = std::max(0, g.bottom() - parent->rect().bottom());
                Report(c, QStringLiteral("lies outside %1 (left %2, top %3, right %4, bottom %5)")
                              .arg(NameOf(parent))
                              .arg(left)
                              .arg(top)
                              .arg(right)
                              .arg(bottom));
            }
        }
        // Each pair is tested once, and an overlap is reported on the earlier child of the pair;
        // parts of compound controls and backdrops may overlap anything.
        for (int i = 0; i < children.size(); ++i)
            for (int j = i + 1; j < children.size(); ++j) {
                const QWidget* a = children[i];
                const QWidget* b = children[j];
                if (IsPartOfOwner(a) || IsPartOfOwner(b) || IsBackdrop(a) || IsBackdrop(b))
                    continue;
                const QRect both = a->geometry() & b->geometry();
                if (both.isEmpty()) continue;
                Report(a, QStringLiteral("overlaps %1 by %2 x %3 px")
                              .arg(NameOf(b))
                              .arg(both.width())
                              .arg(both.height()));
            }
    }

    // Controls of a scroll area's content that lie under one of its visible bars.
    void UnderBars(const QAbstractScrollArea* area) {
        const QWidget* port = area->viewport();
        std::vector<const QWidget*> under;
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (!bar->isVisible()) continue;
            const QRect barRect(bar->mapTo(area->window(), QPoint(0, 0)), bar->size());
            for (const QWidget* w : port->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->isWindow() || IsPartOfOwner(w)) continue;
                const QRect r(w->mapTo(area->window(), QPoint(0, 0)), w->size());
                if (!(r & barRect).isEmpty()) under.push_back(w);
            }
        }
        std::sort(under.begin(), under.end());
        under.erase(std::unique(under.begin(), under.end()), under.end());
        for (const QWidget* w : under) {
            const bool deeper = std::any_of(under.begin(), under.end(), [w](const QWidget* o) {
                return o != w && w->isAncestorOf(o);
            });
            if (!deeper && !IsBackdrop(w))
                Report(w, QStringLiteral("lies under a scroll bar of %1").arg(NameOf(area)));
        }
    }

    // Hidden children and separate windows are left out together with their subtrees. The children
    // of combo boxes and spin boxes still go through Place but are not walked, since their owner's
    // checks cover them.
    void Walk(const QWidget* w) {
        Texts(w);
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(w)) UnderBars(area);
        QList<const QWidget*> shown;
        for (const QObject* o : w->children()) {
            auto* c = qobject_cast<const QWidget*>(o);
            if (!c || c->isWindow() || !c->isVisible()) continue;
            shown << c;
        }
        Place(w, shown);
        for (const QWidget* c : shown) {
            if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
                continue;
            Walk(c);
        }
    }

  private:
    // Up to this many items, every item of a non-editable combo box is measured.
    static constexpr int kShortList = 12;
    static constexpr int kLineEditMargin = 2;  // QLineEdit's own space on each side of its text
    QString screen_;
    QStringList& out_;
};

}  // namespace layout_detail

// What the check finds on a shown window (or any shown widget), one line each.
inline QStringList LayoutProblems(const QString& screen, const QWidget* top) {
    // Handles pending events first, so that layout requests still queued are applied before any
    // geometry is read; a top widget that is not visible gives one "not shown" finding and nothing
    // is walked.
    QApplication::processEvents();
    QStringList found;
    if (!top->isVisible()) {
        found << screen + QStringLiteral(": ") + layout_detail::NameOf(top) +
                     QStringLiteral(": not shown");
        return found;
    }
    layout_detail::Checker(screen, found).Walk(top);
    return found;
}

// The scroll bars a scroll area shows, as findings (an area that must not need them).
inline QStringList ScrollBarsShown(const QString& screen, const QAbstractScrollArea* area) {
    QStringList found;
    if (area->horizontalScrollBar()->isVisible())
        found << screen + QStringLiteral(": ") + layout_detail::NameOf(area) +
                     QStringLiteral(": shows a horizontal scroll bar (content %1 wider)")
                         .arg(area->horizontalScrollBar()->maximum());
    if (area->verticalScrollBar()->isVisible())
        found << screen + QStringLiteral(": ") + layout_detail::NameOf(area) +
                     QStringLiteral(": shows a vertical scroll bar (content %1 higher)")
                         .arg(area->verticalScrollBar()->maximum());
    return found;
}

}  // namespace krd5::testing
