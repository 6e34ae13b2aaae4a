// The language file reader on arbitrary bytes, then every use of what it read.
#include "lang/language.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    krd5::LanguageTable lt;
    // Nothing that is read is checked here; the target only looks for crashes on any table the
    // reader accepts.
    krd5::ReadLanguageFile(bytes, lt.kalbos);
    krd5::CheckLanguageCounts(lt.kalbos);
    for (std::size_t l = 0; l < lt.kalbos.size(); ++l) {
        lt.SelectLanguageIndex(static_cast<int>(l));
        // Phrase numbers 0 to 3 of every language go through each text conversion, including any
        // that the table lacks.
        for (int n = 0; n < 4; ++n) {
            std::string phrase = lt.GetPhrase(n);
            krd5::PhraseHint(phrase);
            lt.GetPhraseWide(n);
            lt.PcToModuleText(phrase);
            lt.ModuleToPcText(phrase);
        }
    }
    // The raw input is also used as line text.
    krd5::AddPhraseToLines(bytes, "x");
    return 0;
}
