#pragma once
// The thin layer that touches the file system for the programs' own file formats: whole files
// read with a size limit and only from regular files, and files replaced whole (written beside
// the old one and renamed over it, so that a failed save leaves the old file as it was).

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

// Replaces the file with the data: written to a new file in the same folder, flushed to disk
// and renamed over the old one. A link is followed and its target replaced; the new file keeps
// the old one's mode and group (and its owner where the system allows). False, with the old file
// untouched, when any step fails.
bool ReplaceFileBytes(const std::filesystem::path& file, std::string_view data,
                      NewFileAccess access);
// SaveFileBytes(file, data) makes a new file Shared.
bool SaveFileBytes(const std::filesystem::path& file, const tduomenys& data, NewFileAccess access);

}  // namespace krd5
