/*
 * Builds the update dialog and ties it to an UpdateChecker. The constructor creates three hidden
 * sections (loader, module, firmware upgrade tool), each a bold caption over a clickable
 * LinkLabel. Prepare fills the links from a check's result and shows only the sections that have
 * an address. A click goes through OpenLink, which passes on only web addresses, to the injected
 * OpenUrl. MakeUpdateChecker routes the checker's results to this form and to message prompts, and
 * the form's closed callback hands the check box's state back to the checker and to Settings.ini.
 */
#include "app/update_window.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/local_settings.h"
#include "app/named_widget.h"
#include "app/program_info.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "update/update_checker.h"

namespace krd5::app {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    // Plain text means a link text from an update server is shown as written, never read as
    // markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setStyleSheet(QStringLiteral("color: #0000ff;"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Calls the base handling first. clicked is emitted only when the left button is released
    // inside the label, so pressing and then dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

bool TFormUpdate::OpenInBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

namespace {

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* label = Named<QLabel>(parent, name, QString::fromUtf8(text));
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

TFormUpdate::TFormUpdate(QWidget* mainWindow, OpenUrl openUrl)
    : QDialog(mainWindow), mainWindow_(mainWindow), openUrl_(std::move(openUrl)) {
    setObjectName(QStringLiteral("FormUpdate"));
    setWindowTitle(QStringLiteral("KRD5 Loader"));
    // Non-modal, so the main window stays usable while the dialog is open.
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setMinimumWidth(460);

    auto* layout = new QVBoxLayout(this);
    // Creates a named panel with its own vertical box, appends it to the dialog's layout, and
    // returns the box so captions and links can be added in order. The 8-pixel bottom margin
    // separates the sections.
    auto section = [&](const char* name, QWidget*& panel) {
        panel = Named<QWidget>(this, name);
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 8);
        layout->addWidget(panel);
        return box;
    };
    // Each link opens its own current text through OpenLink. The result of OpenLink is dropped
    // here.
    auto link = [&](QWidget* panel, const char* name) {
        auto* l = Named<LinkLabel>(panel, name);
        connect(l, &LinkLabel::clicked, this, [this, l] { OpenLink(l); });
        return l;
    };

    QVBoxLayout* box = section("PanelLoader", PanelLoader);
    LabelLoaderUpdate =
        Caption(PanelLoader, "LabelLoaderUpdate", "Update for KRD5 Loader is available:");
    LinkLoader = link(PanelLoader, "LinkLoader");
    box->addWidget(LabelLoaderUpdate);
    box->addWidget(LinkLoader);

    box = section("PanelModule", PanelModule);
    LabelModuleUpdate =
        Caption(PanelModule, "LabelModuleUpdate", "Update for KRD5 Module is available:");
    LinkModule = link(PanelModule, "LinkModule");
    LabelVoiceNote = new QLabel(
        QString::fromUtf8(update::kVoiceNote.data(), qsizetype(update::kVoiceNote.size())),
        PanelModule);
    LabelVoiceNote->setObjectName(QStringLiteral("LabelVoiceNote"));
    LabelVoiceNote->setWordWrap(true);
    box->addWidget(LabelModuleUpdate);
    box->addWidget(LinkModule);
    box->addWidget(LabelVoiceNote);

    box = section("PanelFut", PanelFut);
    LabelFutUpdate = Caption(PanelFut, "LabelFutUpdate",
                             "Use latest \"Firmware Upgrade Tool\" version to update your module:");
    LinkFut = link(PanelFut, "LinkFut");
    box->addWidget(LabelFutUpdate);
    box->addWidget(LinkFut);

    CheckBoxAutoUpdate = new QCheckBox(QStringLiteral("Check for updates automatically"), this);
    CheckBoxAutoUpdate->setObjectName(QStringLiteral("CheckBoxAutoUpdate"));
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBoxAutoUpdate);
    bottom->addStretch();
    bottom->addWidget(ButtonClose);
    layout->addLayout(bottom);

    // The sections start hidden, so a dialog shown before any Prepare shows only the check box and
    // Close.
    for (QWidget* w : {PanelLoader, PanelModule, PanelFut}) w->hide();
}

void TFormUpdate::Prepare(const update::UpdateSections& s, bool autoUpdate) {
    // Everything is hidden first, so a section from an earlier check does not stay visible when a
    // later check lacks that link.
    for (QWidget* w : {PanelLoader, PanelModule, PanelFut, static_cast<QWidget*>(LabelVoiceNote)})
        w->hide();
    auto fill = [](QWidget* panel, QLabel* link, const std::string& url) {
        link->setText(QString::fromUtf8(url.data(), qsizetype(url.size())));
        // A section is visible only with a non-empty address. For example, a result with only
        // moduleLink set shows PanelModule alone.
        panel->setVisible(!url.empty());
    };
    fill(PanelLoader, LinkLoader, s.loaderLink);
    fill(PanelModule, LinkModule, s.moduleLink);
    // The voice note appears only inside a visible module section, and only when the result asks
    // for it.
    LabelVoiceNote->setVisible(s.voiceNote && !s.moduleLink.empty());
    fill(PanelFut, LinkFut, s.futLink);
    CheckBoxAutoUpdate->setChecked(autoUpdate);
    // Shrinks or grows the dialog to fit the sections now shown.
    adjustSize();
}

void TFormUpdate::ShowCentred() {
    adjustSize();
    // mainWindow_ is a QPointer, so a destroyed main window reads as null and the dialog is shown
    // without moving.
    if (mainWindow_) {
        const QRect r = mainWindow_->frameGeometry();
        // For example, a main frame centred at (640, 400) and a dialog of 460×200 moves the
        // dialog's top-left corner to (410, 300).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

bool TFormUpdate::OpenLink(const QLabel* link) {
    const QString text = link->text();
    const QByteArray bytes = text.toUtf8();
    // The text must first pass update::IsWebAddress, then strict QUrl parsing with a non-empty
    // host. If any check fails, false is returned and openUrl_ is never called.
    if (text.isEmpty() || !update::IsWebAddress(std::string_view(bytes.constData(), bytes.size())))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    // An empty openUrl_ also gives false.
    return openUrl_ && openUrl_(url);
}

// Accept, reject and a close of the visible dialog all end here. closed runs after the dialog has
// finished, with the check box's final state.
void TFormUpdate::done(int result) {
    QDialog::done(result);
    if (closed) closed(CheckBoxAutoUpdate->isChecked());
}

std::unique_ptr<update::UpdateChecker> MakeUpdateChecker(TFormUpdate& form,
                                                         const WindowUpdateServices& services) {
    constexpr int kPhraseNoNewerVersion = 411;
    // "Check for updates" without an update server; %1 is the Settings.ini that is read.
    static constexpr WindowText kNoUpdateServer = {
        "LabelNoUpdateServer",
        "No update server is set, so updates cannot be checked. Write the server's name as "
        "UpdateHost=NAME in the [Settings] section of %1."};
    // Gives the window a control under the message's component name, so the language file can
    // translate it.
    if (services.window) AddHiddenTextLabels(services.window, {&kNoUpdateServer});
    update::UpdateCheckerServices s;
    s.timers = services.timers;
    // The options are built again at each check, from the settings object captured by pointer, so
    // an UpdateHost edited between checks takes effect.
    s.options = [settings = services.settings] {
        update::CheckOptions o;
        o.hosts = update::ReadUpdateHosts([settings](const QString& key, const QString& def) {
            return settings->ReadSetting(kSettingsSection, key, def);
        });
        return o;
    };
    s.moduleFirmware = services.moduleFirmware;
    s.ownVersionText = kVersionText;
    // The checker's own choice is shown in the form: it is filled in once the checker exists.
    auto checker = std::make_shared<update::UpdateChecker*>(nullptr);
    s.showUpdates = [&form, checker,
                     closing = services.closing](const update::UpdateSections& sections) {
        // Each callback returns at once while closing() reports true, so nothing is shown once the
        // window is closing.
        if (closing()) return;
        // The check box shows the checker's current choice, which may differ from
        // services.autoUpdate after the user changed it.
        form.Prepare(sections, (*checker)->AutoUpdate());
        form.ShowCentred();
    };
    s.showNoUpdate = [prompts = services.prompts, closing = services.closing] {
        if (closing()) return;
        prompts->Message(Phrase(kPhraseNoNewerVersion), DialogKind::Information, kButtonOk);
    };
    s.showNoUpdateHost = [prompts = services.prompts, closing = services.closing,
                          settings = services.settings] {
        if (closing()) return;
        // %1 becomes the path of the settings file that is written, in the platform's native
        // separators.
        prompts->Message(
            TextOf(kNoUpdateServer).arg(QDir::toNativeSeparators(settings->WritePath())),
            DialogKind::Information, kButtonOk);
    };
    auto made = std::make_unique<update::UpdateChecker>(s, services.autoUpdate);
    *checker = made.get();
    // Closing the form updates the running checker and writes "1" or "0" under AutoUpdate at once.
    // *checker must still point to a live checker, so the returned object has to outlive the
    // form's closing.
    form.closed = [checker, settings = services.settings](bool autoUpdate) {
        (*checker)->SetAutoUpdate(autoUpdate);
        settings->WriteSetting(kSettingsSection, QStringLiteral("AutoUpdate"),
                               autoUpdate ? QStringLiteral("1") : QStringLiteral("0"));
    };
    return made;
}

}  // namespace krd5::app
