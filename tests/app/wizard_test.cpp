// The wizard as one piece, with the shipped language file and every page: a configuration
// shown by every page survives a language switch, a send to the module and its read back, and
// the templates of both kinds opened without a module.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/main_screen.h"
#include "app/pages/gprs_page.h"
#include "app/pages/gsm_modem_page.h"
#include "app/pages/inputs_page.h"
#include "app/pages/module_text_edit.h"
#include "app/pages/security_page.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "type_text.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

// What every control of the wizard pages shows, by its place in the window: list selections,
// checks, texts and numbers.
using Snapshot = std::map<QString, QString>;

QString PlaceOf(const QObject* o, const QObject* top) {
    QString place;
    for (; o && o != top; o = o->parent()) {
        QString name = o->objectName();
        if (name.isEmpty() && o->parent()) {
            const QObjectList siblings = o->parent()->children();
            name = QLatin1String(o->metaObject()->className()) + QLatin1Char('#') +
                   QString::number(siblings.indexOf(const_cast<QObject*>(o)));
        }
        place = name + QLatin1Char('/') + place;
    }
    return place;
}

Snapshot Shown(const QWidget* pages) {
    Snapshot s;
    for (const QWidget* w : pages->findChildren<QWidget*>()) {
        QString value;
        if (auto* c = qobject_cast<const QComboBox*>(w))
            value = QString::number(c->currentIndex());
        else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
            value = b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        else if (auto* e = qobject_cast<const QLineEdit*>(w);
                 e && !qobject_cast<const QComboBox*>(w->parent()))
            value = e->text();
        else if (auto* t = qobject_cast<const QDateTimeEdit*>(w))
            value = t->dateTime().toString(Qt::ISODate);
        else if (auto* n = qobject_cast<const QAbstractSpinBox*>(w))
            value = n->text();
        else
            continue;
        s[PlaceOf(w, pages)] = value;
    }
    return s;
}

// Differences of two snapshots, one line each.
std::string Differences(const Snapshot& a, const Snapshot& b) {
    std::string out;
    for (const auto& [place, value] : a) {
        auto it = b.find(place);
        const QString other = it == b.end() ? QStringLiteral("(missing)") : it->second;
        if (other != value)
            out += place.toStdString() + ": " + value.toStdString() + " / " + other.toStdString() +
                   "\n";
    }
    return out;
}

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class WizardTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"comps.txt", "CID_Descriptions.txt", "CustomCIDSMS.txt"}) {
            QFile::remove(folder.filePath(name));
            ASSERT_TRUE(
                QFile::copy(QString(KRD5_SOURCE_DATA_DIR "/") + name, folder.filePath(name)));
        }
    }

    // The full configuration of the Summary's fixture saved as a configuration template.
    QString FullTemplate() {
        config::ModuleConfiguration cfg = config::NewConfiguration();
        config::ApplyConnectedModule(cfg, {"KRD5 v.1.50m", "0001", 150, "m"});
        TemplateKeyList keys;
        std::istringstream in(
            ReadText(std::string(KRD5_TEST_FIXTURES_DIR) + "/summary/full_template.txt"));
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t eq = line.find('=');
            std::replace(line.begin(), line.end(), '|', '\t');
            keys.add(line.substr(0, eq), line.substr(eq + 1));
        }
        config::ConfigContext ctx;
        ctx.catalogue =
            LoadCidDescriptions(folder.filePath("CID_Descriptions.txt").toStdString()).entries;
        EXPECT_TRUE(config::ApplyConfigurationTemplate(cfg, keys, ctx, {"English"}).ok);
        const QString file = folder.filePath(QStringLiteral("full.tpl"));
        EXPECT_FALSE(config::SaveTemplateFile(file.toStdString(), cfg, ctx, "English"));
        return file;
    }
    void Open(const QString& file) {
        prompts.fileAnswers.push_back(file);
        window->LoadTemplate();
        Run(10);
    }
    Snapshot Pages() const { return Shown(window->Wizard1); }
    // The bytes a send of the window's configuration writes.
    tduomenys Written() const {
        config::ModuleConfiguration cfg = window->Configuration();
        config::ConfigContext ctx;
        ctx.link.connected = true;
        ctx.link.firmwareVersion = 150;
        ctx.link.firmwareLetter = "m";
        const auto records = config::RecordConfiguration(cfg, ctx);
        EXPECT_TRUE(records.has_value());
        return records.value_or(tduomenys{});
    }
    // What `krd5 read -o -` prints of the simulated module's settings as they are now, with
    // the extra options given; empty (and a failure) when krd5 failed.
    std::string Krd5ReadsTheModule(const QStringList& extra) const {
        const QString state = folder.filePath(QStringLiteral("module.state"));
        EXPECT_TRUE(module.saveStateFile(state.toStdString()));
        QProcess krd5;
        krd5.setWorkingDirectory(folder.path());
        krd5.start(QStringLiteral(KRD5_CLI_BINARY),
                   QStringList{QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("-"),
                               QStringLiteral("--simulator"), QStringLiteral("--simulator-state"),
                               state, QStringLiteral("--quiet")} +
                       extra);
        EXPECT_TRUE(krd5.waitForFinished(120000));
        EXPECT_EQ(krd5.exitCode(), 0) << krd5.readAllStandardError().toStdString();
        return krd5.exitCode() == 0 ? krd5.readAllStandardOutput().toStdString() : std::string();
    }
    QString LithuanianName() const {
        return QString::fromStdU16String(LanguageTextToWide(Languages().kalbos.at(1).name, 1));
    }
};

TEST_F(WizardTest, LanguageSwitchesKeepEverySelectionAndValue) {
    StartAndRead();
    Open(FullTemplate());
    window->EnterWizard();
    const Snapshot before = Pages();
    const config::ModuleConfiguration cfg = window->Configuration();
    ASSERT_GT(before.size(), 10u);

    window->ChooseLanguage(LithuanianName());
    Run(10);
    ASSERT_EQ(Languages().CurrentLanguage, 1);
    EXPECT_EQ(Differences(before, Pages()), "");
    window->ChooseLanguage(QStringLiteral("English"));
    Run(10);
    ASSERT_EQ(Languages().CurrentLanguage, 0);
    EXPECT_EQ(Differences(before, Pages()), "");
    EXPECT_EQ(Differences(Pages(), before), "");
    EXPECT_TRUE(window->Configuration() == cfg);
}

TEST_F(WizardTest, SentAndReadBackThePagesShowTheSameAndKrd5ReadsItFromTheState) {
    StartAndRead();
    Open(FullTemplate());
    window->EnterWizard();
    const Snapshot shown = Pages();
    const tduomenys written = Written();
    window->SendAllSettings();
    RunUntilRead();
    EXPECT_EQ(Differences(shown, Pages()), "");
    EXPECT_EQ(Written(), written);

    // The module keeps it: krd5 reads the same settings from the simulated module's state.
    const std::string dump =
        Krd5ReadsTheModule({QStringLiteral("--password"), QStringLiteral("usbpw")});
    for (const char* value : {"alarm.receiver.example", "10.0.0.2", "internet.example", "apnuser",
                              "Owner Name", "37060000001", "861234567890123", "37061111131",
                              "Input alarm 3", "Ground floor", "Back door", "603"})
        EXPECT_NE(dump.find(value), std::string::npos) << value << "\n" << dump;
}

TEST_F(WizardTest, BothTemplateKindsOpenedWithoutAModuleShowTheSamePages) {
    StartAndRead();
    const QString tpl = FullTemplate();
    Open(tpl);
    window->EnterWizard();
    Snapshot shown = Pages();
    const QString mpf = folder.filePath(QStringLiteral("full.mpf"));
    prompts.fileAnswers.push_back(mpf);
    window->SaveTemplate();
    ASSERT_TRUE(QFile::exists(mpf));

    for (const QString& file : {tpl, mpf}) {
        SCOPED_TRACE(file.toStdString());
        window.reset();
        Start(false);
        Run(200);
        Open(file);
        Run(200);
        window->EnterWizard();
        // The module's own system identifier travels in no template.
        Snapshot opened = Pages();
        for (Snapshot* s : {&shown, &opened})
            std::erase_if(*s, [&](const auto& e) {
                // ... nor does a recorded template keep the USB password.
                return e.first.contains("EditSystemBI") ||
                       (file.endsWith(".mpf") && e.first.contains("EditUsbPassword"));
            });
        EXPECT_EQ(Differences(shown, opened), "");
    }
}

// Every text box whose text goes into the module, typed key by key and pasted, under Lithuanian
// (Windows-1257): at its full length, one character over, "café", a Lithuanian name, a Greek
// letter the code page lacks, and pastes with a blank, a tab and a line break. Whatever a box
// took is what the module keeps: sent, unplugged, plugged in and read again, every box shows
// what it showed before the send; whatever it refused was said beside it and never sent.
TEST_F(WizardTest, EveryModuleTextBoxShowsWhatTheModuleKeeps) {
    StartAndRead();
    const int lithuanian =
        window->mainScreen().ComboBoxLanguage->findText(QString::fromUtf8("Lietuvių"));
    ASSERT_GE(lithuanian, 0);
    window->mainScreen().ComboBoxLanguage->setCurrentIndex(lithuanian);
    Run(10);
    window->EnterWizard();
    GprsPage& gprs = window->page<GprsPage>();
    auto* security = &window->page<SecurityPage>();
    auto* inputs = &window->page<InputsPage>();
    auto choose = [](QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    };
    choose(gprs.channels[0].channel, 1);
    choose(gprs.channels[0].protocol, 2);  // the key panel
    if (!gprs.channels[0].useKey->isChecked()) gprs.channels[0].useKey->click();
    if (!gprs.CheckBoxHeartbeatEvent->isChecked()) gprs.CheckBoxHeartbeatEvent->click();
    if (!window->page<GsmModemPage>().CheckUseSimPin->isChecked())
        window->page<GsmModemPage>().CheckUseSimPin->click();
    choose(inputs->Input(0).function, 2);  // SMS

    struct Box {
        const char* name;
        QLineEdit* edit;
        int size;
        char fill;  // a character the field holds
    };
    const Box boxes[] = {
        {"owner name", security->EditOwnerName, 16, 'a'},
        {"APN", gprs.EditApn, 50, 'a'},
        {"APN user name", gprs.EditApnUser, 32, 'a'},
        {"APN password", gprs.EditApnPassword, 32, 'a'},
        {"address", gprs.channels[0].address, 44, 'a'},
        {"port", gprs.channels[0].port, 5, '1'},
        {"account", gprs.channels[0].account, 4, 'B'},
        {"key", gprs.channels[0].key, 32, 'C'},
        {"heartbeat event", gprs.EditHeartbeatEvent, 3, '1'},
        {"SIM PIN", window->page<GsmModemPage>().EditSimPin, 8, '1'},
        {"input SMS text", inputs->Input(0).smsText, 50, 'a'},
    };
    struct Entry {
        const char* what;
        std::function<QString(const Box&)> text;
        bool paste;
    };
    const Entry entries[] = {
        {"full length", [](const Box& b) { return QString(b.size, QLatin1Char(b.fill)); }, false},
        {"one over", [](const Box& b) { return QString(b.size + 1, QLatin1Char(b.fill)); }, false},
        {"one over pasted", [](const Box& b) { return QString(b.size + 1, QLatin1Char(b.fill)); },
         true},
        {"café", [](const Box&) { return QString::fromUtf8("café"); }, false},
        {"Lithuanian name", [](const Box&) { return QString::fromUtf8("Šarūnas Žukauska"); },
         false},
        {"Lithuanian name pasted", [](const Box&) { return QString::fromUtf8("Šarūnas Žukauska"); },
         true},
        {"Greek letter", [](const Box&) { return QString::fromUtf8("AΩ"); }, false},
        {"pasted with a blank", [](const Box&) { return QStringLiteral("12 34"); }, true},
        {"pasted with a tab", [](const Box&) { return QStringLiteral("12\t34"); }, true},
        {"pasted with a line break", [](const Box&) { return QStringLiteral("12\n34"); }, true},
    };
    int refused = 0;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        std::map<const QLineEdit*, QString> shown;
        for (const Box& b : boxes) {
            ASSERT_TRUE(b.edit->isEnabled()) << b.name;
            const QString before = b.edit->text();
            const QString text = e.text(b);
            QStringList said;  // the messages beside the box, one a refused key or paste
            const QMetaObject::Connection c =
                QObject::connect(b.edit, &QLineEdit::inputRejected, b.edit,
                                 [&said, edit = b.edit] { said << LastRefusalMessage(edit); });
            b.edit->setFocus();
            b.edit->selectAll();
            if (e.paste)
                b.edit->insert(text);
            else
                TypeText(b.edit, text);
            QObject::disconnect(c);
            const QString now = b.edit->text();
            // Taken whole, the box holds the text (keys and accounts upper-cased, a line break
            // of an input SMS text a blank); else each refusal was said, a paste changed nothing.
            QString whole = text;
            if (b.edit == gprs.channels[0].key || b.edit == gprs.channels[0].account)
                whole = whole.toUpper();
            if (b.edit == inputs->Input(0).smsText)
                whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (said.isEmpty()) {
                EXPECT_EQ(now, whole) << b.name;
            } else {
                for (const QString& m : said) EXPECT_FALSE(m.isEmpty()) << b.name;
                if (e.paste) {
                    EXPECT_EQ(now, before) << b.name;
                }
                ++refused;
            }
            // A key and an account travel with zero digits after the text, to their full width.
            const bool zeros = b.edit == gprs.channels[0].key || b.edit == gprs.channels[0].account;
            shown[b.edit] = zeros ? now.leftJustified(b.size, QLatin1Char('0')) : now;
        }
        window->SendAllSettings();
        RunUntilRead();
        ASSERT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
        module.unplug();
        Run(200);
        module.plug();
        RunUntilRead();
        ASSERT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
        for (const Box& b : boxes) EXPECT_EQ(b.edit->text(), shown[b.edit]) << b.name;
        if (std::string(e.what) == "Lithuanian name") {
            EXPECT_EQ(security->EditOwnerName->text(), QString::fromUtf8("Šarūnas Žukauska"));
            EXPECT_EQ(inputs->Input(0).smsText->text(), QString::fromUtf8("Šarūnas Žukauska"));
            // krd5 reads the same texts from the module.
            const std::string dump =
                Krd5ReadsTheModule({QStringLiteral("--language"), QString::fromUtf8("Lietuvių")});
            EXPECT_NE(dump.find("owner-name = \"Šarūnas Žukauska\""), std::string::npos) << dump;
            EXPECT_NE(dump.find("input1.sms-text = \"Šarūnas Žukauska\""), std::string::npos)
                << dump;
        }
    }
    EXPECT_GT(refused, 0);
}

// After every action an installer takes, the pages show what a fresh showing of the
// configuration shows, and a template saved then holds exactly what the pages show: the
// template is saved, opened again, and every control of every page reads as before.
TEST_F(WizardTest, AfterEveryActionThePagesShowWhatASavedTemplateHolds) {
    const QString full = FullTemplate();
    StartAndRead();
    Open(full);
    const QString mpf = folder.filePath(QStringLiteral("full.mpf"));
    prompts.fileAnswers.push_back(mpf);
    window->EnterWizard();
    window->SaveTemplate();
    ASSERT_TRUE(QFile::exists(mpf));
    const QString lithuanian = LithuanianName();

    struct Action {
        const char* what;
        std::function<void()> run;
    };
    const Action actions[] = {
        {"read", [&] {
             module.unplug();
             Run(200);
             module.plug();
             RunUntilRead();
         }},
        {"open .tpl", [&] { Open(full); }},
        {"open .mpf", [&] { Open(mpf); }},
        {"factory default", [&] {
             window->FactoryDefault();
             RunUntilRead();
         }},
        {"factory default without a module", [&] {
             Open(full);
             module.unplug();
             Run(200);
             window->FactoryDefault();
             Run(500);
         }},
        {"language change without a module", [&] {
             window->ChooseLanguage(lithuanian);
             Run(10);
         }},
        {"work-mode change without a module", [&] {
             window->mainScreen().RadioAdvanced->click();
             Run(10);
         }},
        {"send", [&] {
             module.plug();
             RunUntilRead();
             Open(full);
             window->SendAllSettings();
             RunUntilRead();
         }},
        {"unplug during a send", [&] {
             window->SendAllSettings();
             Run(300);
             module.unplug();
             Run(200);
         }},
        {"Close of the progress window during a send", [&] {
             module.plug();
             RunUntilRead();
             Open(full);
             window->SendAllSettings();
             Run(100);
             window->progressWindow().TntButton1->click();
             RunUntilRead();
         }},
    };
    int n = 0;
    for (const Action& a : actions) {
        SCOPED_TRACE(a.what);
        prompts.asked.clear();
        a.run();
        window->EnterWizard();
        Run(10);
        const Snapshot shown = Pages();
        const QString saved = folder.filePath(QStringLiteral("check%1.tpl").arg(++n));
        prompts.fileAnswers.push_back(saved);
        window->SaveTemplate();
        ASSERT_TRUE(QFile::exists(saved));
        Open(saved);
        window->EnterWizard();
        Run(10);
        EXPECT_EQ(Differences(shown, Pages()), "");
    }
}

}  // namespace
}  // namespace krd5::app::testing
