/*
 * Lays out the password check boxes, the password field and the owner-name field, and ties them to
 * the configuration through bindings. UpdateBoxes, run after each click and each Show, makes the
 * two boxes depend on each other: while the USB box is checked the GPRS box is unchecked and
 * disabled, and the password field is enabled when either box is checked. The owner-name field
 * stays disabled until the first Show. showEvent pulls a password that changed in the
 * configuration into the field with its signals blocked.
 */
#include "app/pages/security_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/pages/module_text_edit.h"
#include "app/ui_language.h"
#include "config/value_rules.h"

namespace krd5::app {

namespace {
// PhraseShort of this number is the caption passed with the password field's module-text binding.
constexpr int kPhraseUsbPassword = 315;
}  // namespace

SecurityPage::SecurityPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    CheckBoxUsbPassword = new QCheckBox(QStringLiteral("Use password on USB connect"), body());
    CheckBoxUsbPassword->setObjectName(QStringLiteral("CheckBoxUsbPassword"));
    CheckBoxGprsProtection =
        new QCheckBox(QStringLiteral("Use password to prevent GPRS Settings changing"), body());
    CheckBoxGprsProtection->setObjectName(QStringLiteral("CheckBoxGprsProtection"));
    // The field's caption; its hint, translated with it, is the field's placeholder.
    LabelUsbPassword = new QLabel(QStringLiteral("Password:"), body());
    LabelUsbPassword->setObjectName(QStringLiteral("LabelUsbPassword"));
    LabelUsbPassword->setToolTip(QStringLiteral("Enter password"));
    EditUsbPassword = new QLineEdit(body());
    EditUsbPassword->setObjectName(QStringLiteral("EditUsbPassword"));
    EditUsbPassword->setEchoMode(QLineEdit::Password);
    EditUsbPassword->setFixedWidth(200);
    LabelUsbPassword->setBuddy(EditUsbPassword);
    LabelOwnerName = new QLabel(QStringLiteral("KRD3 owner name:"), body());
    LabelOwnerName->setObjectName(QStringLiteral("LabelOwnerName"));
    EditOwnerName = new QLineEdit(body());
    EditOwnerName->setObjectName(QStringLiteral("EditOwnerName"));
    EditOwnerName->setFixedWidth(200);
    EditOwnerName->setEnabled(false);  // until the module reported its owner name
    grid->addWidget(CheckBoxUsbPassword, 0, 0, 1, 2);
    grid->addWidget(CheckBoxGprsProtection, 1, 0, 1, 2);
    grid->addWidget(LabelUsbPassword, 2, 0);
    grid->addWidget(EditUsbPassword, 2, 1, Qt::AlignLeft);
    // An empty 16-pixel row separates the owner name from the password settings.
    grid->addItem(new QSpacerItem(0, 16), 3, 0);
    grid->addWidget(LabelOwnerName, 4, 0);
    grid->addWidget(EditOwnerName, 4, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    bodyLayout()->addLayout(grid);
    bodyLayout()->addStretch(1);

    Bindings& b = bindings();
    // The setter changes the USB flag through SetUsbPasswordInUse, then shows the GPRS flag as
    // that left it; the GPRS box's signals are blocked so its own binding does not write back.
    b.CheckBox(
        CheckBoxUsbPassword, [](const Configuration& c) { return c.control.UsbPassword(); },
        [this](Configuration& c, bool on) {
            config::SetUsbPasswordInUse(c.control, on);
            const QSignalBlocker block(CheckBoxGprsProtection);
            CheckBoxGprsProtection->setChecked(c.control.GprsProtected());
        });
    b.CheckBox(
        CheckBoxGprsProtection, [](const Configuration& c) { return c.control.GprsProtected(); },
        [](Configuration& c, bool on) { c.control.SetGprsProtected(on); });
    b.ModuleText(
        EditUsbPassword, config::TextField::UsbPassword,
        [](const Configuration& c) -> const std::string& { return c.usbPassword; },
        [](Configuration& c, std::string bytes) { c.usbPassword = std::move(bytes); },
        [] { return PhraseShort(kPhraseUsbPassword); });
    b.ModuleText(
        EditOwnerName, config::TextField::OwnerName,
        [](const Configuration& c) -> const std::string& { return c.ownerName; },
        [](Configuration& c, std::string bytes) { c.ownerName = std::move(bytes); },
        [this] { return LabelOwnerName->text(); });
    // clicked comes from the user, not from setChecked, so only these calls may move focus to the
    // password.
    connect(CheckBoxUsbPassword, &QCheckBox::clicked, this, [this] { UpdateBoxes(true); });
    connect(CheckBoxGprsProtection, &QCheckBox::clicked, this, [this] { UpdateBoxes(true); });
    UpdateBoxes(false);
    // Run once here so the placeholder and hint are set from the start.
    Retranslate();
}

bool SecurityPage::Retranslate() {
    const bool titled = Page::Retranslate();
    // The tooltip is read after Page::Retranslate, so the placeholder gets the translated text.
    EditUsbPassword->setPlaceholderText(LabelUsbPassword->toolTip());
    EditUsbPassword->setToolTip(LabelUsbPassword->toolTip());
    return titled;
}

void SecurityPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    // Any shown configuration enables the owner-name field.
    EditOwnerName->setEnabled(true);
    // No focus move: the boxes changed because of a configuration, not a click.
    UpdateBoxes(false);
}

void SecurityPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The USB password the module gave after an unlock arrives without a page refresh.
    if (const Configuration* cfg = configuration()) {
        const QString password =
            ModuleTextToQString(config::TextField::UsbPassword, cfg->usbPassword);
        // Compared first, so an unchanged field keeps its text, caret and undo history; blocked
        // signals keep the binding from writing the text back.
        if (EditUsbPassword->text() != password) {
            const QSignalBlocker block(EditUsbPassword);
            EditUsbPassword->setText(password);
        }
    }
}

void SecurityPage::UpdateBoxes(bool focus) {
    const bool usb = CheckBoxUsbPassword->isChecked();
    // A USB password excludes GPRS protection: the GPRS box is unchecked without signals and then
    // disabled.
    if (usb) {
        const QSignalBlocker block(CheckBoxGprsProtection);
        CheckBoxGprsProtection->setChecked(false);
    }
    CheckBoxGprsProtection->setEnabled(!usb);
    const bool password = usb || CheckBoxGprsProtection->isChecked();
    EditUsbPassword->setEnabled(password);
    QPalette p = EditUsbPassword->palette();
    const QPalette app = QApplication::palette(EditUsbPassword);
    // A disabled field takes the application's button colour as background, an enabled one the
    // normal base colour.
    p.setColor(QPalette::Base, app.color(password ? QPalette::Base : QPalette::Button));
    EditUsbPassword->setPalette(p);
    if (focus && password) EditUsbPassword->setFocus();
}

void SecurityPage::ShowLocked(bool locked) {
    // The four widgets' visibility follows the state recorded in locked_.
    locked_ = locked;
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxUsbPassword, CheckBoxGprsProtection,
                                                      LabelUsbPassword, EditUsbPassword})
        w->setVisible(!locked);
}

}  // namespace krd5::app
