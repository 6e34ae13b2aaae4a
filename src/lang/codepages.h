#pragma once
// The two conversions of 8-bit language texts: to Unicode by the Windows code page of a font
// character set, and to and from the module's own 8-bit alphabet by the module code page number.

#include <cstdint>
#include <string>
#include <string_view>

namespace krd5 {

// Windows font character sets that choose a code-page table.
inline constexpr int kCharsetAnsi = 0;
inline constexpr int kCharsetBaltic = 186;
inline constexpr int kCharsetRussian = 204;
inline constexpr int kCharsetGreek = 161;
inline constexpr int kCharsetTurkish = 162;
inline constexpr int kCharsetVietnamese = 163;
inline constexpr int kCharsetEastEurope = 238;

// Code-page table numbers.
inline constexpr int kTable1257 = 0;
inline constexpr int kTable1250 = 1;
inline constexpr int kTable1251 = 2;
inline constexpr int kTable1253 = 3;
inline constexpr int kTable1252 = 4;
inline constexpr int kTable1254 = 5;
inline constexpr int kTable1258 = 6;
inline constexpr int kCodePageTableCount = 7;

// Module code page numbers 0..11; the names are those shown for each number.
inline constexpr int kModuleCodePageCount = 12;
const char* ModuleCodePageName(int number);  // "" outside 0..11

int CharsetToTable(int charset);
// The Windows code page number of a table (1257, 1250 ...); 0 for a number outside 0..6.
int TableCodePage(int table);

// A number outside 0..6 converts every byte to its own number.
char16_t AnsiCharToWide(std::uint8_t byte, int table);
std::u16string AnsiToWideByTable(std::string_view text, int table);
// The way back: each code unit to the byte the table gives it; a unit the code page cannot
// hold becomes "?".
std::uint8_t WideCharToAnsi(char16_t unit, int table);
std::string WideToAnsiByTable(std::u16string_view text, int table);

std::uint8_t PcToModuleChar(std::uint8_t byte, int moduleCodePage);
std::uint8_t ModuleToPcChar(std::uint8_t byte, int moduleCodePage);
// By an explicit module code page; PcToModuleText/ModuleToPcText of language.h use the current
// language's.
std::string PcToModuleTextBy(std::string_view text, int moduleCodePage);
std::string ModuleToPcTextBy(std::string_view text, int moduleCodePage);

// Case-insensitive search over UTF-16 (Latin, Greek and Cyrillic letters fold); npos if absent.
std::size_t FindWideNoCase(std::u16string_view haystack, std::u16string_view needle);
char16_t WideUpper(char16_t c);

}  // namespace krd5
