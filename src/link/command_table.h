#pragma once
// The facts of each answer code, in one table: what the module's answer delivers and how the
// link steps the read of every setting after it, the record's place in that read (its indexes
// and sub-indexes, the firmware that reads it), how many payload bytes a template records for
// it (which also decides whether the code is described at all), the name messages give the
// record and the event its answer fires. The read of every setting, its request count and the
// key bytes of each record all come from these rows. Parsing an answer is a pure function of
// the report (ParseAnswer); TKRD2 fires the result to the code's store, then its event.
//
// A new setting record takes: its codes (command_codes.h), its row (command_table.cpp),
// its record kind with the codec of its layout (payloads.h/.cpp), its member of the
// configuration, its store row (config/report_handlers.cpp), its place in the write plans, its
// template key and setting row, the simulator's own table, its page and its Summary line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/codecs.h"

namespace krd5 {

// What the event of an answer delivers.
enum class AnswerKind {
    Text,                // n characters from the payload, trailing blanks removed
    Bytes,               // n bytes from `from`
    Cardinal,            // U32BE of payload bytes 0..3
    IndexedText,         // index = payload byte 0; the text without its first character
    LengthPrefixedText,  // payload byte 0 = length k; characters 1..k of the trimmed text
};

// What the read of every setting is told after the event.
enum class AnswerStep { None, Code, CodeIndex, CodeIndexSub };

// The record's place in the read of every setting: the walk asks for every index from
// firstIndex to highestIndex and, within each, every sub-index up to its highest; a module
// reads it from firmware sinceVersion (and sinceLetter) on.
struct WalkFacts {
    bool walked = false;
    std::uint8_t firstIndex = 0;
    std::uint8_t highestIndex = 0;
    std::uint8_t highestSub = 0;  // of every index (item names: of the largest category)
    bool subPerCategory = false;  // item names: each category its own count of items
    int sinceVersion = 0;
    const char* sinceLetter = "";

    // The highest sub-index the walk asks for at this index.
    std::uint8_t HighestSubOf(std::uint8_t index) const;
    // The reads of this record in one walk.
    std::size_t Requests() const;
    // Key bytes (index, sub-index) that lead the record's answer: 0, 1 or 2.
    std::size_t KeyLength() const { return highestSub > 0 ? 2 : highestIndex > 0 ? 1 : 0; }
};

struct CommandFacts {
    std::uint8_t code;      // the read code, which the answer carries
    int templateLength;     // payload bytes a template records; 0 never; -1 not described
    AnswerKind kind;        // what the answer's event delivers
    std::size_t delivered;  // bytes or characters delivered
    AnswerStep step;        // what the read of every setting is told afterwards
    std::size_t from;       // report byte the delivered block starts at
    const char* name;       // the record's name in messages
    WalkFacts walk = {};    // its place in the read of every setting
};

// Report layout: byte 0 flags, byte 1 answer code, bytes 2..62 payload (for indexed records
// byte 2 is the index and, for item names, byte 3 the number inside the category).
inline constexpr std::size_t kReportCodeByte = 1;
inline constexpr std::size_t kReportPayloadByte = 2;
inline constexpr std::size_t kReportIndexByte = 2;
inline constexpr std::size_t kReportSubIndexByte = 3;

// The row of a read code; nullptr when the table has none.
const CommandFacts* FindCommand(std::uint8_t readCode);
// The rows the read of every setting walks, in its order.
std::span<const CommandFacts* const> WalkOrder();
// Number of key bytes (index, number) that lead the answer of a read code; 0 for a code the
// read of every setting does not walk.
std::size_t RecordKeyLength(std::uint8_t readCode);
// The record's name for a write code (or its read code), with its index and number when given:
// "user phone (0B 3)".
std::string RecordName(std::uint8_t writeCode, const tduomenys& key = {});

// Whether the records of this code (write or read) carry a password, a PIN or a key: the APN
// password, the USB password (also sent by Unlock), the access PIN, the SIM PIN, a channel's
// encryption key and the Magellan PC password. Their bytes are masked wherever they are shown.
bool CarriesSecret(std::uint8_t code);

// Template length of a code: the payload length n of its record, 0 for a known code that is
// never recorded; nullopt for a code the table does not describe.
std::optional<std::size_t> TemplateLength(std::uint8_t code);

// One answer as a value.
struct Answer {
    std::uint8_t code = 0;
    AnswerKind kind = AnswerKind::Bytes;
    std::string text;            // Text, IndexedText, LengthPrefixedText
    tduomenys bytes;             // Bytes
    std::uint32_t cardinal = 0;  // Cardinal
    int index = 0;               // IndexedText: the record index
    AnswerStep step = AnswerStep::None;
    std::uint8_t stepIndex = 0;  // what the step is told (index, sub-index)
    std::uint8_t stepSub = 0;
    tduomenys payload;  // report bytes 2..62 as they came (zero-filled when short)
};

// The answer a report carries; nothing for a code without an answer (unknown codes, 164).
// A report shorter than 63 bytes is read as if zero-filled.
std::optional<Answer> ParseAnswer(const tduomenys& report);

}  // namespace krd5
