/*
 * Builds the readable view of a configuration from the setting table, renders it as paged text and
 * compares two views. ShownValue is where secrets get masked, for both the text and the
 * comparison.
 */
#include "cli/dump.h"

#include <QString>

#include <map>

#include "config/setting_table.h"
#include "lang/language.h"

namespace krd5::cli {

using namespace krd5::config;

// Language texts are 8-bit; going through UTF-16 lets Qt re-encode them as UTF-8.
std::string LanguageTextToUtf8(const std::string& text) {
    const std::u16string wide = LanguageTextToWide(text);
    return QString::fromStdU16String(wide).toStdString();
}

std::vector<DumpLine> DumpConfiguration(const ModuleConfiguration& cfg, const ConfigContext& ctx) {
    std::vector<DumpLine> out;
    for (const SettingRow& row : SettingTable())
        out.push_back({row.page, row.name, row.show(cfg, ctx), row.secret});
    return out;
}

std::string ShownValue(const DumpLine& line, bool showSecrets) {
    // A secret whose value is an empty text stays visible, so an unset secret can be told from a
    // set one.
    if (!line.secret || showSecrets || line.value == "\"\"") return line.value;
    return "\"********\"";
}

std::string FormatDump(const std::vector<DumpLine>& lines, bool showSecrets) {
    std::string out, page;
    for (const DumpLine& l : lines) {
        // A header is written whenever the page changes, so lines of one page must be adjacent or
        // its header repeats.
        if (l.page != page) {
            page = l.page;
            out += "[" + page + "]\n";
        }
        out += l.key + " = " + ShownValue(l, showSecrets) + "\n";
    }
    return out;
}

std::vector<DumpDifference> DiffDumps(const std::vector<DumpLine>& a,
                                      const std::vector<DumpLine>& b, bool showSecrets) {
    // Lines of b indexed by page and key; each match is erased, so what is left afterwards are the
    // keys only b has.
    std::map<std::pair<std::string, std::string>, const DumpLine*> byKey;
    for (const DumpLine& l : b) byKey[{l.page, l.key}] = &l;
    std::vector<DumpDifference> out;
    for (const DumpLine& l : a) {
        auto it = byKey.find({l.page, l.key});
        if (it == byKey.end()) {
            out.push_back({l.page, l.key, ShownValue(l, showSecrets), "(none)", l.secret});
            continue;
        }
        const DumpLine& r = *it->second;
        byKey.erase(it);
        // Values are compared unmasked. Two different secrets both show as "********", so "
        // (differs)" is added to b's side to keep the difference visible.
        if (l.value == r.value) continue;
        std::string va = ShownValue(l, showSecrets), vb = ShownValue(r, showSecrets);
        if (va == vb) vb += " (differs)";
        out.push_back({l.page, l.key, va, vb, l.secret || r.secret});
    }
    // Walking b instead of the map keeps the keys only b has in b's order.
    for (const DumpLine& r : b)
        if (byKey.count({r.page, r.key}))
            out.push_back({r.page, r.key, "(none)", ShownValue(r, showSecrets), r.secret});
    return out;
}

}  // namespace krd5::cli
