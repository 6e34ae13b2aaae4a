#pragma once
// The thin layer that touches the file system for the programs' own file formats: whole files
// read with a size limit and only from regular files, and files replaced whole (written beside
// the old one and renamed over it, so that a failed save leaves the old file as it was). Every
// save of every program goes through it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "link/codecs.h"

namespace krd5 {

// Size limits per kind of file, each far above the largest file of its kind that the programs
// write or ship (a recorded template is about 1 KB, a configuration template about 12 KB, a
// simulator state about 30 KB, the shipped language file about 40 KB).
inline constexpr std::size_t kTemplateFileLimit = std::size_t{1} << 20;        // 1 MiB
inline constexpr std::size_t kSimulatorStateFileLimit = std::size_t{4} << 20;  // 4 MiB
inline constexpr std::size_t kLanguageFileLimit = std::size_t{32} << 20;       // 32 MiB
inline constexpr std::size_t kDataFileLimit = std::size_t{16} << 20;           // 16 MiB
inline constexpr std::size_t kSavedLogFileLimit = std::size_t{256} << 20;      // 256 MiB
inline constexpr std::size_t kPasswordFileLimit = 4096;
// Files read without a kind of their own.
inline constexpr std::size_t kDefaultFileLimit = std::size_t{64} << 20;  // 64 MiB

enum class FileError {
    None,
    Missing,     // no such file (or a folder on its path is missing)
    NotRegular,  // a folder, device, pipe or socket
    TooLarge,    // larger than the limit of its kind
    CannotRead,  // no permission, or a read error
};

struct FileBytes {
    FileError error = FileError::None;
    tduomenys bytes;
    explicit operator bool() const { return error == FileError::None; }
};

// The whole file, when it is a regular file of at most maxBytes bytes. Never blocks on a pipe
// and never reads a device.
FileBytes ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes);
// What went wrong, for a message: "not a regular file", "larger than 1 MiB"...
std::string FileErrorText(FileError error, std::size_t maxBytes);

// A file read from its start in pieces, under the same rules as ReadFileBytes: only a regular
// file of at most maxBytes bytes, never blocking on a pipe.
class FileReader {
  public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    FileError Open(const std::filesystem::path& file, std::size_t maxBytes);
    // The size when opened.
    std::uint64_t Size() const { return size_; }
    // Up to n bytes into data; 0 at the end. A read error (CannotRead) or a file that grew past
    // the limit (TooLarge) ends the reading: 0, and Error() tells which.
    std::size_t Read(std::uint8_t* data, std::size_t n);
    FileError Error() const { return error_; }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    std::size_t maxBytes_ = 0;
    FileError error_ = FileError::None;
};

// The whole file, or nothing when it cannot be read (see ReadFileBytes). LoadFileBytes(file)
// reads with kDefaultFileLimit.
std::optional<tduomenys> LoadFileBytes(const std::filesystem::path& file, std::size_t maxBytes);

// Who may read a file that a save creates. A file that exists keeps its own mode.
enum class NewFileAccess {
    Shared,   // as the user's umask allows
    Private,  // the owner only (0600): files that hold passwords, PINs or keys
};

// Why a save failed. In every case the old file is as it was and nothing is left beside it.
enum class SaveError {
    None,
    NotRegular,         // a folder, device, pipe or socket has the name: never replaced
    FolderMissing,      // the folder of the file does not exist
    FolderNotWritable,  // no new file can be made in its folder (permissions, read-only disk)
    NoSpace,            // the disk or the user's quota is full
    OwnerNotKept,       // the new file cannot be given the old one's group
    Exists,             // a save that may only make a new file found one there
    WriteFailed,        // any other failure of a write, a flush to disk or the rename
};

struct SaveResult {
    SaveError error = SaveError::None;
    int systemError = 0;  // errno of the step that failed, 0 when none
    explicit operator bool() const { return error == SaveError::None; }
};

// What went wrong, for a message: "the disk is full (No space left on device)".
std::string SaveErrorText(const SaveResult& result);

// Replaces the file with the data: written to a new file of its own in the same folder, flushed
// to disk with every step checked, then renamed over the old one, so that the name always holds
// either the whole old or the whole new content. A link is followed and its target replaced; an
// old file's mode, owner and group are kept. A file is never truncated or written in place:
// where its folder cannot take a new file, the save fails (FolderNotWritable).
SaveResult ReplaceFileBytes(const std::filesystem::path& file, std::string_view data,
                            NewFileAccess access);
// SaveFileBytes(file, data) makes a new file Shared.
SaveResult SaveFileBytes(const std::filesystem::path& file, const tduomenys& data,
                         NewFileAccess access);

// A file that one program keeps for its whole run, under an exclusive lock that every other
// program taking a hold on the same file sees: the second one is refused instead of working
// on the same file and undoing what the first one saved. The lock stays on the file through
// Replace (the new file is locked before it takes the name) and ends with the hold.
class FileHold {
  public:
    enum class State {
        Held,
        InUse,   // another program holds the file
        Failed,  // it cannot be read or made (see error)
    };
    // Takes the hold on the file (a link: on its target). A file that exists is read whole (at
    // most maxBytes); a missing one is made with contentsIfMissing, saved as ReplaceFileBytes
    // saves.
    static FileHold Take(const std::filesystem::path& file, std::string_view contentsIfMissing,
                         NewFileAccess access, std::size_t maxBytes);

    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    ~FileHold();

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Made by Take (it was missing).
    bool created() const { return created_; }
    // What the file held when the hold was taken.
    const tduomenys& bytes() const { return bytes_; }
    // Why the hold failed: a read error or a save error, as a message part.
    const std::string& error() const { return error_; }

    // Replaces the file's content (see ReplaceFileBytes), keeping the hold.
    SaveResult Replace(std::string_view data);

  private:
    FileHold() = default;
    std::filesystem::path target_;
    NewFileAccess access_ = NewFileAccess::Shared;
    int fd_ = -1;
    State state_ = State::Failed;
    bool created_ = false;
    tduomenys bytes_;
    std::string error_;
};

// For tests on a machine where no small file system can be mounted (not root): from now on,
// writes through this layer fail with ENOSPC once bytesLeft more bytes were written, as on a
// full disk. nullopt switches it off.
void SimulateDiskSpaceForTests(std::optional<std::size_t> bytesLeft);

}  // namespace krd5
