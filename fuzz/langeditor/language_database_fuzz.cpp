// The language editor's reader on arbitrary bytes: what it writes back must read again to the
// same table and the same bytes, also after completing languages and a few edits.
#include "langeditor/model/language_database.h"
#include "langeditor/model/rows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5::lexitor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LanguageDatabase db;
    if (!db.ReadLanguageBytes(bytes, "comps.txt").ok) return 0;
    db.CompleteLanguages();
    if (!db.languages.empty()) {
        const auto rows = BuildRows(db.languages);
        const int last = static_cast<int>(db.languages.size()) - 1;
        for (std::size_t i = 0; i < rows.size() && i < 8; ++i) {
            RowText(db, rows[i], 0);
            StepMarkOf(db, rows[i], last);
            db.SetEntryText(last, rows[i].address, u"x\ty\u0105");
            if (rows[i].hashint) db.SetHint(last, rows[i].address, u"h\tint");
        }
        db.AddLanguage(u"Fuzz", -1, static_cast<int>(size % 9) - 1, last);
    }
    // A refusal always names a line of the file it would be.
    if (auto refusal = db.ConfiguratorRefusal()) Check(refusal->line >= 1);
    const std::string written = db.LanguageFileBytes();
    LanguageDatabase again;
    Check(again.ReadLanguageBytes(written, "comps.txt").ok);
    Check(again.languages == db.languages);
    Check(again.fileVersion == db.fileVersion);
    Check(again.LanguageFileBytes() == written);
    return 0;
}
