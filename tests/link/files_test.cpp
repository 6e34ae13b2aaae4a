// Saves that cannot be completed: a full disk, a folder that takes no new file, and two holders
// of one file. Whatever happens, the name holds the whole old
// or the whole new content and nothing is left beside it.
#include "link/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/full_disk.h"
#include "support/other_user.h"

namespace krd5 {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& file) {
    const FileBytes read = ReadFileBytes(file, 1 << 22);
    return read ? std::string(read.bytes.begin(), read.bytes.end()) : "<" + file.string() + ">";
}

// What is in the folder, hidden files included, the full disk's filler left out.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != ".filler") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Saves, AFullDiskKeepsTheOldFileWhole) {
    const std::string old = "old template, 20 b.\n";
    const std::string next(100 * 1024, 'n');
    struct Case {
        const char* name;
        std::size_t left;  // bytes the disk still takes
    };
    // Full from the first byte, and full half way through the new file.
    for (const Case c : {Case{"full", 0}, Case{"half way", 16 * 1024}}) {
        SCOPED_TRACE(c.name);
        testing::FullDisk disk;
        if (!disk.Mounted()) GTEST_LOG_(INFO) << "no tmpfs (not root): the write stub stands in";
        const fs::path file = disk / "site.tpl";
        ASSERT_TRUE(ReplaceFileBytes(file, old, NewFileAccess::Private));
        disk.Fill(c.left);
        const SaveResult r = ReplaceFileBytes(file, next, NewFileAccess::Private);
        EXPECT_EQ(r.error, SaveError::NoSpace);
        EXPECT_EQ(r.systemError, ENOSPC);
        EXPECT_EQ(SaveErrorText(r),
                  "the disk is full, so the file is kept as it was (No space left on device)");
        EXPECT_EQ(Content(file), old);
        EXPECT_EQ(Names(disk.folder()), std::vector<std::string>{"site.tpl"});
        // A new file is not made at all.
        EXPECT_FALSE(ReplaceFileBytes(disk / "new.tpl", next, NewFileAccess::Private));
        EXPECT_EQ(Names(disk.folder()), std::vector<std::string>{"site.tpl"});
        disk.Free();
        ASSERT_TRUE(ReplaceFileBytes(file, next, NewFileAccess::Private));
        EXPECT_EQ(Content(file), next);
    }
}

// A file that may be written in a folder that may not: never truncated and written in place.
TEST(Saves, AFolderThatTakesNoNewFileFailsTheSave) {
    const fs::path folder =
        fs::temp_directory_path() / ("krd5_locked_folder_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "Settings.ini";
    ASSERT_TRUE(
        ReplaceFileBytes(file, "[Settings]\nLanguage=Lietuvi\xf8\n", NewFileAccess::Shared));
    const auto check = [&] {
        const SaveResult r = ReplaceFileBytes(file, "[Settings]\n", NewFileAccess::Shared);
        if (r.error != SaveError::FolderNotWritable) return 1;
        if (SaveErrorText(r).find("no new file can be made in its folder") == std::string::npos)
            return 2;
        return 0;
    };
    if (testing::CanRunAsOtherUser()) {
        ::chmod(folder.c_str(), 0755);  // root's folder: the other user may not add to it
        ::chmod(file.c_str(), 0666);    // but may write the file
        EXPECT_EQ(testing::RunAsOtherUser(check), 0);
    } else {
        ::chmod(folder.c_str(), 0555);
        EXPECT_EQ(check(), 0);
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_EQ(Content(file), "[Settings]\nLanguage=Lietuvi\xf8\n");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Settings.ini"});
    // What is no file, or has no folder, is told as such.
    EXPECT_EQ(ReplaceFileBytes(folder, "x", NewFileAccess::Shared).error, SaveError::NotRegular);
    EXPECT_EQ(ReplaceFileBytes(folder / "no" / "t.tpl", "x", NewFileAccess::Shared).error,
              SaveError::FolderMissing);
    fs::remove_all(folder);
}

class HoldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("krd5_hold_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    FileHold Take(const fs::path& file) {
        return FileHold::Take(file, "first\n", NewFileAccess::Private, 1024);
    }
    fs::path folder_;
};

TEST_F(HoldTest, ASecondHolderIsRefusedAlsoAfterSaves) {
    const fs::path file = folder_ / "state.txt";
    FileHold first = Take(file);
    ASSERT_TRUE(first.held()) << first.error();
    EXPECT_TRUE(first.created());
    EXPECT_EQ(Content(file), "first\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    FileHold second = Take(file);
    EXPECT_EQ(second.state(), FileHold::State::InUse);
    EXPECT_EQ(second.error(), "in use by another program");
    // The lock moves with the content onto the new file.
    ASSERT_TRUE(first.Replace("saved\n"));
    EXPECT_EQ(Take(file).state(), FileHold::State::InUse);
    // Another process is refused the same way.
    const pid_t child = ::fork();
    if (child == 0) _exit(Take(file).state() == FileHold::State::InUse ? 0 : 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first = Take(folder_ / "other.txt");  // the old hold ends
    FileHold again = Take(file);
    ASSERT_TRUE(again.held()) << again.error();
    EXPECT_FALSE(again.created());
    EXPECT_EQ(std::string(again.bytes().begin(), again.bytes().end()), "saved\n");
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"other.txt", "state.txt"}));
}

TEST_F(HoldTest, AHoldThatCannotBeTakenSaysWhy) {
    fs::create_directories(folder_ / "folder");
    ASSERT_TRUE(
        ReplaceFileBytes(folder_ / "big.txt", std::string(2000, 'b'), NewFileAccess::Shared));
    struct Case {
        fs::path file;
        std::string error;
    };
    const Case cases[] = {
        {folder_ / "folder", "not a regular file"},
        {folder_ / "big.txt", "larger than 1 KiB, more than a file of its kind can be"},
        {folder_ / "missing" / "state.txt", "its folder does not exist"},
    };
    for (const Case& c : cases) {
        const FileHold hold = Take(c.file);
        EXPECT_EQ(hold.state(), FileHold::State::Failed) << c.file;
        EXPECT_EQ(hold.error(), c.error) << c.file;
    }
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

}  // namespace
}  // namespace krd5
