#include "app/ui_language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWidget>

#include "lang/language.h"

namespace krd5::app {

QString FromWide(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Phrase(int n) { return FromWide(GetPhraseWide(n)); }

QString PhraseShort(int n) { return FromWide(PhraseText(GetPhraseWide(n))); }

QString LanguageText(const std::string& text) { return FromWide(LanguageTextToWide(text)); }

namespace {

QWidget* FindByName(QWidget* window, const QString& name) {
    if (window->objectName().compare(name, Qt::CaseInsensitive) == 0) return window;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

void RefillCombo(QComboBox* combo, const QString& list) {
    const QSignalBlocker block(combo);
    const int selected = combo->currentIndex();
    combo->clear();
    QString rest = list;
    int position = 0;
    while (!rest.isEmpty()) {
        const int tab = rest.indexOf(QLatin1Char('\t'));
        const QString item = tab < 0 ? rest : rest.left(tab);
        rest = tab < 0 ? QString() : rest.mid(tab + 1);
        combo->addItem(item, position++);
    }
    combo->setCurrentIndex(combo->count() < selected + 1 ? (combo->count() ? 0 : -1) : selected);
}

void ApplyComponentText(QWidget* w, const tkomponentas& c) {
    const QString text = LanguageText(c.text);
    if (IsComboBoxClass(c.classname)) {
        if (auto* combo = qobject_cast<QComboBox*>(w)) RefillCombo(combo, text);
        return;
    }
    if (IsRadioGroupClass(c.classname)) {
        if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(text);
        return;
    }
    const QString hint = LanguageText(c.hint);
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(text);
    else if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
        const int index = tabs->indexOf(w);
        if (index >= 0) tabs->setTabText(index, text);
    }
    if (c.classname != "TComboBox" && c.classname != "TMenuItem") w->setToolTip(hint);
}

}  // namespace

bool ApplyLanguage(const std::string& name, const QList<QWidget*>& windows) {
    LanguageTable& table = Languages();
    if (!table.SelectLanguage(name)) return false;
    const tkalba& language = table.kalbos[static_cast<std::size_t>(table.CurrentLanguage)];
    for (const tforma& form : language.forms) {
        const QString formName = QString::fromLatin1(form.name.c_str());
        QWidget* window = nullptr;
        for (QWidget* candidate : windows)
            if (candidate->objectName().compare(formName, Qt::CaseInsensitive) == 0) window = candidate;
        if (!window) continue;
        window->setWindowTitle(LanguageText(form.caption));
        for (const tkomponentas& c : form.components)
            if (QWidget* w = FindByName(window, QString::fromLatin1(c.name.c_str())))
                ApplyComponentText(w, c);
    }
    return true;
}

}  // namespace krd5::app
