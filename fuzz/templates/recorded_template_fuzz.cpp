// Feeds arbitrary bytes to the recorded-template reader, both as a whole file (which the
// checksum mostly refuses) and as a plain record stream behind a valid header.
#include <cstddef>
#include <cstdint>

#include "config/template_files.h"
#include "link/secrets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const krd5::tduomenys bytes(data, data + size);
    const auto& key = krd5::Secrets().recordedTemplateKey;
    (void)krd5::DecodeRecordedTemplate(bytes, key);
    const auto contents =
        krd5::DecodeRecordedTemplate(krd5::EncodeRecordedTemplate(bytes, key), key);
    for (const auto& record : contents.records) {
        (void)krd5::ParseModuleInfoRecord(record);
        (void)krd5::RecordAsReport(record);
    }
    return 0;
}
