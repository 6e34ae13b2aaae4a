/*
 * Ties Qt text boxes to the config layer's module-text rules: typed text is converted into a
 * field's stored bytes using the current language's code-page table, and a refusal is turned into
 * a translated message. ModuleTextValidator runs that conversion on every change, keeps the
 * refusal it met, and rewrites the box to what the field actually keeps. GuardModuleText pairs the
 * validator with an inputRejected handler that builds the message, stores it in a property of the
 * box and shows it as a tooltip, while textEdited clears that property again. ModuleTextDelegate
 * applies the same guard to cell editors whose index maps to a field, and AddRefusalTextCarriers
 * gives the message texts their hidden labels on the window.
 */
#include "app/pages/module_text_edit.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

#include "app/ui_language.h"

namespace krd5::app {

namespace {

using config::CharRule;
using config::TextField;
using config::TextRefusal;

// The last refusal message lives on the box itself under this property, so LastRefusalMessage
// needs no table of boxes; an accepted edit resets it to an empty QVariant.
constexpr char kRefusalProperty[] = "moduleTextRefusal";

// The texts of the refusal messages are captions of hidden controls of the main window in the
// language file, so they follow the language like every other text.
constexpr WindowText kRefusedCharacter = {"LabelTextRefused",
                                          "%1 cannot be entered in \"%2\". %3"};
// %1 is the limit and %2 the field name, matching RefusalMessage's arg(limit).arg(fieldName)
// order.
constexpr WindowText kTooLong = {
    "LabelTextTooLong", "\"%2\" keeps at most %1 characters in the module. Shorten the text."};
constexpr WindowText kRuleDigits = {"LabelRuleDigits", "Only the digits 0 to 9 can be used here."};
constexpr WindowText kRuleHex = {"LabelRuleHex",
                                 "Only the digits 0 to 9 and the letters A to F can be used here."};
constexpr WindowText kRuleAccount = {
    "LabelRuleAccount", "Only the digits 0 to 9 and the letters B to F can be used here."};
constexpr WindowText kRuleHost = {"LabelRuleHost",
                                  "Only letters, digits, \".\" and \"-\" can be used here."};
constexpr WindowText kRuleCodePage = {
    "LabelRuleCodePage",
    "The module cannot store this character in the current language: remove it or type "
    "another one."};
constexpr WindowText kRuleControl = {
    "LabelRuleControl", "Tabs, line breaks and other control characters cannot be used here."};

QString Text(const WindowText& m) { return TextOf(m); }

// C0 controls below 0x20, DEL (0x7F) and the C1 range 0x80..0x9F all count as control characters.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Picks the sentence that says why a character was refused. For example, a tab (0x09) in a host
// name gives kRuleControl while "_" gives kRuleHost. Utf16 fields, and any rule not listed, fall
// through to kRuleControl.
const WindowText& RuleText(CharRule rule, char32_t c) {
    switch (rule) {
        case CharRule::Digits: return kRuleDigits;
        case CharRule::HexDigits: return kRuleHex;
        case CharRule::AccountDigits: return kRuleAccount;
        case CharRule::HostName: return IsControl(c) ? kRuleControl : kRuleHost;
        case CharRule::CodePage:
        case CharRule::ModuleAlphabet: return IsControl(c) ? kRuleControl : kRuleCodePage;
        case CharRule::Utf16: break;
    }
    return kRuleControl;
}

}  // namespace

// Each label is named after its WindowText, which lets the language engine find a control for
// every message and translate it with the window.
void AddRefusalTextCarriers(QWidget* window) {
    AddHiddenTextLabels(window, {&kRefusedCharacter, &kTooLong, &kRuleDigits, &kRuleHex,
                                 &kRuleAccount, &kRuleHost, &kRuleCodePage, &kRuleControl});
}

int CurrentTextTable() {
    return Languages().TableOf(kCurrentLanguage);
}

// Stored bytes are read back through the same table EnterModuleText writes with, so a round trip
// shows what the module will hold.
QString ModuleTextToQString(TextField field, const std::string& stored) {
    return ToQString(config::StoredText(field, stored, CurrentTextTable()));
}

config::TextEntry EnterModuleText(TextField field, const QString& typed) {
    return config::EnterText(field, typed.toStdU16String(), CurrentTextTable());
}

// A too-long text names the limit and the field. Any other refusal names the character, the field,
// and the rule of that field, looked up from its FieldInfo.
QString RefusalMessage(TextField field, const TextRefusal& refusal, const QString& fieldName) {
    if (refusal.reason == TextRefusal::Reason::TooLong)
        return Text(kTooLong).arg(refusal.limit).arg(fieldName);
    const std::string character = config::DescribeCharacterUtf8(refusal.character);
    return Text(kRefusedCharacter)
        .arg(QString::fromStdString(character), fieldName,
             Text(RuleText(config::FieldInfo(field).rule, refusal.character)));
}

ModuleTextValidator::ModuleTextValidator(TextField field, QObject* parent)
    : QValidator(parent), field_(field) {}

// The whole text, not just the new key, goes through the stored-text conversion. Invalid makes
// QLineEdit keep its previous text and emit inputRejected. last_ is mutable because validate is
// const, yet the rejection handler must read the refusal afterwards.
QValidator::State ModuleTextValidator::validate(QString& input, int& pos) const {
    const config::TextEntry entry = EnterModuleText(field_, input);
    last_ = entry.refusal;
    if (!entry.ok()) return Invalid;
    // The box shows what the field keeps (capitals of a key, a blank for a line break), so
    // that what is seen is what is stored.
    if (config::FieldInfo(field_).rule != CharRule::Utf16) {
        // Only fields with a byte rule are rewritten; Utf16 fields keep the typed text as it is.
        const QString kept = ModuleTextToQString(field_, entry.bytes);
        if (kept != input) {
            input = kept;
            // The caret is clamped because the kept text can be shorter than the typed one: pos 5
            // in a four-character result becomes 4.
            pos = std::min<int>(pos, static_cast<int>(kept.size()));
        }
    }
    return Acceptable;
}

void GuardModuleText(QLineEdit* edit, TextField field, std::function<QString()> fieldName) {
    // Parented to the edit, so the validator is destroyed with the box.
    auto* validator = new ModuleTextValidator(field, edit);
    // 32767 is QLineEdit's default maximum and replaces any smaller limit set earlier. A too-long
    // paste therefore reaches the validator and gets a message instead of being cut.
    edit->setMaxLength(32767);
    edit->setValidator(validator);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator, fieldName] {
        const auto& refusal = validator->lastRefusal();
        if (!refusal) return;  // a key the box ignores anyway
        // The caption is trimmed of mnemonic marks and of trailing colons and blanks, so "&Owner
        // name: " becomes "Owner name".
        QString name = fieldName ? fieldName() : QString();
        name.remove(QLatin1Char('&'));
        while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
        const QString message = RefusalMessage(validator->field(), *refusal, name);
        edit->setProperty(kRefusalProperty, message);
        // The tooltip opens at the box's bottom-left corner, just under the text.
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), message, edit);
    });
    // Both connections use the edit as context, so they end with the box.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit] { edit->setProperty(kRefusalProperty, QVariant()); });
}

void GuardModuleTextEditor(QWidget* editor, TextField field, std::function<QString()> fieldName) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        GuardModuleText(edit, field, std::move(fieldName));
}

QWidget* ModuleTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // fieldOf_ decides per cell. nullopt leaves the default editor as it is, and qobject_cast in
    // GuardModuleTextEditor skips editors that are not line edits.
    if (const std::optional<TextField> field = fieldOf_(index))
        GuardModuleTextEditor(editor, *field, fieldName_);
    return editor;
}

// An unset property gives an invalid QVariant, whose string is empty.
QString LastRefusalMessage(const QLineEdit* edit) {
    return edit->property(kRefusalProperty).toString();
}

}  // namespace krd5::app
