// The update descriptor parser on arbitrary bytes, then the rules on what it found.
#include <cstddef>
#include <cstdint>
#include <string_view>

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
    return 0;
}
