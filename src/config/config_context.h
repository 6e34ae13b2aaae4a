#pragma once
// What the configuration functions need from around them: the current language's phrases and
// module code page, the connection's firmware and lock facts, and the Contact ID catalogue.
// Passed in as plain values so that the core runs (and is tested) without a loaded language.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/data_files.h"

namespace krd5::config {

// Phrases and text conversions of the current language. Every member has a usable default:
// phrases empty, conversions leaving the bytes as they are.
struct PhraseSource {
    std::function<std::string(int)> phrase;                      // 8-bit phrase n
    std::function<std::u16string(int)> phraseWide;               // phrase n as UTF-16
    std::function<std::string(std::string_view)> pcToModule;     // PC text -> module alphabet
    std::function<std::string(std::string_view)> moduleToPc;     // module alphabet -> PC text
    std::function<std::string(std::u16string_view)> wideToAnsi;  // UTF-16 -> 8-bit PC text
    std::function<std::u16string(std::string_view)> ansiToWide;  // 8-bit PC text -> UTF-16

    std::string Phrase(int n) const { return phrase ? phrase(n) : std::string(); }
    std::u16string PhraseWide(int n) const;
    std::string PcToModule(std::string_view s) const {
        return pcToModule ? pcToModule(s) : std::string(s);
    }
    std::string ModuleToPc(std::string_view s) const {
        return moduleToPc ? moduleToPc(s) : std::string(s);
    }
    std::string WideToAnsi(std::u16string_view s) const;
    std::u16string AnsiToWide(std::string_view s) const;
};

// Facts of the module link that decide what is offered and written.
struct LinkFacts {
    bool connected = false;
    bool recording = false;  // a template is being recorded
    bool locked = false;     // the module reports its GPRS settings locked
    int firmwareVersion = 100;
    std::string firmwareLetter;

    // True while recording and while no module is connected; else compares version, then letter.
    bool FirmwareAtLeast(int version, std::string_view letter = {}) const;
};

struct ConfigContext {
    LinkFacts link;
    PhraseSource phrases;
    std::vector<TCIDDescription> catalogue;  // the Contact ID catalogue, display names applied
    int catalogueTable = 0;  // the code-page table of the language the display names are in
    std::vector<TCustomCIDSMS> customSms;    // the custom Contact ID SMS list shipped with us
};

// Parameter column of an input's event, from its keyword.
struct ParameterColumn {
    bool known = false;  // one of the five keywords
    bool used = false;
    int first = 0;
    int count = 0;
    int category = 0;  // alarm panel names shown: 1 zones, 2 modules, 3 users, 4 partitions
    int initialIndex = 0;
};
ParameterColumn ColumnForKeyword(std::string_view keyword, int inputIndex);

}  // namespace krd5::config
