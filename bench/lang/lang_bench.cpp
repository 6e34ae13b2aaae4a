// Prints how long the shipped comps.txt takes to load and a language switch takes on a window of
// 300 controls. Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include "lang/language.h"
#include "langqt/apply_language.h"
#include "langqt/radio_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace krd5;
using Clock = std::chrono::steady_clock;

namespace {

// Sorts a copy and returns the element at size / 2, which is the upper middle for an even count
// (index 50 of 100). Callers always pass a non-empty vector.
double MedianMicros(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
std::vector<double> Time(int runs, F&& f) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        out.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform complains about every window geometry change; the figures matter here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        // Info, critical and fatal messages still reach stderr.
        if (type != QtDebugMsg && type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    QApplication app(argc, argv);
    const std::filesystem::path file = std::filesystem::path(KRD5_SOURCE_DATA_DIR) / "comps.txt";

    std::size_t phrases = 0;
    // Each of the 200 runs loads into a fresh TKalbos, so building the table is timed along with
    // the parsing; a failed load aborts.
    auto load = Time(200, [&] {
        TKalbos t;
        if (!LoadLanguageFile(file, t).ok) std::abort();
        // Counts languages times the phrase count of the first language, which assumes every
        // language has as many phrases as the first.
        phrases = t.size() * t[0].phrases.size();
    });
    std::printf("load comps.txt (%ju bytes, %zu phrases): median %.1f us, min %.1f us\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(file)), phrases,
                MedianMicros(load), *std::min_element(load.begin(), load.end()));

    // The shipped languages plus one window entry of 300 controls in each.
    LanguageTable lt;
    // A second, untimed load that fills the table used for the language switches.
    if (!LoadLanguageFile(file, lt.kalbos).ok) return 1;
    QWidget window;
    window.setObjectName("BenchForm");
    auto* grid = new QGridLayout(&window);
    // The class names cycle with i % 5 in the same order as the widgets created below: label,
    // button, check box, combo box, radio group.
    const char* classes[] = {"TLabel", "TTntButton", "TCheckBox", "TComboBox", "TTntRadioGroup"};
    for (tkalba& k : lt.kalbos) {
        tforma form{"BenchForm", k.name + " bench", {}};
        for (int i = 0; i < 300; ++i) {
            std::string cls = classes[i % 5];
            // Because i stays below 300, both indices stay below 307, so each language needs at
            // least 307 phrases.
            std::string text = k.phrases[static_cast<std::size_t>(i % 469)];
            std::string hint = k.phrases[static_cast<std::size_t>((i + 7) % 469)];
            // Combo box text becomes three tab-terminated items, text, hint, text; for A and B it
            // is "A\tB\tA\t".
            if (cls == "TComboBox") text = text + "\t" + hint + "\t" + text + "\t";
            // For a radio group, hint becomes "text\thint\t".
            if (cls == "TTntRadioGroup") hint = text + "\t" + hint + "\t";
            form.components.push_back({"Control" + std::to_string(i), cls, text, hint});
        }
        // Each language gets one form named BenchForm, the same name as the window's object name.
        k.forms.push_back(std::move(form));
    }
    for (int i = 0; i < 300; ++i) {
        QWidget* w = nullptr;
        switch (i % 5) {
            case 0:
                w = new QLabel;
                break;
            case 1:
                w = new QPushButton;
                break;
            case 2:
                w = new QCheckBox;
                break;
            case 3:
                w = new QComboBox;
                break;
            default:
                w = new RadioGroup;
                break;
        }
        w->setObjectName(QString("control%1").arg(i));
        // The grid has 30 rows of 10 columns; control 123 goes to row 12, column 3.
        grid->addWidget(w, i / 10, i % 10);
    }
    // The window is shown so that the switches below act on visible widgets and processEvents has
    // repaints to do.
    window.show();
    const QList<QWidget*> windows{&window};
    int n = 0;
    auto apply = Time(100, [&] {
        // n moves to the next language on each run and wraps modulo the language count, so each
        // apply switches language; with a single language every apply uses that one. A failed
        // apply aborts.
        const std::string& name = lt.kalbos[static_cast<std::size_t>(n++ % lt.kalbos.size())].name;
        if (!ApplyLanguageToWindows(lt, name, windows)) std::abort();
    });
    std::printf("apply a language to a window of 300 controls: median %.1f us, min %.1f us\n",
                MedianMicros(apply), *std::min_element(apply.begin(), apply.end()));
    // These 20 runs carry on from where the 100 runs left n. processEvents inside the timed call
    // adds the pending relayout and repaint, and the apply's result is not checked here.
    auto applyPaint = Time(20, [&] {
        const std::string& name = lt.kalbos[static_cast<std::size_t>(n++ % lt.kalbos.size())].name;
        ApplyLanguageToWindows(lt, name, windows);
        QApplication::processEvents();
    });
    std::printf("the same with the repaint and relayout that follow: median %.1f us\n",
                MedianMicros(applyPaint));
    return 0;
}
