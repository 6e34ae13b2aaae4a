/*
 * Puts one language's texts onto live Qt objects. ApplyLanguageToWindows selects the language,
 * pairs each stored form with a top-level window by objectName without regard to case, sets the
 * title, indexes the window's children by lowered name once and hands each component entry to
 * ApplyComponentText. That function picks a ClassRule from kRules by the stored class name and
 * dispatches on its kind: captions go through SetCaption and SetHint, combo boxes are refilled
 * from a TAB-cut list, and radio groups take their items from the hint field. Every 8-bit text is
 * decoded through LanguageText with the applied language's index.
 */
#include "langqt/apply_language.h"

#include "lang/text_lines.h"
#include "langqt/qt_text.h"
#include "langqt/radio_group.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWizardPage>

#include "link/codecs.h"

namespace krd5 {
namespace {

// How a class name of the file is applied.
struct ClassRule {
    // Class name as stored in the file; the entries of kRules point at string literals.
    const char* name;
    bool exact;  // compared with case
    // Chooses the branch of ApplyComponentText; the three combo-box kinds share one branch and
    // differ only in whether item positions are stored as item data.
    enum Kind {
        caption,
        labeledEdit,
        menuItem,
        comboBox8,
        comboBoxWide,
        comboBoxFlat,
        radioGroup
    } kind;
    bool hint;  // sets the hint (tooltip)
};

// FindRule takes the first matching entry. Exact entries compare with case, the others through
// AsciiLower. Combo boxes and radio groups set no tooltip; a radio group reads its hint field as
// its item list instead.
constexpr ClassRule kRules[] = {
    {"TToolButton", true, ClassRule::caption, true},
    {"TSpeedButton", true, ClassRule::caption, true},
    {"TPanel", true, ClassRule::caption, true},
    {"TGroupBox", true, ClassRule::caption, true},
    {"TLabel", true, ClassRule::caption, true},
    {"TCheckBox", true, ClassRule::caption, true},
    {"TButton", true, ClassRule::caption, true},
    {"TRadioButton", true, ClassRule::caption, true},
    {"TTabSheet", true, ClassRule::caption, true},
    {"TVrLed", true, ClassRule::caption, true},
    {"TLabeledEdit", true, ClassRule::labeledEdit, true},
    {"TMenuItem", true, ClassRule::menuItem, true},
    {"TTntLabel", true, ClassRule::caption, true},
    {"TTntGroupBox", false, ClassRule::caption, true},
    {"TTntCheckBox", false, ClassRule::caption, true},
    {"TTntButton", false, ClassRule::caption, true},
    {"TTntBitBtn", false, ClassRule::caption, true},
    {"TTntRadioButton", true, ClassRule::caption, true},
    {"TTntTabSheet", false, ClassRule::caption, true},
    {"TFlatButton", false, ClassRule::caption, true},
    {"TFlatCheckBox", false, ClassRule::caption, true},
    {"TFlatRadioButton", false, ClassRule::caption, true},
    {"TSchrinkPanel", false, ClassRule::caption, true},
    {"TComboBox", true, ClassRule::comboBox8, false},
    {"TTntComboBox", false, ClassRule::comboBoxWide, false},
    {"TFlatComboBox", false, ClassRule::comboBoxFlat, false},
    {"TRadioGroup", true, ClassRule::radioGroup, false},
    {"TTntRadioGroup", false, ClassRule::radioGroup, false},
};

// Linear scan that returns nullptr for a class name no entry accepts, which makes
// ApplyComponentText do nothing. E.g. "ttntgroupbox" matches the case-free TTntGroupBox entry, but
// "tlabel" matches nothing because TLabel is exact.
const ClassRule* FindRule(std::string_view classname) {
    for (const ClassRule& rule : kRules) {
        std::string_view name(rule.name);
        if (rule.exact ? classname == name : AsciiLower(classname) == AsciiLower(name))
            return &rule;
    }
    return nullptr;
}

// The pieces of a list cut at TAB; the loop stops when the rest is empty, so a trailing TAB adds
// no empty item but a TAB TAB pair does.
QStringList ItemList(const LanguageTable& languages, int language, std::string_view list) {
    QStringList items;
    // Each piece is decoded on its own with the language's table.
    std::string rest(list);
    while (!rest.empty()) items.append(LanguageText(languages, SplitFirst(rest, "\t"), language));
    return items;
}

// The tab widget and index when the object is a page of one.
QTabWidget* TabOf(QWidget* page, int& index) {
    // A QTabWidget keeps its pages inside an internal QStackedWidget, so a page's grandparent is
    // the tab widget. index becomes -1 when the widget is not one of its pages; a null page
    // returns before index is touched, so callers preset it.
    if (page == nullptr) return nullptr;
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack == nullptr ? nullptr : qobject_cast<QTabWidget*>(stack->parentWidget());
    index = tabs == nullptr ? -1 : tabs->indexOf(page);
    return index < 0 ? nullptr : tabs;
}

// Tries the specific Qt classes first, then tab pages and wizard pages, then a generic text or
// title property; an object matching none keeps its text. A QLabel or QGroupBox that is also a tab
// page gets its own text, not the tab's, because those checks come first.
void SetCaption(QObject* control, const QString& text) {
    auto* widget = qobject_cast<QWidget*>(control);
    int tabIndex = -1;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (QTabWidget* tabs = TabOf(widget, tabIndex)) {
        tabs->setTabText(tabIndex, text);
    } else if (auto* page = qobject_cast<QWizardPage*>(control)) {
        page->setTitle(text);
    } else if (control->metaObject()->indexOfProperty("text") >= 0) {
        control->setProperty("text", text);
    } else if (control->metaObject()->indexOfProperty("title") >= 0) {
        control->setProperty("title", text);
    }
}

// A tab page gets the hint twice, on its tab and on the page widget; objects that are neither
// actions nor widgets are left alone.
void SetHint(QObject* control, const QString& hint) {
    int tabIndex = -1;
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setToolTip(hint);
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
        if (QTabWidget* tabs = TabOf(widget, tabIndex)) tabs->setTabToolTip(tabIndex, hint);
        widget->setToolTip(hint);
    }
}

void RefillComboBox(QComboBox* combo, const QStringList& items, bool withPositions) {
    // Blocks the combo's signals so clearing and refilling report no selection changes to
    // connected slots.
    const QSignalBlocker blocker(combo);
    const int previous = combo->currentIndex();
    combo->clear();
    for (int i = 0; i < items.size(); ++i) {
        // Only the comboBox8 kind stores each item's position as its item data.
        if (withPositions)
            combo->addItem(items[i], i);
        else
            combo->addItem(items[i]);
    }
    // The old index is kept when the new list still has it, else 0: previous 3 with 2 items gives
    // 0, previous 1 with 2 items stays 1, and -1 stays -1.
    combo->setCurrentIndex(items.size() < previous + 1 ? 0 : previous);
}

}  // namespace

// findChildren searches recursively, so nested objects match too; the first in its order wins.
QObject* FindComponent(QWidget* window, const QString& name) {
    if (window == nullptr) return nullptr;
    for (QObject* child : window->findChildren<QObject*>())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
    return nullptr;
}

void ApplyComponentText(const LanguageTable& languages, int language, QObject* control,
                        std::string_view classname, std::string_view text, std::string_view hint) {
    // A null control is treated like an unknown class: nothing is decoded or set.
    const ClassRule* rule = control == nullptr ? nullptr : FindRule(classname);
    if (rule == nullptr) return;
    const QString caption = LanguageText(languages, text, language);
    const QString hintText = LanguageText(languages, hint, language);
    switch (rule->kind) {
        case ClassRule::caption:
            SetCaption(control, caption);
            if (rule->hint) SetHint(control, hintText);
            break;
        case ClassRule::labeledEdit: {
            auto* edit = qobject_cast<QWidget*>(control);
            if (edit == nullptr) break;
            // The attached label is the label whose buddy the edit is.
            const QWidget* scope = edit->window();
            // Every label in the edit's top window whose buddy is the edit gets the caption, not
            // just the first; the hint goes to the edit's own tooltip.
            for (QLabel* label : scope->findChildren<QLabel*>())
                if (label->buddy() == edit) label->setText(caption);
            edit->setToolTip(hintText);
            break;
        }
        case ClassRule::menuItem:
            SetCaption(control, caption);
            // Menu items show the hint as a status tip rather than a tooltip.
            if (auto* action = qobject_cast<QAction*>(control))
                action->setStatusTip(hintText);
            else if (auto* widget = qobject_cast<QWidget*>(control))
                widget->setStatusTip(hintText);
            break;
        case ClassRule::comboBox8:
        case ClassRule::comboBoxWide:
        case ClassRule::comboBoxFlat:
            // The text field is a TAB-cut list and the hint is unused; an object that is not a
            // QComboBox is left unchanged.
            if (auto* combo = qobject_cast<QComboBox*>(control))
                RefillComboBox(combo, ItemList(languages, language, text),
                               rule->kind == ClassRule::comboBox8);
            break;
        case ClassRule::radioGroup:
            // A RadioGroup takes its title from the text and its items from the hint field, and
            // setItems clears its selection; a plain QGroupBox only gets the title.
            if (auto* group = qobject_cast<RadioGroup*>(control)) {
                group->setTitle(caption);
                group->setItems(ItemList(languages, language, hint));
            } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
                box->setTitle(caption);
            }
            break;
    }
}

bool ApplyLanguageToWindows(LanguageTable& languages, std::string_view name,
                            const QList<QWidget*>& windows) {
    // The lookup comes before any change, so an unknown name leaves the current language and all
    // windows as they were.
    const int index = languages.FindLanguage(name);
    if (index < 0) return false;
    // The language is made current before any text is applied.
    languages.SelectLanguageIndex(index);
    const tkalba& lang = languages.kalbos[static_cast<std::size_t>(index)];
    for (const tforma& form : lang.forms) {
        // Form and component names are read as Latin-1, not through the language table, and
        // compared with objectName without regard to case.
        const QString formName =
            QString::fromLatin1(form.name.data(), static_cast<qsizetype>(form.name.size()));
        QWidget* window = nullptr;
        for (QWidget* w : windows)
            if (w != nullptr && w->objectName().compare(formName, Qt::CaseInsensitive) == 0) {
                window = w;
                break;
            }
        // Forms without a matching window are skipped; windows without a form are not touched.
        if (window == nullptr) continue;
        window->setWindowTitle(LanguageText(languages, form.caption, index));
        // One pass over the window's children: the first object of each name wins.
        QHash<QString, QObject*> byName;
        for (QObject* child : window->findChildren<QObject*>()) {
            const QString key = child->objectName().toLower();
            // Lowering names here and each component's name below gives the same case-free match
            // as FindComponent with one walk over the children instead of one per component;
            // objects with no name are never indexed.
            if (!key.isEmpty() && !byName.contains(key)) byName.insert(key, child);
        }
        for (const tkomponentas& comp : form.components) {
            const QString key =
                QString::fromLatin1(comp.name.data(), static_cast<qsizetype>(comp.name.size()))
                    .toLower();
            // A component whose name matches no child is skipped.
            if (QObject* control = byName.value(key, nullptr))
                ApplyComponentText(languages, index, control, comp.classname, comp.text, comp.hint);
        }
    }
    return true;
}

bool ApplyLanguage(LanguageTable& languages, std::string_view name) {
    // Top-level widgets include hidden ones, so windows not yet shown get the texts too.
    return ApplyLanguageToWindows(languages, name, QApplication::topLevelWidgets());
}

bool ApplyLanguage(std::string_view name) {
    // Uses the program's shared table from Languages().
    return ApplyLanguage(Languages(), name);
}

}  // namespace krd5
