// The update window on its own: sections, links that open only web addresses, the check box
// handed over when the window closes, and the texts of the shipped language file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "app/update_window.h"
#include "lang/language.h"
#include "langqt/apply_language.h"

namespace krd5::app {
namespace {

// Builds the one QApplication on the first call and never deletes it, so it outlives the other
// statics; argc and argv are static because QApplication keeps referring to them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "app_update_window_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Each test gets a fresh main window and update window. The opener records every address it is
// handed and reports success, and the closed callback records the check box state passed on each
// close.
class UpdateWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Gives the main window a fixed frame so that ShowCentred has a known centre to match.
        main.setGeometry(100, 100, 1000, 644);
        window = std::make_unique<TFormUpdate>(&main, [this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        });
        window->closed = [this](bool on) { closedWith.push_back(on); };
    }
    // isVisibleTo answers whether the widget would show once the update window is shown, so the
    // section checks work even where the window itself is never shown.
    bool Shown(QWidget* w) const { return w->isVisibleTo(window.get()); }

    // Declared before main so that the QApplication exists before the QMainWindow member is
    // constructed; reordering these members would build a widget with no application.
    QApplication& app = App();
    QMainWindow main;
    std::unique_ptr<TFormUpdate> window;
    QStringList opened;
    std::vector<bool> closedWith;
};

TEST_F(UpdateWindowTest, SectionsAreHiddenUntilPreparedAndHiddenAgainFirst) {
    EXPECT_FALSE(Shown(window->PanelLoader));
    EXPECT_FALSE(Shown(window->PanelModule));
    EXPECT_FALSE(Shown(window->PanelFut));

    // The fields are the loader link, module link, voice note flag and fut link; the second
    // Prepare argument sets the check box.
    update::UpdateSections all{"http://x/loader.exe", "http://x/fwv.bin", true, "http://x/fut"};
    window->Prepare(all, true);
    EXPECT_TRUE(Shown(window->PanelLoader));
    EXPECT_TRUE(Shown(window->PanelModule));
    EXPECT_TRUE(Shown(window->LabelVoiceNote));
    EXPECT_TRUE(Shown(window->PanelFut));
    EXPECT_EQ(window->LinkModule->text(), "http://x/fwv.bin");
    EXPECT_TRUE(window->CheckBoxAutoUpdate->isChecked());

    // A second Prepare must hide what the first showed: empty links hide their panels and a false
    // flag hides the voice note.
    window->Prepare({"", "http://x/fw.bin", false, ""}, false);
    EXPECT_FALSE(Shown(window->PanelLoader));
    EXPECT_TRUE(Shown(window->PanelModule));
    EXPECT_FALSE(Shown(window->LabelVoiceNote));
    EXPECT_FALSE(Shown(window->PanelFut));
    EXPECT_FALSE(window->CheckBoxAutoUpdate->isChecked());
    // A link is shown as text, never as markup.
    EXPECT_EQ(window->LinkModule->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->LinkModule->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(UpdateWindowTest, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* link;
        bool opens;
    };
    // Only http and https addresses with a host open. A missing host, a leading space, another
    // scheme or a bare path is refused.
    const Case cases[] = {
        {"http://x/loader.exe", true}, {"https://x/fw.bin", true}, {"file:///etc/passwd", false},
        {"javascript:x", false},       {"/usr/bin/xterm", false},  {"http://", false},
        {" http://x/a", false},        {"smb://x/share", false},
    };
    window->ShowCentred();
    for (const Case& c : cases) {
        opened.clear();
        window->Prepare({c.link, "", false, ""}, true);
        QTest::mouseClick(window->LinkLoader, Qt::LeftButton);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.link;
        // value(0) yields an empty QString when nothing was opened, so this check also holds for
        // refused cases.
        EXPECT_EQ(opened.value(0), c.opens ? QString::fromLatin1(c.link) : QString()) << c.link;
    }
    opened.clear();
    window->Prepare({"", "", false, "file:///etc/passwd"}, true);
    // Calling OpenLink directly on the fut link applies the same scheme rule and reports refusal
    // as false.
    EXPECT_FALSE(window->OpenLink(window->LinkFut));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateWindowTest, ShownOnTopCentredAndNotModal) {
    main.show();
    window->Prepare({"http://x/loader.exe", "", false, ""}, true);
    window->ShowCentred();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    const QPoint centre = window->geometry().center();
    // Allows two pixels of rounding between the two centres.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(UpdateWindowTest, ClosingHandsOverTheCheckBox) {
    window->Prepare({"http://x/loader.exe", "", false, ""}, true);
    window->ShowCentred();
    window->CheckBoxAutoUpdate->setChecked(false);
    window->close();
    window->Prepare({"http://x/loader.exe", "", false, ""}, false);
    window->ShowCentred();
    window->CheckBoxAutoUpdate->setChecked(true);
    QTest::mouseClick(window->ButtonClose, Qt::LeftButton);
    window->ShowCentred();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // close() with the box cleared gives false, the Close button with it set gives true, and
    // Escape gives true again because the box keeps its state.
    EXPECT_EQ(closedWith, (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UpdateWindowTest, ShippedLanguagesNameOnlyControlsThatExist) {
    QFile file(QStringLiteral(KRD5_SOURCE_DATA_DIR "/comps.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    LanguageTable languages;
    ReadLanguageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                     languages.kalbos);
    ASSERT_GE(languages.kalbos.size(), 2u);
    // Every shipped language must hold exactly one FormUpdate section naming six components, each
    // of which exists in the window.
    for (const tkalba& language : languages.kalbos) {
        int found = 0;
        for (const tforma& form : language.forms) {
            if (form.name != "FormUpdate") continue;
            ++found;
            EXPECT_EQ(form.components.size(), 6u) << language.name;
            for (const tkomponentas& c : form.components)
                EXPECT_NE(FindComponent(window.get(), QString::fromLatin1(c.name.c_str())), nullptr)
                    << language.name << " " << c.name;
        }
        EXPECT_EQ(found, 1) << language.name;
    }
    // Applies the second language in the file, then switches back to English.
    ASSERT_TRUE(ApplyLanguageToWindows(languages, languages.kalbos[1].name, {window.get()}));
    EXPECT_EQ(window->CheckBoxAutoUpdate->text(),
              QString::fromUtf8("Tikrinti atnaujinimus automatiškai"));
    EXPECT_EQ(window->LabelModuleUpdate->text(),
              QString::fromUtf8("Yra KRD5 modulio atnaujinimas:"));
    ASSERT_TRUE(ApplyLanguageToWindows(languages, "English", {window.get()}));
    EXPECT_EQ(window->LabelFutUpdate->text(),
              "Use latest \"Firmware Upgrade Tool\" version to update your module:");
    // The English voice note text must equal update::kVoiceNote.
    EXPECT_EQ(window->LabelVoiceNote->text().toStdString(), update::kVoiceNote);
}

}  // namespace
}  // namespace krd5::app
