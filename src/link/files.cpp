#include "link/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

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

// The test stub of a full disk: bytes that may still be written, or -1 (off).
std::atomic<long long> g_spaceLeft{-1};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        std::size_t chunk = data.size();
        long long left = g_spaceLeft.load();
        if (left >= 0) {
            if (left == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(left));
        }
        const ssize_t n = ::write(fd, data.data(), chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {  // a write that takes nothing would loop for ever
            errno = EIO;
            return false;
        }
        if (left >= 0) g_spaceLeft -= n;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

SaveResult Failure(SaveError error, int systemError) {
    return {error, systemError};
}

// A failed write, flush or close: a full disk is told as such.
SaveResult WriteFailure(int systemError) {
    const bool full = systemError == ENOSPC || systemError == EDQUOT;
    return Failure(full ? SaveError::NoSpace : SaveError::WriteFailed, systemError);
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
        const int fd =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            name = candidate.string();
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// The name a save writes to: a link's final target, else the name itself with its folder
// spelled out.
std::optional<std::filesystem::path> SaveTarget(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path target = file;
    if (std::filesystem::is_symlink(file, ec)) {
        target = std::filesystem::weakly_canonical(file, ec);
        if (ec) return std::nullopt;
    }
    if (target.filename().empty()) return std::nullopt;
    if (!target.has_parent_path()) target = std::filesystem::path(".") / target;
    return target;
}

// Gives the new file the old one's owner and group where they differ. Only root can give a
// file away; a group can be kept by its members. An owner that cannot be kept is no loss (the
// one saving may replace the file anyway), a group is: its members would lose the file and
// another group would get it.
bool KeepOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    if (now.st_gid == old.st_gid) return true;
    return ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// Renames the new file to the name; with onlyNew never over a file that is there.
int RenameInto(const std::string& temporary, const std::filesystem::path& target, bool onlyNew) {
    if (!onlyNew) return ::rename(temporary.c_str(), target.c_str());
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a hard link is made only where no name is.
    if (::link(temporary.c_str(), target.c_str()) != 0) return -1;
    ::unlink(temporary.c_str());
    return 0;
}

// The rename itself is on disk only once the folder is: a sync of the folder, where the file
// system allows one (not every one does; the file's own content is on disk already).
void SyncFolder(const std::filesystem::path& target) {
    const int fd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

struct ReplaceOptions {
    NewFileAccess access = NewFileAccess::Shared;
    bool onlyNew = false;       // fail with Exists when the name is taken
    int* keepLocked = nullptr;  // the new file stays open here, locked exclusively
};

SaveResult ReplaceWith(const std::filesystem::path& file, std::string_view data,
                       const ReplaceOptions& options) {
    const std::optional<std::filesystem::path> resolved = SaveTarget(file);
    if (!resolved) return Failure(SaveError::WriteFailed, EINVAL);
    const std::filesystem::path& target = *resolved;
    struct stat old {};
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Failure(SaveError::FolderNotWritable, errno);
    if (exists && !S_ISREG(old.st_mode)) return Failure(SaveError::NotRegular, 0);
    if (exists && options.onlyNew) return Failure(SaveError::Exists, EEXIST);
    struct stat folder {};
    if (::stat(target.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return Failure(SaveError::FolderMissing, ENOENT);

    const mode_t mode = options.access == NewFileAccess::Private ? 0600 : 0666;  // umask applies
    std::string temporary;
    Descriptor fd(OpenTemporary(target, mode, temporary));
    if (fd.get() < 0) {
        const int why = errno;
        if (why == ENOSPC || why == EDQUOT) return Failure(SaveError::NoSpace, why);
        if (why == EACCES || why == EPERM || why == EROFS)
            return Failure(SaveError::FolderNotWritable, why);
        return Failure(SaveError::WriteFailed, why);
    }
    SaveResult result;
    auto fail = [&](SaveResult r) {
        if (result) result = r;
    };
    // The owner first: a change of owner clears the set-user and set-group bits of the mode.
    if (exists && !KeepOwner(fd.get(), old)) fail(Failure(SaveError::OwnerNotKept, errno));
    if (result && exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        fail(Failure(SaveError::WriteFailed, errno));
    if (result && !WriteAll(fd.get(), data)) fail(WriteFailure(errno));
    if (result && ::fsync(fd.get()) != 0) fail(WriteFailure(errno));
    if (result && options.keepLocked != nullptr && ::flock(fd.get(), LOCK_EX) != 0)
        fail(Failure(SaveError::WriteFailed, errno));
    if (result && RenameInto(temporary, target, options.onlyNew) != 0)
        fail(errno == EEXIST ? Failure(SaveError::Exists, EEXIST)
                             : Failure(SaveError::WriteFailed, errno));
    if (!result) {
        ::unlink(temporary.c_str());
        return result;
    }
    SyncFolder(target);
    if (options.keepLocked != nullptr) {
        *options.keepLocked = fd.release();
        return result;
    }
    // The content is on disk already; a close that still reports an error is told all the same.
    if (!fd.close()) return WriteFailure(errno);
    return result;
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

std::string SaveErrorText(const SaveResult& result) {
    std::string text;
    switch (result.error) {
        case SaveError::None:
            return {};
        case SaveError::NotRegular:
            return "not a regular file";
        case SaveError::FolderMissing:
            return "its folder does not exist";
        case SaveError::FolderNotWritable:
            text = "no new file can be made in its folder, so the file is kept as it was";
            break;
        case SaveError::NoSpace:
            text = "the disk is full, so the file is kept as it was";
            break;
        case SaveError::OwnerNotKept:
            text =
                "the new file cannot be given the old one's group, so the file is kept as it was";
            break;
        case SaveError::Exists:
            return "a file of that name is there already";
        case SaveError::WriteFailed:
            text = "cannot be written, so the file is kept as it was";
            break;
    }
    if (result.systemError != 0)
        text += std::string(" (") + std::strerror(result.systemError) + ")";
    return text;
}

SaveResult ReplaceFileBytes(const std::filesystem::path& file, std::string_view data,
                            NewFileAccess access) {
    return ReplaceWith(file, data, {access, false, nullptr});
}

void SimulateDiskSpaceForTests(std::optional<std::size_t> bytesLeft) {
    g_spaceLeft = bytesLeft ? static_cast<long long>(*bytesLeft) : -1;
}

FileHold FileHold::Take(const std::filesystem::path& file, std::string_view contentsIfMissing,
                        NewFileAccess access, std::size_t maxBytes) {
    FileHold hold;
    hold.access_ = access;
    const std::optional<std::filesystem::path> target = SaveTarget(file);
    if (!target) {
        hold.error_ = "not a file name";
        return hold;
    }
    hold.target_ = *target;
    // The file may be replaced between the open and the lock; then the hold is taken again on
    // what the name holds now.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Descriptor fd(::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0 && errno == ENOENT) {
            int locked = -1;
            const SaveResult made =
                ReplaceWith(*target, contentsIfMissing, {access, true, &locked});
            if (made.error == SaveError::Exists) continue;  // another program made it just now
            if (!made) {
                hold.error_ = SaveErrorText(made);
                return hold;
            }
            hold.fd_ = locked;
            hold.created_ = true;
            hold.bytes_.assign(contentsIfMissing.begin(), contentsIfMissing.end());
            hold.state_ = State::Held;
            return hold;
        }
        if (fd.get() < 0) {
            hold.error_ = errno == ENXIO
                              ? std::string("not a regular file")
                              : std::string("cannot be read (") + std::strerror(errno) + ")";
            return hold;
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            hold.error_ = "not a regular file";
            return hold;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                hold.state_ = State::InUse;
                hold.error_ = "in use by another program";
            } else {
                hold.error_ = std::string("cannot be locked (") + std::strerror(errno) + ")";
            }
            return hold;
        }
        struct stat named {};
        if (::stat(target->c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
            named.st_ino != opened.st_ino)
            continue;  // replaced meanwhile
        FileBytes read = ReadFileBytes(*target, maxBytes);
        if (!read) {
            hold.error_ = FileErrorText(read.error, maxBytes);
            return hold;
        }
        hold.bytes_ = std::move(read.bytes);
        hold.fd_ = fd.release();
        hold.state_ = State::Held;
        return hold;
    }
    hold.error_ = "replaced again and again while the hold was taken";
    return hold;
}

FileHold::FileHold(FileHold&& other) noexcept
    : target_(std::move(other.target_)),
      access_(other.access_),
      fd_(std::exchange(other.fd_, -1)),
      state_(other.state_),
      created_(other.created_),
      bytes_(std::move(other.bytes_)),
      error_(std::move(other.error_)) {
    other.state_ = State::Failed;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        target_ = std::move(other.target_);
        access_ = other.access_;
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::Failed);
        created_ = other.created_;
        bytes_ = std::move(other.bytes_);
        error_ = std::move(other.error_);
    }
    return *this;
}

FileHold::~FileHold() {
    if (fd_ >= 0) ::close(fd_);
}

SaveResult FileHold::Replace(std::string_view data) {
    if (!held()) return {SaveError::WriteFailed, EBADF};
    int locked = -1;
    const SaveResult result = ReplaceWith(target_, data, {access_, false, &locked});
    if (!result) return result;
    ::close(fd_);  // the old file's lock; the new one is locked already
    fd_ = locked;
    return result;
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
    return static_cast<bool>(SaveFileBytes(file, data, NewFileAccess::Shared));
}

SaveResult SaveFileBytes(const std::filesystem::path& file, const tduomenys& data,
                         NewFileAccess access) {
    return ReplaceFileBytes(
        file, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), access);
}

}  // namespace krd5
