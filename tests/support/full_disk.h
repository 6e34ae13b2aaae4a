#pragma once
// A folder on a full disk, for tests of what a save does when the disk fills up. Where the test
// runs as root it is a small tmpfs mounted for the test and filled to its last block, so every
// program the test starts sees the full disk too; elsewhere it is an ordinary folder and the
// file layer's stand-in for a full disk is switched on, which only the test's own process sees
// (Mounted() tells which).

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "link/files.h"

namespace krd5::testing {

class FullDisk {
  public:
    explicit FullDisk(std::size_t size = 512 * 1024) {
        static std::atomic<int> counter{0};
        folder_ =
            std::filesystem::temp_directory_path() /
            ("krd5_full_disk_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        if (::geteuid() == 0) {
            const std::string options = "size=" + std::to_string(size) + ",mode=0777";
            mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                               options.c_str()) == 0;
        }
    }
    ~FullDisk() {
        Free();
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

    // Fills the disk until at most `left` bytes (rounded down to whole blocks) can be written.
    void Fill(std::size_t left = 0) {
        if (!mounted_) {
            SimulateDiskSpaceForTests(left);
            return;
        }
        const std::filesystem::path filler = folder_ / ".filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Give back what is to be left.
        struct stat info {};
        ::fstat(fd, &info);
        const off_t keep = static_cast<off_t>(((left + 4095) / 4096) * 4096);
        if (::ftruncate(fd, info.st_size > keep ? info.st_size - keep : 0) != 0) {
        }
        ::close(fd);
        filled_ = true;
    }
    // Room again.
    void Free() {
        SimulateDiskSpaceForTests(std::nullopt);
        if (filled_) {
            std::error_code ec;
            std::filesystem::remove(folder_ / ".filler", ec);
            filled_ = false;
        }
    }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool filled_ = false;
};

}  // namespace krd5::testing
