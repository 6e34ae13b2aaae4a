// The wizard as one piece, with the shipped language file and every page: a configuration
// shown by every page survives a language switch, a send to the module and its read back, and
// the templates of both kinds opened without a module.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "config/config_templates.h"
#include "config/link_binding.h"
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
    const QString state = folder.filePath(QStringLiteral("module.state"));
    ASSERT_TRUE(module.saveStateFile(state.toStdString()));
    QProcess krd5;
    krd5.setWorkingDirectory(folder.path());
    krd5.start(QStringLiteral(KRD5_CLI_BINARY),
               {QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("-"),
                QStringLiteral("--simulator"), QStringLiteral("--simulator-state"), state,
                QStringLiteral("--password"), QStringLiteral("usbpw"), QStringLiteral("--quiet")});
    ASSERT_TRUE(krd5.waitForFinished(120000));
    const std::string dump = krd5.readAllStandardOutput().toStdString();
    EXPECT_EQ(krd5.exitCode(), 0) << krd5.readAllStandardError().toStdString();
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

}  // namespace
}  // namespace krd5::app::testing
