// The data-file readers (Contact ID catalogue, custom Contact ID SMS list, APN list, voice
// phrases) on arbitrary bytes.
#include "lang/codepages.h"
#include "lang/data_files.h"
#include "lang/language.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    krd5::LanguageTable lt;
    krd5::ReadLanguageFile("%E\t0\t0\r\n$Event\r\n$Alarm\r\n", lt.kalbos);
    auto cat = krd5::ReadCidDescriptions(bytes);
    krd5::ApplyCidDisplayNames(cat.entries, lt);
    auto sms = krd5::ReadCustomCidSms(bytes);
    krd5::CheckCustomCidSmsPhrases(sms, lt);
    for (int table = 0; table < krd5::kCodePageTableCount; ++table) krd5::ReadApnList(bytes, table);
    krd5::ReadVoicePhrases(bytes);
    return 0;
}
