#pragma once
// Cutting a file's bytes into lines and the small parsing helpers shared by the data-file readers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krd5 {

// Lines end with CR LF, a lone LF or a lone CR; a last line without an ending still counts,
// an ending at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view bytes);
// The whole of a regular file; nullopt when it is missing, not a file, larger than maxBytes or
// cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file,
                                         std::size_t maxBytes = std::size_t{16} << 20);

// The same lines joined with CR LF after each one.
std::string JoinLines(const std::vector<std::string>& lines);

// A decimal 32-bit signed integer with an optional sign and nothing else; nullopt otherwise.
std::optional<std::int32_t> ParseInt32(std::string_view text);
// ParseInt32 or the fallback.
std::int32_t ParseInt32Or(std::string_view text, std::int32_t fallback);
// "0"/"1" or "true"/"false" (any case); anything else false.
bool ParseBool(std::string_view text);

std::string AsciiLower(std::string_view text);
// The first n bytes of text.
std::string CutTo(std::string_view text, std::size_t n);

}  // namespace krd5
