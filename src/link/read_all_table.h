#pragma once
// The read table the read-all walks, in order: read code, highest index, highest sub-index.

#include <cstddef>
#include <cstdint>

namespace krd5 {

struct ReadAllEntry {
    std::uint8_t code;
    std::uint8_t highestIndex;
    std::uint8_t highestSub;
};

// The table and its length.
const ReadAllEntry* ReadAllTable(std::size_t& count);

}  // namespace krd5
