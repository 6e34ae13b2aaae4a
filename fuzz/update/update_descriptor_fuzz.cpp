// The update descriptor parser on arbitrary bytes, then the rules on what it found; and the same
// bytes as a web server's answer, arriving in two pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/http_answer.h"
#include "update/update_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const krd5::update::UpdateDescriptor d = krd5::update::ParseUpdateDescriptor(bytes);
    for (int firmware : {95, 150, 200}) {
        const auto offers = krd5::update::DecideUpdates(d, " v.1.41", firmware);
        const auto sections = krd5::update::SectionsFor(d, offers);
        krd5::update::IsWebAddress(sections.moduleLink);
    }
    krd5::update::VersionNumber(bytes);
    krd5::update::HttpAnswerReader reader(512, 1024);
    const std::size_t split = size == 0 ? 0 : data[0] % size;
    reader.Feed(bytes.substr(0, split));
    reader.Feed(bytes.substr(split));
    reader.End();
    return 0;
}
