/*
 * Checks the byte and text helpers used to build and read fixed-size requests, together with the
 * file helpers. Integer and wide-character writers stop at the buffer end, and readers treat
 * missing bytes as 0. The hex and nibble codecs throw errors that name the bad input, and range
 * helpers give empty results when a range does not fit. FilesTest gives each file test its own
 * temp folder. The file tests check that saves replace a file whole and keep its mode, owner and
 * group, that saves follow links, and that reads refuse special and oversized files. Recursive
 * search and wildcard masks are checked last.
 */
#include "link/codecs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "link/files.h"

namespace krd5 {
namespace {

// Each case stores its computed result in got, so every encoder runs while the array is built and
// the loop only compares.
TEST(FieldEncodings, FixedWidthTexts) {
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    // TextSP pads with spaces, TextNUL with zero bytes, and DigitsZ with '0' on the right; all
    // three cut longer input to the width.
    const Case cases[] = {
        {"TextSP cuts a long text", TextSP("ABCDEFGHIJKLMNOPQRST", 16), "ABCDEFGHIJKLMNOP"},
        {"TextSP pads the empty text", TextSP("", 16), std::string(16, ' ')},
        {"TextSP pads a short text", TextSP("ab", 4), "ab  "},
        {"TextNUL pads with zero bytes", TextNUL("ab", 4), std::string("ab\0\0", 4)},
        {"TextNUL cuts", TextNUL("abcdef", 3), "abc"},
        {"DigitsZ pads on the right", DigitsZ("12", 4), "1200"},
        {"DigitsZ cuts", DigitsZ("123456", 4), "1234"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(FieldEncodings, IntegersKeepTheirByteOrderAndNeverGrowTheBuffer) {
    // NewRequest gives a zeroed buffer of kRequestLength bytes whose first byte is the given code.
    tduomenys r = NewRequest(0x14);
    ASSERT_EQ(r.size(), kRequestLength);
    EXPECT_EQ(r[0], 0x14);
    PutU16BE(r, 1, 0x1234);
    PutU32BE(r, 3, 0xA1B2C3D4);
    PutU32LE(r, 7, 0xA1B2C3D4);
    // The hex reads as the code, then 12 34 big-endian, then A1 B2 C3 D4 big-endian, then the same
    // value little-endian as D4 C3 B2 A1.
    EXPECT_EQ(BytesToHex(r, 0, 11), "141234A1B2C3D4D4C3B2A1");
    EXPECT_EQ(GetU16BE(r, 1), 0x1234);
    EXPECT_EQ(GetU32BE(r, 3), 0xA1B2C3D4u);
    EXPECT_EQ(GetU32LE(r, 7), 0xA1B2C3D4u);

    // At offset 61 only bytes 61 and 62 exist, so the writer keeps the first two bytes and never
    // resizes the buffer.
    PutU32BE(r, 61, 0x01020304);  // only two bytes fit
    EXPECT_EQ(r.size(), kRequestLength);
    EXPECT_EQ(BytesToHex(r, 61, 2), "0102");
    // Bytes past the end read as zero, giving 01 02 00 00.
    EXPECT_EQ(GetU32BE(r, 61), 0x01020000u);  // bytes past the end read as 0
    EXPECT_EQ(GetU8(tduomenys{}, 0), 0);
}

TEST(FieldEncodings, WideBigEndian) {
    // Each UTF-16 unit becomes two big-endian bytes, padded with zero units up to the count: A
    // gives 00 41, U+0104 gives 01 04, and two zero units fill 4 units, or 8 bytes.
    tduomenys w = WideBE(u"A\u0104", 4);
    EXPECT_EQ(BytesToHex(w), "0041010400000000");
    // A longer text is cut to the count of units: 2 units give 4 bytes.
    EXPECT_EQ(WideBE(u"ABCDE", 2).size(), 4u);
    EXPECT_EQ(WideToBytesBE(u"\u0416"), (tduomenys{0x04, 0x16}));
    // An odd byte count drops the last lone byte, so five bytes give two units.
    EXPECT_EQ(BytesToWideBE(tduomenys{0x00, 0x41, 0x01, 0x04, 0x7F}, 0, 5),
              u"A\u0104");  // odd count
    // Start 1 with count 2 needs a third byte that is not there, so the result is empty rather
    // than partial.
    EXPECT_EQ(BytesToWideBE(tduomenys{0x00, 0x41}, 1, 2), u"");
}

TEST(Nibbles, PackAndUnpack) {
    // PackNibblesF packs one decimal digit per nibble from the top and fills the rest with F. A
    // width of 8 makes a 32-bit value and 4 makes a 16-bit one, so "05" at 4 gives 0x05FF.
    EXPECT_EQ(PackNibblesF("1234", 8), 0x1234FFFFu);
    EXPECT_EQ(PackNibblesF("", 8), 0xFFFFFFFFu);
    EXPECT_EQ(PackNibblesF("12345678", 8), 0x12345678u);
    EXPECT_EQ(PackNibblesF("123456789", 8), 0x12345678u);  // at most 8 digits
    EXPECT_EQ(PackNibblesF("05", 4), 0x05FFu);
    // Unpacking drops the trailing F nibbles but keeps a 0 digit, as 0x5820FFFF shows.
    EXPECT_EQ(UnpackNibblesF(0x12FFFFFF, 8), "12");
    EXPECT_EQ(UnpackNibblesF(0xFFFFFFFF, 8), "");
    EXPECT_EQ(UnpackNibblesF(0x5820FFFF, 8), "5820");

    // In the A form a 0 digit is stored as nibble A, and A is also the filler: "1203" gives 1 2 A
    // 3, and unpacking turns A back into 0.
    EXPECT_EQ(PackNibblesA("1203", 4), 0x12A3u);
    EXPECT_EQ(PackNibblesA("12", 4), 0x12AAu);
    EXPECT_EQ(PackNibblesA("3961", 4), 0x3961u);
    // The letters are upper-cased and the '-' is dropped, so B and C fill the top two nibbles and
    // AA fills the rest.
    EXPECT_EQ(PackNibblesA("b-c", 4), 0xBCAAu);  // upper-cased, non-hex characters dropped
    EXPECT_EQ(PackNibblesA("", 4), 0xAAAAu);
    EXPECT_EQ(UnpackNibblesA(0x12A3, 4), "1203");
    EXPECT_EQ(UnpackNibblesA(0x3961, 4), "3961");
}

TEST(Nibbles, NonDigitInAPinEndsTheAction) {
    // A character after the 8th digit counts too, although only 8 digits are packed.
    for (const char* bad : {"12a4", "1 23", "-1", "123456789x", "12345678 "}) {
        try {
            PackNibblesF(bad, 8);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
        }
    }
}

TEST(Hex, ToIntAndBytes) {
    // Empty text gives 0, and letter case does not matter.
    EXPECT_EQ(HexToInt(""), 0u);
    EXPECT_EQ(HexToInt("0"), 0u);
    EXPECT_EQ(HexToInt("fF"), 255u);
    // 6B72 works out as 6*4096 + 11*256 + 7*16 + 2 = 27506.
    EXPECT_EQ(HexToInt("6B72"), 27506u);
    // Characters are read in pairs: 0A, then 1b as 1B, and the lone trailing 2 is dropped.
    EXPECT_EQ(HexToBytes("0A1b2"), (tduomenys{0x0A, 0x1B}));  // odd last character ignored
    EXPECT_TRUE(HexToBytes("").empty());

    try {
        HexToInt("12G4");
        ADD_FAILURE();
    } catch (const HexError& e) {
        // For HexToInt the message is a fixed prefix followed by the whole input.
        EXPECT_STREQ(e.what(), "Ne HEX 12G4");
    }
    try {
        HexToBytes("AB0g");
        ADD_FAILURE();
    } catch (const HexError& e) {
        // AB converts, but the next pair 0g fails, and only that pair appears in the message.
        EXPECT_STREQ(e.what(), "Ne HEX 0g");  // names the two-character group
    }
}

TEST(Hex, RangesThatDoNotFitGiveEmptyResults) {
    const tduomenys b{0x01, 0xAB, 0x20};
    EXPECT_EQ(BytesToHex(b), "01AB20");
    // A range must fit whole. Start 2 with count 2 would need a fourth byte, and start 4 is past
    // the end even with count 0.
    EXPECT_EQ(BytesToHex(b, 1, 2), "AB20");
    EXPECT_EQ(BytesToHex(b, 2, 2), "");
    EXPECT_EQ(BytesToHex(b, 4, 0), "");
    EXPECT_EQ(BytesToHex(b, static_cast<std::size_t>(-1), 2), "");  // no overflow on start + count
    // Every byte, the last one included, is followed by a space.
    EXPECT_EQ(BytesToHexSpaced(b), "01 AB 20 ");
    EXPECT_EQ(BytesToHexSpaced({}), "");
    // BytesToText follows the same rule: a range that does not fit gives empty text.
    EXPECT_EQ(BytesToText(TextToBytes("hello"), 1, 3), "ell");
    EXPECT_EQ(BytesToText(TextToBytes("hello"), 3, 3), "");
}

TEST(Buffers, CopyAndFillStopAtTheEnds) {
    tduomenys dest(4, 0);
    // Copying goes to destination index 2, reads from source index 1 and is cut at the end of
    // dest. Only 2 and 3 land, despite a count of 10, and dest keeps its 4 bytes.
    CopyBytesRange(dest, tduomenys{1, 2, 3, 4, 5}, 2, 10, 1);
    EXPECT_EQ(dest, (tduomenys{0, 0, 2, 3}));
    // At index 3 only the first of the three bytes fits; at index 10 nothing is written and the
    // size stays 4.
    CopyBytesAt(dest, tduomenys{9, 9, 9}, 3);
    EXPECT_EQ(dest, (tduomenys{0, 0, 2, 9}));
    CopyBytesAt(dest, tduomenys{7}, 10);
    EXPECT_EQ(dest.size(), 4u);
    CopyBytesRange(dest, tduomenys{5, 6}, 0, 1, 0);
    EXPECT_EQ(dest, (tduomenys{5, 0, 2, 9}));
    FillBuffer(dest, 0xFF);
    EXPECT_EQ(dest, tduomenys(4, 0xFF));
    tduomenys empty;
    FillBuffer(empty, 1);
    EXPECT_TRUE(empty.empty());

    // A 1 MiB buffer must give exactly two hex digits per byte.
    tduomenys big(1 << 20, 0x5A);
    EXPECT_EQ(BytesToHex(big).size(), big.size() * 2);
}

TEST(Texts, TrimSplitAndFilter) {
    // Only spaces are trimmed, so a trailing NUL or tab ends the trimming. The u16string overload
    // follows the same rule.
    EXPECT_EQ(TrimRightSpaces("ab  "), "ab");
    EXPECT_EQ(TrimRightSpaces(std::string("ab \0", 4)), std::string("ab \0", 4));
    EXPECT_EQ(TrimRightSpaces("ab\t "), "ab\t");
    EXPECT_EQ(TrimRightSpaces("   "), "");
    EXPECT_EQ(TrimRightSpaces(u"x  "), u"x");

    std::string s = "apn\tuser\tpass";
    // SplitFirst returns the text before the first separator and leaves only the part after it in
    // the argument. With no separator it returns everything and empties the argument.
    // Multi-character and wide separators work the same way.
    EXPECT_EQ(SplitFirst(s, "\t"), "apn");
    EXPECT_EQ(s, "user\tpass");
    std::string none = "alone";
    EXPECT_EQ(SplitFirst(none, ","), "alone");
    EXPECT_EQ(none, "");
    std::u16string w = u"a::b";
    EXPECT_EQ(SplitFirst(w, u"::"), u"a");
    EXPECT_EQ(w, u"b");

    // Bytes 0x01 and 0xFF become '.', while 0xFE is kept. With the flag set to true, the same
    // bytes are dropped instead.
    EXPECT_EQ(PrintableText(std::string("a\x01\xff\xfe"
                                        "b",
                                        5),
                            false),
              "a..\xfe"
              "b");
    EXPECT_EQ(PrintableText(std::string("a\x01\xff\xfe"
                                        "b",
                                        5),
                            true),
              "a\xfe"
              "b");
    // The wide form does the same for NUL and U+FFFF: shown as '.' or dropped.
    EXPECT_EQ(PrintableWide(std::u16string(u"a\0\uFFFFb", 4), false), u"a..b");
    EXPECT_EQ(PrintableWide(std::u16string(u"a\0\uFFFFb", 4), true), u"ab");
    EXPECT_EQ(ReplaceChar("1203", '0', 'A'), "12A3");
    // Only decimal digits are kept from the phone text.
    EXPECT_EQ(DigitsOnly("+370 (6) 12-3"),
              "370612"
              "3");
    // The x, Z and g are dropped, and the hex digits left are upper-cased, giving 0, 1, F, 9.
    EXPECT_EQ(HexDigitsOnly("0x1f-Zg9"), "01F9");
    // DigitsToInt reads the digits found anywhere in the text, and gives 0 when there are none.
    EXPECT_EQ(DigitsToInt("a1b2c"), 12u);
    EXPECT_EQ(DigitsToInt("none"), 0u);
    // Matching ignores case but must cover the whole entry; no match gives -1.
    EXPECT_EQ(IndexOfText("english", {"Lietuviu", "English"}), 1);
    EXPECT_EQ(IndexOfText("Engl", {"English"}), -1);
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name uses the run's random seed and the test name, so tests and runs get
        // separate folders. Any leftover folder is removed first.
        root_ =
            std::filesystem::temp_directory_path() /
            ("krd5_codecs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Touch(const std::filesystem::path& p) {
        std::filesystem::create_directories(p.parent_path());
        // Touch creates any missing parents and writes a one-byte file.
        std::ofstream(p) << "x";
    }
    std::filesystem::path root_;
};

TEST_F(FilesTest, SaveAndLoadBytes) {
    const tduomenys data{0, 1, 0xFF, '\r', '\n', 0x1A};
    // Bytes such as 0, CR, LF and 0x1A are stored unchanged, and a later save replaces the whole
    // file with the one byte given.
    ASSERT_TRUE(SaveFileBytes(root_ / "a.bin", data));
    EXPECT_EQ(LoadFileBytes(root_ / "a.bin"), data);
    ASSERT_TRUE(SaveFileBytes(root_ / "a.bin", tduomenys{7}));  // replaces
    EXPECT_EQ(LoadFileBytes(root_ / "a.bin"), tduomenys{7});
    EXPECT_FALSE(LoadFileBytes(root_ / "missing.bin").has_value());
    // A folder counts as unreadable, like a missing file. Saving does not create missing folders.
    EXPECT_FALSE(LoadFileBytes(root_).has_value());  // a folder is no file
    EXPECT_FALSE(SaveFileBytes(root_ / "no" / "such" / "dir.bin", data));
}

// Only what is in the folder now, hidden files included.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The names are sorted so the comparison does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits, without the file-type bits.
    return info.st_mode & 0777;
}

// A save that fails half way (here at a file size limit, as on a full disk) leaves the old
// file as it was and no stray file beside it.
TEST_F(FilesTest, FailedSaveKeepsTheOldFile) {
    const std::filesystem::path file = root_ / "t.mpf";
    const tduomenys old(100, 0x11);
    ASSERT_TRUE(SaveFileBytes(file, old));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that crossing the limit makes the write fail with an error instead of
    // ending the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering the soft limit to 4096 lets the 10000-byte save fail part way through.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = SaveFileBytes(file, tduomenys(10000, 0x22));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handler are put back right after the one save, so later file work
    // runs unconstrained.
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(LoadFileBytes(file), old);
    // Only the original name is listed, so any temporary file used by the failed save is gone.
    EXPECT_EQ(Names(root_), std::vector<std::string>{"t.mpf"});
}

TEST_F(FilesTest, NewPrivateFilesAreTheOwnersAndOldFilesKeepTheirMode) {
    // With umask 022 a Shared new file comes out 0644 and a Private one 0600; the old mask is
    // restored at the end.
    const mode_t oldMask = ::umask(022);
    ASSERT_TRUE(SaveFileBytes(root_ / "private.tpl", {1}, NewFileAccess::Private));
    EXPECT_EQ(ModeOf(root_ / "private.tpl"), 0600u);
    ASSERT_TRUE(SaveFileBytes(root_ / "shared.txt", {1}, NewFileAccess::Shared));
    EXPECT_EQ(ModeOf(root_ / "shared.txt"), 0644u);
    // An existing file keeps its mode, whichever access a save asks for a new one.
    std::filesystem::permissions(root_ / "shared.txt", std::filesystem::perms(0640));
    ASSERT_TRUE(SaveFileBytes(root_ / "shared.txt", {2}, NewFileAccess::Private));
    EXPECT_EQ(ModeOf(root_ / "shared.txt"), 0640u);
    EXPECT_EQ(LoadFileBytes(root_ / "shared.txt"), tduomenys{2});
    ::umask(oldMask);
}

// A group other than the one a new file of ours gets: any group for root, else one of ours.
std::optional<gid_t> AnotherGroup() {
    // Root can give a file any group, so it picks 65534, or 65533 when that is already its
    // effective group.
    if (::geteuid() == 0) return ::getegid() == 65534 ? 65533 : 65534;
    gid_t groups[256];
    // getgroups fills up to 256 supplementary group ids. A count of -1 runs no loop and gives
    // nullopt.
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != ::getegid()) return groups[i];
    return std::nullopt;
}

TEST_F(FilesTest, AReplacedFileKeepsItsGroupAndOwner) {
    const auto group = AnotherGroup();
    if (!group) GTEST_SKIP() << "the user belongs to one group only";
    const std::filesystem::path file = root_ / "comps.txt";
    ASSERT_TRUE(SaveFileBytes(file, {1}));
    // As root the owner is switched to another user too, so the check shows the owner is restored.
    // A non-root user keeps its own uid.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(file.c_str(), owner, *group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    ASSERT_TRUE(SaveFileBytes(file, {2}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, *group);
    EXPECT_EQ(info.st_uid, owner);
    // Masking with 07777 also covers the setuid, setgid and sticky bits, so the replaced file must
    // carry exactly 0660.
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(LoadFileBytes(file), tduomenys{2});
}

TEST_F(FilesTest, SaveThroughALinkReplacesItsTarget) {
    std::filesystem::create_directories(root_ / "real");
    ASSERT_TRUE(SaveFileBytes(root_ / "real" / "t.mpf", {1}));
    std::filesystem::create_symlink(root_ / "real" / "t.mpf", root_ / "link.mpf");
    // Saving through the link must write the target and leave the link itself in place.
    ASSERT_TRUE(SaveFileBytes(root_ / "link.mpf", {2}));
    EXPECT_TRUE(std::filesystem::is_symlink(root_ / "link.mpf"));
    EXPECT_EQ(LoadFileBytes(root_ / "real" / "t.mpf"), tduomenys{2});
    // A device or a folder is never replaced.
    EXPECT_FALSE(SaveFileBytes(root_ / "real", {3}));
}

// Reading refuses what is not a regular file without blocking, and files beyond their limit.
TEST_F(FilesTest, ReadRefusesWhatIsNoRegularFileOrTooLarge) {
    // Reading a FIFO could block and /dev/zero never ends, so both must be refused as NotRegular
    // before any read.
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", root_ / "zero.mpf");
    ASSERT_TRUE(SaveFileBytes(root_ / "ten", tduomenys(10, 7)));
    // Each case gives a path, the size limit for the read and the expected error. The limit is
    // inclusive: ten bytes pass at 10 and fail at 9.
    const struct {
        std::filesystem::path file;
        std::size_t limit;
        FileError error;
    } cases[] = {
        {root_ / "fifo", 100, FileError::NotRegular},
        {root_ / "zero.mpf", 100, FileError::NotRegular},
        {"/dev/null", 100, FileError::NotRegular},
        {root_, 100, FileError::NotRegular},
        {root_ / "missing", 100, FileError::Missing},
        {root_ / "missing" / "deeper", 100, FileError::Missing},
        {root_ / "ten", 9, FileError::TooLarge},
        {root_ / "ten", 10, FileError::None},
    };
    for (const auto& c : cases) {
        const FileBytes read = ReadFileBytes(c.file, c.limit);
        EXPECT_EQ(read.error, c.error) << c.file;
        // Every error case returns no bytes, and the one success returns all 10 bytes.
        EXPECT_EQ(read.bytes.size(), c.error == FileError::None ? 10u : 0u) << c.file;
    }
    // The limit is written in MiB, so 1 << 20 reads as 1 MiB.
    EXPECT_EQ(FileErrorText(FileError::TooLarge, std::size_t{1} << 20),
              "larger than 1 MiB, more than a file of its kind can be");
}

TEST_F(FilesTest, FindFileRecursiveIsDepthFirstSortedAndIgnoresCase) {
    // Files of a folder come before its subfolders, and subfolders are searched in sorted order,
    // so "a" is searched before "b". The mask ignores case.
    Touch(root_ / "b" / "KRD5_WM_English_v2.PDF");
    Touch(root_ / "a" / "deep" / "krd5_wm_english_v1.pdf");
    Touch(root_ / "readme.txt");
    EXPECT_EQ(FindFileRecursive(root_, "*_WM_*english*pdf"),
              root_ / "a" / "deep" / "krd5_wm_english_v1.pdf");
    Touch(root_ / "top_wm_ENGLISH.pdf");
    // Once a matching file sits in the root folder itself, it wins over any deeper match.
    EXPECT_EQ(FindFileRecursive(root_, "*_WM_*english*pdf"),
              root_ / "top_wm_ENGLISH.pdf");  // own files first
    // No match and a missing start folder both give an empty path.
    EXPECT_EQ(FindFileRecursive(root_, "*.doc"), std::filesystem::path{});
    EXPECT_EQ(FindFileRecursive(root_ / "missing", "*"), std::filesystem::path{});
    // The link points back at the root, so the search has to notice the loop and still finish.
    std::filesystem::create_directory_symlink(root_, root_ / "a" / "loop");
    EXPECT_EQ(FindFileRecursive(root_, "*.doc"), std::filesystem::path{});  // a link loop ends
}

TEST(FileMask, Wildcards) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // '*' matches any run of characters, including an empty one, and '?' matches exactly one. The
    // match covers the whole name and ignores case, and an empty mask matches no non-empty name.
    const Case cases[] = {
        {"a.pdf", "*.PDF", true},
        {"a.pdfx", "*.pdf", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"x", "", false},
        {"aXbXc", "*b*c", true},
        {"aXbXd", "*b*c", false},
        {"KRD5_WM_en_english.pdf", "*_WM_*english*pdf", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFileMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

}  // namespace
}  // namespace krd5
