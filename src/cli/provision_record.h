#pragma once
// The record a provisioning batch keeps: one JSON object a line per module, appended as a whole
// line with one write, so that a crash leaves whole lines only.

#include <string>
#include <vector>

namespace krd5::cli {

struct ProvisionEntry {
    std::string time;  // UTC, ISO 8601
    std::string station;
    std::string serial;
    std::string firmware;  // "150m"
    std::string templateName;
    std::string templateSha256;
    bool verified = false;
    std::string reason;                // why it failed; empty when verified
    std::size_t records = 0;           // records compared on verification
    std::vector<std::string> differed;  // names of the records that read back differently
    int valuesLine = 0;                 // the line of --values it got (0: none)
    std::vector<std::string> settings;  // names of the settings that line changed
};

// The entry as one line of JSON (no newline). Holds names and results only, never a setting's
// value.
std::string FormatProvisionEntry(const ProvisionEntry& entry);

class ProvisionRecord {
  public:
    ProvisionRecord() = default;
    ~ProvisionRecord();
    ProvisionRecord(const ProvisionRecord&) = delete;
    ProvisionRecord& operator=(const ProvisionRecord&) = delete;

    // Opens (creates) the file for appending; false with error set when it cannot. A last line
    // a crash cut short is closed first, so that the next entry stands on a line of its own.
    bool Open(const std::string& path, std::string& error);
    // Appends the entry and its newline with one write and flushes it to the disk.
    bool Append(const ProvisionEntry& entry, std::string& error);

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace krd5::cli
