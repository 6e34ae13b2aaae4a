/*
 * Keeps a provisioning record as one compact JSON line per module, appended to a file. Open
 * creates the file or opens it for appending, refuses anything but a regular file, and ends an
 * unfinished last line, so that Append's lines always start on a line of their own. Append needs a
 * successful Open first; it writes the whole line and flushes it to disk. The destructor closes
 * the file.
 */
#include "cli/provision_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

namespace krd5::cli {

namespace {
QString Text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Loops until every byte is out, since a write may take only part of them, and retries writes a
// signal interrupted; a write that fails or takes nothing returns false.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

std::string FormatProvisionEntry(const ProvisionEntry& e) {
    QJsonObject o;
    o.insert("time", Text(e.time));
    o.insert("station", Text(e.station));
    o.insert("serial", Text(e.serial));
    o.insert("firmware", Text(e.firmware));
    o.insert("template", Text(e.templateName));
    o.insert("template_sha256", Text(e.templateSha256));
    // A failed entry also gets a "reason"; "values_line" is present only when positive, so 0 means
    // no line of a values file.
    o.insert("result", e.verified ? "written and verified" : "failed");
    if (!e.verified) o.insert("reason", Text(e.reason));
    o.insert("records", static_cast<qint64>(e.records));
    QJsonArray differed;
    for (const std::string& name : e.differed) differed.append(Text(name));
    o.insert("differed", differed);
    if (e.valuesLine > 0) o.insert("values_line", e.valuesLine);
    QJsonArray settings;
    for (const std::string& name : e.settings) settings.append(Text(name));
    o.insert("settings", settings);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

ProvisionRecord::~ProvisionRecord() {
    if (fd_ >= 0) ::close(fd_);
}

bool ProvisionRecord::Open(const std::string& path, std::string& error) {
    // The mode 0644 matters only when the file is created; O_APPEND puts every write at the
    // current end of the file.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file";
        return false;
    }
    if (st.st_size > 0) {
        char last = '\n';
        // If the last byte cannot be read, last stays '\n' and nothing is added; a file ending in
        // "}" gets a "\n" first.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && !WriteAll(fd, "\n")) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool ProvisionRecord::Append(const ProvisionEntry& entry, std::string& error) {
    if (fd_ < 0) {
        error = "no record file open";
        return false;
    }
    // One write of the whole line: O_APPEND puts it after whatever is there, in one piece.
    if (!WriteAll(fd_, FormatProvisionEntry(entry) + "\n") || ::fdatasync(fd_) != 0) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace krd5::cli
