#pragma once
// The facts of each answer code, in one table: what the module's answer delivers and how the
// link steps the read of every setting after it, how many payload bytes a template records for
// it (which also decides whether the code is described at all), and the name messages give the
// record. Parsing an answer is a pure function of the report (ParseAnswer); TKRD2 fires the
// result as the code's event.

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

struct CommandFacts {
    std::uint8_t code;      // the read code, which the answer carries
    int templateLength;     // payload bytes a template records; 0 never; -1 not described
    AnswerKind kind;        // what the answer's event delivers
    std::size_t delivered;  // bytes or characters delivered
    AnswerStep step;        // what the read of every setting is told afterwards
    std::size_t from;       // report byte the delivered block starts at
    const char* name;       // the record's name in messages
};

// Report layout: byte 0 flags, byte 1 answer code, bytes 2..62 payload (for indexed records
// byte 2 is the index and, for item names, byte 3 the number inside the category).
inline constexpr std::size_t kReportCodeByte = 1;
inline constexpr std::size_t kReportPayloadByte = 2;
inline constexpr std::size_t kReportIndexByte = 2;
inline constexpr std::size_t kReportSubIndexByte = 3;

// Every row, in answer-code order of the module's read table.
std::span<const CommandFacts> CommandTable();
// The row of a read code; nullptr when the table has none.
const CommandFacts* FindCommand(std::uint8_t readCode);
// The record's name for a write code (or its read code), with its index and number when given:
// "user phone (0B 3)".
std::string RecordName(std::uint8_t writeCode, const tduomenys& key = {});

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
