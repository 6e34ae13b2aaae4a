#include "link/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

namespace krd5 {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when the close reports a write error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Opens a new file beside the target that no one else has opened.
int OpenTemporary(const std::filesystem::path& target, mode_t mode, std::string& name) {
    std::random_device device;
    std::mt19937 random(device());
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const std::filesystem::path candidate =
            folder / ("." + target.filename().string() + suffix);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            name = candidate.string();
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the new file the old one's owner and group. Without the right to give a file away the
// owner stays the one saving, but the group must be kept: otherwise the members of the old group
// would lose the access its mode gives them, and the save fails instead.
bool KeepOwnerAndGroup(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    if (now.st_gid == old.st_gid) return true;
    return ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// The old way, kept for a file we may write in a folder we may not: written in place.
bool WriteInPlace(const std::filesystem::path& file, std::string_view data) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return false;
    return WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0 && fd.close();
}

}  // namespace

FileBytes ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes) {
    FileBytes result;
    // Non-blocking open: a pipe must not hold the program up before it is refused.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        result.error = (errno == ENOENT || errno == ENOTDIR) ? FileError::Missing
                       : errno == ENXIO                      ? FileError::NotRegular
                                                             : FileError::CannotRead;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.error = FileError::CannotRead;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = FileError::NotRegular;
        return result;
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        result.error = FileError::TooLarge;
        return result;
    }
    // The file may grow while it is read: never more than the limit and one byte.
    result.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    while (true) {
        if (used == result.bytes.size()) {
            if (used > maxBytes) {
                result.error = FileError::TooLarge;
                result.bytes.clear();
                return result;
            }
            result.bytes.resize(std::min(maxBytes + 1, used * 2 + 4096));
        }
        const ssize_t n = ::read(fd.get(), result.bytes.data() + used, result.bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = FileError::CannotRead;
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > maxBytes) {
        result.error = FileError::TooLarge;
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(used);
    return result;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

FileError FileReader::Open(const std::filesystem::path& file, std::size_t maxBytes) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = read_ = 0;
    maxBytes_ = maxBytes;
    error_ = FileError::None;
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0)
        error_ = (errno == ENOENT || errno == ENOTDIR) ? FileError::Missing
                 : errno == ENXIO                      ? FileError::NotRegular
                                                       : FileError::CannotRead;
    else if (::fstat(fd.get(), &info) != 0)
        error_ = FileError::CannotRead;
    else if (!S_ISREG(info.st_mode))
        error_ = FileError::NotRegular;
    else if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        error_ = FileError::TooLarge;
    if (error_ != FileError::None) return error_;
    size_ = static_cast<std::uint64_t>(info.st_size);
    fd_ = fd.release();
    return error_;
}

std::size_t FileReader::Read(std::uint8_t* data, std::size_t n) {
    if (fd_ < 0 || n == 0) return 0;
    while (true) {
        const ssize_t got = ::read(fd_, data, n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error_ = FileError::CannotRead;
        if (got > 0) {
            read_ += static_cast<std::uint64_t>(got);
            if (read_ > maxBytes_) error_ = FileError::TooLarge;  // it grew while read
        }
        if (got <= 0 || error_ != FileError::None) {
            ::close(fd_);
            fd_ = -1;
            return 0;
        }
        return static_cast<std::size_t>(got);
    }
}

std::string FileErrorText(FileError error, std::size_t maxBytes) {
    switch (error) {
        case FileError::None:
            return {};
        case FileError::Missing:
            return "no such file";
        case FileError::NotRegular:
            return "not a regular file";
        case FileError::TooLarge: {
            std::string size = maxBytes >= (std::size_t{1} << 20)
                                   ? std::to_string(maxBytes >> 20) + " MiB"
                               : maxBytes >= 1024 ? std::to_string(maxBytes >> 10) + " KiB"
                                                  : std::to_string(maxBytes) + " bytes";
            return "larger than " + size + ", more than a file of its kind can be";
        }
        case FileError::CannotRead:
            return "cannot be read";
    }
    return {};
}

bool ReplaceFileBytes(const std::filesystem::path& file, std::string_view data,
                      NewFileAccess access) {
    std::error_code ec;
    std::filesystem::path target = file;
    if (std::filesystem::is_symlink(file, ec)) {
        target = std::filesystem::weakly_canonical(file, ec);
        if (ec) return false;
    }
    if (target.filename().empty()) return false;
    if (!target.has_parent_path()) target = std::filesystem::path(".") / target;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;  // a folder or device is not replaced

    const mode_t mode = access == NewFileAccess::Private ? 0600 : 0666;  // umask applies
    std::string temporary;
    Descriptor fd(OpenTemporary(target, mode, temporary));
    if (fd.get() < 0) {
        const int why = errno;
        if (exists && (why == EACCES || why == EPERM || why == EROFS) &&
            ::access(target.c_str(), W_OK) == 0)
            return WriteInPlace(target, data);
        return false;
    }
    // The new file keeps who may read it: the old file's owner and group (the owner only where
    // the system lets us give it away), then its mode, set after the owner as a change of owner
    // may clear mode bits.
    bool ok = !exists || (KeepOwnerAndGroup(fd.get(), old) &&
                          ::fchmod(fd.get(), old.st_mode & 07777) == 0);
    ok = ok && WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::optional<tduomenys> LoadFileBytes(const std::filesystem::path& file, std::size_t maxBytes) {
    FileBytes read = ReadFileBytes(file, maxBytes);
    if (!read) return std::nullopt;
    return std::move(read.bytes);
}

std::optional<tduomenys> LoadFileBytes(const std::filesystem::path& file) {
    return LoadFileBytes(file, kDefaultFileLimit);
}

bool SaveFileBytes(const std::filesystem::path& file, const tduomenys& data) {
    return SaveFileBytes(file, data, NewFileAccess::Shared);
}

bool SaveFileBytes(const std::filesystem::path& file, const tduomenys& data, NewFileAccess access) {
    return ReplaceFileBytes(
        file, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), access);
}

}  // namespace krd5
