/*
 * Builds the main screen as two columns kept in the middle: on the left, the work-mode panel, the
 * module card and the opened template; on the right, the language list, the manuals and the action
 * buttons. The screen only shows state. The window calls ShowWorkMode, ShowModule, ShowOpenedFile
 * and ShowManuals, and it learns of a chosen mode through workModeClicked. The event filter raises
 * that callback instead of letting the radio button check itself. LanguageApplied has to follow
 * each language change, so that the screen keeps that language's word for "no template opened".
 */
#include "app/main_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/desktop_services.h"
#include "app/named_widget.h"
#include "app/ui_language.h"

namespace krd5::app {

namespace {

// These are the phrase numbers of the mode descriptions. Alarm System has none of its own and
// shows the Communicator text.
constexpr int kPhraseDescriptionCommunicator = 54;
constexpr int kPhraseDescriptionAdvanced = 142;
constexpr int kPhraseDescriptionMagellan = 156;

// This is the left column's minimum width; the column may grow to 120 pixels more.
constexpr int kColumnWidth = 440;

// All these buttons share a 32-pixel minimum height. The manual-configuration button raises its
// own height afterwards.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = Named<QPushButton>(parent, name, text);
    b->setMinimumHeight(32);
    return b;
}

// Formats an RGB triple as a style-sheet colour. For example, {160, 70, 0} gives "rgb(160, 70,
// 0)".
QString Rgb(const int (&c)[3]) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c[0]).arg(c[1]).arg(c[2]);
}

}  // namespace

MainScreen::MainScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainScreen"));
    // ---- left: the module's kind and work mode, the module card, the templates
    GroupBoxKrdType = new QGroupBox(QStringLiteral("KRD Type"), this);
    // The [selected="true"] rule reads a dynamic property that ShowWorkMode sets. The style sheet
    // sets nothing by itself.
    GroupBoxKrdType->setObjectName(QStringLiteral("GroupBoxKrdType"));
    // The panel in the module's orange, darkened for its white texts; the chosen mode sits
    // on a darker band with a filled white mark, the others plain with an empty ring.
    GroupBoxKrdType->setStyleSheet(
        QStringLiteral(
            "QGroupBox#GroupBoxKrdType { background: %1; border-radius: 6px; margin-top: 22px;"
            " font-weight: bold; padding: 10px 6px 6px 6px; }"
            "QGroupBox#GroupBoxKrdType::title { subcontrol-origin: margin; left: 8px;"
            " padding: 2px 4px; }"
            "QGroupBox#GroupBoxKrdType QRadioButton { color: rgb(255, 218, 183);"
            " font-weight: normal; padding: 4px 6px; border-radius: 4px; }"
            "QGroupBox#GroupBoxKrdType QRadioButton[selected=\"true\"] { color: white;"
            " font-weight: bold; background: rgba(0, 0, 0, 70); }"
            "QGroupBox#GroupBoxKrdType QRadioButton::indicator { width: 12px; height: 12px;"
            " border: 2px solid white; border-radius: 8px; background: transparent; }"
            "QGroupBox#GroupBoxKrdType QRadioButton::indicator:checked {"
            " background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,"
            " stop:0 white, stop:0.55 white, stop:0.6 transparent); }"
            "QGroupBox#GroupBoxKrdType QLabel { color: white; font-weight: normal; }")
            .arg(Rgb(kPanelRgb)));
    auto* modes = new QVBoxLayout(GroupBoxKrdType);
    modes->setSpacing(4);
    // Each mode button is parented to the group box and filtered by this screen. eventFilter uses
    // that parent to tell mode buttons from other radio buttons.
    auto radio = [this, modes](const char* name, const QString& text) {
        auto* r = Named<QRadioButton>(GroupBoxKrdType, name, text);
        r->setFocusPolicy(Qt::NoFocus);  // the mode changes only through the question
        r->installEventFilter(this);
        modes->addWidget(r);
        return r;
    };
    RadioAlarmSystem = radio("RadioAlarmSystem", QStringLiteral("Alarm System"));
    // The Alarm System button exists so that WorkModeButton can return it, but it stays hidden, so
    // only three modes can be pressed.
    RadioAlarmSystem->hide();
    RadioCommunicator = radio("RadioCommunicator", QStringLiteral("Communicator"));
    RadioAdvanced = radio("RadioAdvanced", QStringLiteral("Advanced communicator"));
    RadioMagellan = radio("RadioMagellan", QStringLiteral("Magellan"));
    // Communicator stays checked until ShowWorkMode reports the module's mode.
    RadioCommunicator->setChecked(true);
    LabelDescription = Named<QLabel>(GroupBoxKrdType, "LabelDescription", QString());
    LabelDescription->setWordWrap(true);
    LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    modes->addSpacing(8);
    // The description gets the stretch, so spare height goes to it rather than into the gaps
    // between the buttons.
    modes->addWidget(LabelDescription, 1);

    GroupBoxModule = new QGroupBox(QStringLiteral("Module"), this);
    GroupBoxModule->setObjectName(QStringLiteral("GroupBoxModule"));
    auto* card = new QGridLayout(GroupBoxModule);
    // Column 1 holds the values and takes the spare width.
    card->setColumnStretch(1, 1);
    LabelCardType = Named<QLabel>(GroupBoxModule, "LabelCardType", QStringLiteral("Type:"));
    LabelCardSerial =
        Named<QLabel>(GroupBoxModule, "LabelCardSerial", QStringLiteral("Serial number:"));
    LabelCardFirmware =
        Named<QLabel>(GroupBoxModule, "LabelCardFirmware", QStringLiteral("Firmware:"));
    LabelCardUsbPassword =
        Named<QLabel>(GroupBoxModule, "LabelCardUsbPassword", QStringLiteral("USB password:"));
    LabelCardGprsLock =
        Named<QLabel>(GroupBoxModule, "LabelCardGprsLock", QStringLiteral("GPRS settings:"));
    ValueCardType = Named<QLabel>(GroupBoxModule, "ValueCardType", QString());
    ValueCardSerial = Named<QLabel>(GroupBoxModule, "ValueCardSerial", QString());
    ValueCardFirmware = Named<QLabel>(GroupBoxModule, "ValueCardFirmware", QString());
    // The value texts can be selected with the mouse, for example to copy the serial number.
    for (QLabel* v : {ValueCardType, ValueCardSerial, ValueCardFirmware})
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelCardPasswordOn =
        Named<QLabel>(GroupBoxModule, "LabelCardPasswordOn", QStringLiteral("in use"));
    LabelCardPasswordOff =
        Named<QLabel>(GroupBoxModule, "LabelCardPasswordOff", QStringLiteral("not used"));
    LabelCardLocked = Named<QLabel>(GroupBoxModule, "LabelCardLocked", QStringLiteral("locked"));
    LabelCardUnlocked = Named<QLabel>(GroupBoxModule, "LabelCardUnlocked", QStringLiteral("open"));
    QFont bold = ValueCardType->font();
    bold.setBold(true);
    for (QLabel* v : {ValueCardType, ValueCardSerial, ValueCardFirmware, LabelCardPasswordOn,
                      LabelCardPasswordOff, LabelCardLocked, LabelCardUnlocked})
        v->setFont(bold);
    card->addWidget(LabelCardType, 0, 0);
    card->addWidget(ValueCardType, 0, 1);
    card->addWidget(LabelCardSerial, 1, 0);
    card->addWidget(ValueCardSerial, 1, 1);
    card->addWidget(LabelCardFirmware, 2, 0);
    card->addWidget(ValueCardFirmware, 2, 1);
    card->addWidget(LabelCardUsbPassword, 3, 0);
    // Both password words share one cell. ShowModule shows at most one of them, and none before
    // the settings are read.
    auto* password = new QHBoxLayout;
    password->addWidget(LabelCardPasswordOn);
    password->addWidget(LabelCardPasswordOff);
    password->addStretch(1);
    card->addLayout(password, 3, 1);
    card->addWidget(LabelCardGprsLock, 4, 0);
    auto* lock = new QHBoxLayout;
    lock->addWidget(LabelCardLocked);
    lock->addWidget(LabelCardUnlocked);
    lock->addStretch(1);
    card->addLayout(lock, 4, 1);
    // The card stays hidden until ShowModule is called with known set.
    GroupBoxModule->hide();

    GroupBoxTemplates = new QGroupBox(QStringLiteral("Templates"), this);
    GroupBoxTemplates->setObjectName(QStringLiteral("GroupBoxTemplates"));
    auto* templates = new QHBoxLayout(GroupBoxTemplates);
    LabelOpened = Named<QLabel>(GroupBoxTemplates, "LabelOpened", QStringLiteral("Opened:"));
    // The language replaces "None"; LanguageApplied then keeps the new word as noneText_.
    LabelOpenedFile = Named<QLabel>(GroupBoxTemplates, "LabelOpenedFile", QStringLiteral("None"));
    LabelOpenedFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    templates->addWidget(LabelOpened);
    templates->addWidget(LabelOpenedFile, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(GroupBoxKrdType);
    left->addWidget(GroupBoxModule);
    left->addWidget(GroupBoxTemplates);
    left->addStretch(1);

    // ---- right: language, manuals, factory default, the wizard
    LabelLanguage = Named<QLabel>(this, "LabelLanguage", QStringLiteral("Language:"));
    ComboBoxLanguage = new QComboBox(this);
    ComboBoxLanguage->setObjectName(QStringLiteral("ComboBoxLanguage"));
    ComboBoxLanguage->setMinimumWidth(220);
    LabelManual = Named<QLabel>(this, "LabelManual", QStringLiteral("Manual"));
    ButtonWiringManual = NewButton(this, "ButtonWiringManual", QStringLiteral("Wiring manual"));
    ButtonUserManual = NewButton(this, "ButtonUserManual", QStringLiteral("User manual"));
    // The manual row stays hidden until ShowManuals finds a manual for the chosen language.
    LabelManual->hide();
    ButtonWiringManual->hide();
    ButtonUserManual->hide();
    ButtonFactoryDefault =
        NewButton(this, "ButtonFactoryDefault", QStringLiteral("Set settings to factory default"));
    ButtonCheckUpdates = NewButton(this, "ButtonCheckUpdates", QStringLiteral("Check for updates"));
    ButtonConfigurationWizard =
        NewButton(this, "ButtonConfigurationWizard", QStringLiteral("Configuration Wizard"));
    ButtonConfigurationWizard->hide();
    ButtonManualConfiguration =
        NewButton(this, "ButtonManualConfiguration", QStringLiteral("Manual Configuration"));
    // This is taller and bold, which sets it apart from the other buttons.
    ButtonManualConfiguration->setMinimumHeight(44);
    {
        QFont f = ButtonManualConfiguration->font();
        f.setBold(true);
        ButtonManualConfiguration->setFont(f);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(LabelLanguage);
    right->addWidget(ComboBoxLanguage);
    right->addSpacing(14);
    right->addWidget(LabelManual);
    auto* manuals = new QHBoxLayout;
    manuals->addWidget(ButtonWiringManual);
    manuals->addWidget(ButtonUserManual);
    right->addLayout(manuals);
    right->addSpacing(14);
    right->addWidget(ButtonFactoryDefault);
    right->addWidget(ButtonCheckUpdates);
    right->addSpacing(14);
    right->addWidget(ButtonConfigurationWizard);
    right->addWidget(ButtonManualConfiguration);
    right->addStretch(1);

    // Both columns stay together in the middle when the window grows.
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(20, 16, 20, 16);
    columns->addStretch(1);
    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftBox->setMinimumWidth(kColumnWidth);
    leftBox->setMaximumWidth(kColumnWidth + 120);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);
    rightBox->setMinimumWidth(340);
    rightBox->setMaximumWidth(420);
    // Width between the columns' limits is shared 3 to 2. The outer stretches on both sides take
    // the rest.
    columns->addWidget(leftBox, 3);
    columns->addSpacing(30);
    columns->addWidget(rightBox, 2);
    columns->addStretch(1);
}

// Any mode other than the three named here maps to the Communicator button.
QRadioButton* MainScreen::WorkModeButton(config::WorkMode mode) const {
    using config::WorkMode;
    return mode == WorkMode::Magellan      ? RadioMagellan
           : mode == WorkMode::Advanced    ? RadioAdvanced
           : mode == WorkMode::AlarmSystem ? RadioAlarmSystem
                                           : RadioCommunicator;
}

void MainScreen::ShowWorkMode(config::WorkMode mode) {
    QRadioButton* selected = WorkModeButton(mode);
    // The button is checked directly; only user presses go through eventFilter.
    selected->setChecked(true);
    for (QRadioButton* r : {RadioAlarmSystem, RadioCommunicator, RadioAdvanced, RadioMagellan}) {
        const bool on = r == selected;
        // Unchanged buttons are skipped. A changed property only takes effect in the style sheet
        // after the style polishes the widget again, which the unpolish and polish pair forces.
        if (r->property("selected").toBool() == on) continue;
        r->setProperty("selected", on);
        r->style()->unpolish(r);
        r->style()->polish(r);
    }
    QString description =
        Phrase(mode == config::WorkMode::Magellan   ? kPhraseDescriptionMagellan
               : mode == config::WorkMode::Advanced ? kPhraseDescriptionAdvanced
                                                    : kPhraseDescriptionCommunicator);
    // The phrases mark line breaks with a backslash, so "A\B" shows A and B on two lines.
    description.replace(QLatin1Char('\\'), QLatin1Char('\n'));
    LabelDescription->setText(description);
}

bool MainScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* radio = qobject_cast<QRadioButton*>(watched);
    // Only mouse presses on the group box's radio buttons are handled here; everything else goes
    // to the base filter.
    if (!radio || event->type() != QEvent::MouseButtonPress ||
        radio->parentWidget() != GroupBoxKrdType)
        return QWidget::eventFilter(watched, event);
    // A press on the checked button or on a disabled one passes on, and neither changes the mode.
    if (radio->isChecked() || !radio->isEnabled()) return false;
    // Any button other than Magellan or Advanced reports Communicator. With no callback set, the
    // press is still swallowed.
    if (workModeClicked)
        workModeClicked(radio == RadioMagellan   ? config::WorkMode::Magellan
                        : radio == RadioAdvanced ? config::WorkMode::Advanced
                                                 : config::WorkMode::Communicator);
    return true;  // the click itself changes nothing
}

void MainScreen::ShowOpenedFile(const QString& fileName) {
    // The name is kept so that LanguageApplied can draw it again. An empty name shows the current
    // None word.
    openedFile_ = fileName;
    LabelOpenedFile->setText(fileName.isEmpty() ? noneText_ : fileName);
}

// After a language change, the label holds either the language's None word or the untouched file
// name. Text that differs from openedFile_, or no file being open, marks it as the new None word.
// For example, with no file open and the label now translated, noneText_ takes the translated
// word.
void MainScreen::LanguageApplied() {
    // The language wrote its "None" into the label; a file name shown there stays.
    if (LabelOpenedFile->text() != openedFile_ || openedFile_.isEmpty())
        noneText_ = LabelOpenedFile->text();
    // Draws the file name, or the None word now kept, over whatever the language wrote.
    ShowOpenedFile(openedFile_);
}

void MainScreen::ShowModule(const config::ModuleConfiguration& cfg, bool gprsLocked, bool known,
                            bool settingsRead) {
    // Without a known module, the card hides and keeps its last texts.
    GroupBoxModule->setVisible(known);
    if (!known) return;
    // The USB password and the lock are told by the read of the settings, not by the plug.
    for (QLabel* l : {LabelCardUsbPassword, LabelCardGprsLock}) l->setVisible(settingsRead);
    const config::ModuleIdentity& id = cfg.identity;
    // The identity strings are read as Latin-1.
    ValueCardType->setText(QString::fromLatin1(id.typeText.c_str()));
    ValueCardSerial->setText(QString::fromLatin1(id.serialNumber.c_str()));
    // The firmware number is split into hundreds and a two-digit rest. For example, 305 with the
    // letter "b" shows as 3.05b, and 1200 with no letter shows as 12.00.
    const int v = id.firmwareVersion;
    ValueCardFirmware->setText(QStringLiteral("%1.%2%3")
                                   .arg(v / 100)
                                   .arg(v % 100, 2, 10, QLatin1Char('0'))
                                   .arg(QString::fromLatin1(id.firmwareLetter.c_str())));
    // Each pair shows exactly one word once the settings were read, and none before that.
    const bool password = cfg.control.UsbPassword();
    LabelCardPasswordOn->setVisible(settingsRead && password);
    LabelCardPasswordOff->setVisible(settingsRead && !password);
    LabelCardLocked->setVisible(settingsRead && gprsLocked);
    LabelCardUnlocked->setVisible(settingsRead && !gprsLocked);
}

void MainScreen::ShowManuals(const QString& programFolder) {
    // Manuals are looked up for the language currently shown in the list.
    const Manuals m = FindManuals(programFolder, ComboBoxLanguage->currentText());
    LabelManual->setVisible(m.any());
    ButtonWiringManual->setVisible(!m.wiringManual.isEmpty());
    ButtonUserManual->setVisible(!m.userManual.isEmpty());
}

// The manual is looked up again at each click rather than trusting the buttons' last state.
QString MainScreen::ManualFile(bool wiring, const QString& programFolder) {
    const Manuals m = FindManuals(programFolder, ComboBoxLanguage->currentText());
    const QString file = wiring ? m.wiringManual : m.userManual;
    if (file.isEmpty()) ShowManuals(programFolder);  // it went away since the buttons were set
    return file;
}

}  // namespace krd5::app
