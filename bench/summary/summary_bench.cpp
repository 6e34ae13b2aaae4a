// Time of a Summary rebuild: the full configuration of the test fixture (every section written)
// in the shipped languages, first as lines in the core, then laid out in the page's text box as
// when the Summary step is chosen. Runs offscreen unless a display is set.

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/pages/summary_page.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "config/summary.h"
#include "lang/data_files.h"
#include "lang/language.h"

namespace {

using krd5::config::ConfigContext;
using krd5::config::ModuleConfiguration;

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The fixture's key list (TABs written as "|") applied to a KRD5 1.50m configuration.
ModuleConfiguration FullConfiguration(const ConfigContext& ctx) {
    // ApplyConnectedModule first gives the configuration a connected 1.50m module's identity
    // (product text, serial, version 150, letter "m"), and the fixture's keys are then applied
    // against that state.
    ModuleConfiguration cfg = krd5::config::NewConfiguration();
    krd5::config::ApplyConnectedModule(cfg, {"KRD5 v.1.50m", "0001", 150, "m"});
    krd5::TemplateKeyList keys;
    std::istringstream in(ReadFile(KRD5_FULL_TEMPLATE));
    std::string line;
    while (std::getline(in, line)) {
        // Each line is split at its first '='; for "a=b|c" the key is "a" and the value "b\tc".
        // The '|' replacement keeps the string length, so eq stays valid.
        const std::size_t eq = line.find('=');
        std::replace(line.begin(), line.end(), '|', '\t');
        keys.add(line.substr(0, eq), line.substr(eq + 1));
    }
    // A refused fixture is only reported, and the bench still times whatever the configuration
    // holds.
    if (!krd5::config::ApplyConfigurationTemplate(cfg, keys, ctx, {"English"}).ok)
        std::fprintf(stderr, "the fixture did not apply\n");
    return cfg;
}

// Median of n runs, in milliseconds.
template <typename F>
double MedianMs(int n, F f) {
    // Each run is timed on its own. After sorting, index n/2 is taken; for n = 50 that is element
    // 25, the upper of the two middle values, with no averaging.
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    krd5::LanguageTable& table = krd5::Languages();
    // Without the language table nothing can be captioned, so the bench stops with 1 before any
    // timing.
    if (!krd5::LoadLanguageFile(KRD5_SOURCE_DATA_DIR "/comps.txt", table.kalbos).ok) {
        std::fprintf(stderr, "comps.txt not found\n");
        return 1;
    }
    // The catalogue is read once; each language's context takes its own copy and renames its
    // entries.
    const std::vector<krd5::TCIDDescription> catalogue =
        krd5::LoadCidDescriptions(KRD5_SOURCE_DATA_DIR "/CID_Descriptions.txt").entries;
    krd5::app::SummaryPage page;
    // A fixed 760 by 560 page keeps the layout work the same from run to run.
    page.resize(760, 560);
    page.show();
    // One pass runs for each language in the file, but the printout labels index 0 English and
    // every other index Lithuanian.
    for (int language = 0; language < static_cast<int>(table.kalbos.size()); ++language) {
        table.SelectLanguageIndex(language);
        ConfigContext ctx;
        ctx.link.connected = true;
        ctx.link.firmwareVersion = 150;
        ctx.link.firmwareLetter = "m";
        ctx.phrases = krd5::config::PhrasesOf(table);
        ctx.catalogue = catalogue;
        krd5::ApplyCidDisplayNames(ctx.catalogue, table);
        // The configuration is rebuilt for each language because the template is applied with that
        // language's context.
        const ModuleConfiguration cfg = FullConfiguration(ctx);
        page.Attach(const_cast<ModuleConfiguration*>(&cfg));
        page.Show(cfg, {&ctx});
        std::size_t lines = 0;
        // Only the last run's line count is kept; the count is the same in every run.
        const double core = MedianMs(50, [&] {
            lines = krd5::config::BuildSummary(
                        cfg, ctx, krd5::config::LanguageCaptions(table, krd5::kCurrentLanguage))
                        .size();
        });
        // Processing events inside the timed lambda counts the layout work that the rebuild
        // queues, not just the text change.
        const double rebuild = MedianMs(50, [&] {
            page.Rebuild();
            QApplication::processEvents();
        });
        std::printf(
            "%s: %zu lines; lines built %.3f ms, page rebuilt and laid out %.3f ms "
            "(medians of 50)\n",
            language == 0 ? "English" : "Lithuanian", lines, core, rebuild);
    }
    return 0;
}
