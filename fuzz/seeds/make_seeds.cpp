// Writes a first corpus for every fuzz target from the project's own fixtures and data files:
// the files as they are where a target reads files, and where a target reads something in
// between (a deciphered record stream, the reports a module sends, a simulator state) that
// thing made from the fixtures.
//
//   fuzz_make_seeds SOURCE_FOLDER CORPUS_FOLDER   (one sub-folder a target; existing files stay)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings_text.h"
#include "config/template_files.h"
#include "link/ciphers.h"
#include "link/codecs.h"
#include "link/files.h"
#include "link/secrets.h"
#include "link/timer_service.h"
#include "link/transport.h"
#include "sim/module_simulator.h"

namespace fs = std::filesystem;
using krd5::tduomenys;

namespace {

// Set once in main before the first Put. Every seed is written under it.
fs::path gCorpus;

// Writes bytes to corpus/target/name, creating the folder as needed. A file with the same name is
// replaced, and other files stay.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = gCorpus / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

std::string Text(const tduomenys& b) {
    return std::string(b.begin(), b.end());
}

// The size is capped at kLanguageFileLimit. Any unreadable fixture ends the whole run with 1, so a
// partly written corpus only ever lacks later seeds.
std::string ReadText(const fs::path& file) {
    const auto bytes = krd5::LoadFileBytes(file, krd5::kLanguageFileLimit);
    if (!bytes) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot read %s\n", file.c_str());
        std::exit(1);
    }
    return Text(*bytes);
}

// Request lines of a plan fixture: hex of the request, "P n" pauses skipped.
std::vector<tduomenys> Requests(const fs::path& file) {
    std::vector<tduomenys> out;
    for (const std::string& line : krd5::SplitTextLines(ReadText(file))) {
        // Empty lines and "P n" pause lines are skipped. Every other line is hex, padded or cut to
        // the 63-byte request size.
        if (line.empty() || line[0] == 'P') continue;
        tduomenys r = krd5::HexToBytes(line);
        r.resize(63, 0);
        out.push_back(r);
    }
    return out;
}

// Keeps only the reports the simulator sends, so they can be turned into seeds; arrival and
// removal are ignored.
struct NullSink : krd5::ModuleTransport::Sink {
    void moduleArrived(const krd5::ModuleDeviceInfo&) override {}
    void moduleRemoved() override {}
    void reportArrived(const tduomenys& report) override { reports.push_back(report); }
    std::vector<tduomenys> reports;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE_FOLDER CORPUS_FOLDER\n");
        return 2;
    }
    const fs::path source = argv[1];
    gCorpus = argv[2];
    const fs::path fixtures = source / "tests" / "fixtures";
    const fs::path data = source / "data";

    // Templates.
    const std::string known = ReadText(fixtures / "cli" / "known.mpf");
    Put("fuzz_recorded_template", "known.mpf", known);
    // Each record becomes [data length minus one, code, data...]. A 3-byte record with code 0x85
    // gives 0x02 0x85 and then its three bytes. The same stream seeds both targets.
    const auto contents = krd5::DecodeRecordedTemplate(tduomenys(known.begin(), known.end()),
                                                       krd5::Secrets().recordedTemplateKey);
    std::string stream;
    for (const auto& r : contents.records) {
        stream += static_cast<char>(r.data.size() - 1);
        stream += static_cast<char>(r.code);
        stream += Text(r.data);
    }
    Put("fuzz_config_replay", "known-stream", stream);
    Put("fuzz_recorded_template", "known-stream", stream);
    const std::string keys = ReadText(fixtures / "config" / "representative_template.txt");
    Put("fuzz_configuration_template", "representative", keys);
    Put("fuzz_config_template_apply", "representative", keys);
    {
        // A fresh configuration with one user phone and one custom Contact ID SMS entry set, so
        // the exported text holds values besides the defaults.
        krd5::config::ConfigContext ctx;
        krd5::config::ModuleConfiguration cfg = krd5::config::NewConfiguration();
        cfg.users[0].phone = "+37060000001";
        cfg.currentCidSms[1] = {true, 1, 1130, 2, 3, u"Fire"};
        Put("fuzz_config_settings_text", "new-configuration",
            krd5::config::FormatSettingsText(cfg, ctx, true));
        Put("fuzz_config_settings_text", "lines",
            "[GPRS]\napn = \"internet\"\nchannel2.mode = reserve\nconnection-word = 0x00000300\n"
            "user1.notifications = arming-sms,trouble-sms\nzone3 = 701 0 0 0 0 0 0 954\n");
    }

    // The CSV seed covers a byte-order mark, a quoted comma, a doubled quote, a newline inside
    // quotes, an empty last field and a blank line.
    Put("fuzz_cli_csv", "values",
        "\xEF\xBB\xBFserial,owner-name,apn,user1.phone\r\n"
        "KRD5000123,\"Kavin\xC4\x97, R\xC5\xABta\",internet,+37060012345\r\n"
        "*,\"Shop \"\"A\"\"\",\"two\nlines\",\r\n\r\n");

    // Language and data files.
    const std::string comps = ReadText(data / "comps.txt");
    Put("fuzz_language_file", "comps.txt", comps);
    Put("fuzz_langeditor_file", "comps.txt", comps);
    for (const char* name : {"CID_Descriptions.txt", "CustomCIDSMS.txt", "APN.txt"})
        Put("fuzz_lang_data_files", name, ReadText(data / name));
    Put("fuzz_lang_data_files", "voice-english.txt",
        ReadText(data / "voice phrases" / "english.txt"));

    // Saved record logs, deciphered: their lines, and their records as the decoder's stream.
    for (const char* name : {"records_comm.gsl", "bad_line_comm.gsl"}) {
        std::vector<std::string> lines;
        // A log that does not decipher ends the run with 1.
        if (!krd5::LoadEncryptedTextFile(fixtures / "logs" / name, krd5::Secrets().logPassPhrase,
                                         lines))
            return 1;
        std::string text, records;
        for (const std::string& line : lines) {
            text += line + "\r\n";
            const auto tab = line.find('\t');
            if (tab == std::string::npos) continue;
            // The hex after the first TAB becomes one record. Lines whose hex does not parse are
            // left out of the records seed but stay in the text seed.
            try {
                tduomenys record = krd5::HexToBytes(line.substr(tab + 1));
                // A record is cut to 61 bytes, so its length fits the decoder target's six length
                // bits. Bits 6 and 7 stay clear, so both the live and the full-log flags are off.
                if (record.size() > 61) record.resize(61);
                records += static_cast<char>(record.size());
                records += Text(record);
            } catch (const std::exception&) {
            }
        }
        Put("fuzz_logs_records", std::string(name) + ".text", text);
        Put("fuzz_logs_records", std::string(name) + ".records", records);
    }

    // A simulated module that took the fixture's send: its state, and the reports it sends for
    // a whole read (as the input-report and read-walk targets take them).
    krd5::VirtualClock clock;
    // The virtual clock moves only when advanced. After start, and after each written request,
    // time is advanced before the next step.
    krd5::sim::ModuleSimulator module(clock);
    NullSink sink;
    module.setSink(&sink);
    module.start();
    clock.advance(std::chrono::milliseconds(20));
    for (const tduomenys& request : Requests(fixtures / "config" / "send_all_150m.txt")) {
        module.write(request);
        clock.advance(std::chrono::milliseconds(10));
    }
    Put("fuzz_sim_state", "send_all_150m", module.saveRecords());
    // Answers to the send are dropped, so the next seeds hold only the read's answers.
    sink.reports.clear();
    std::string walk, reports;
    // Codes 0x80 to 0xB1 with indexes 0 to 2 give 50 times 3 = 150 requests.
    for (int code = 0x80; code <= 0xB1; ++code)
        for (int index = 0; index < 3; ++index) {
            tduomenys request(63, 0);
            request[0] = static_cast<std::uint8_t>(code);
            request[1] = static_cast<std::uint8_t>(index);
            module.write(request);
            clock.advance(std::chrono::milliseconds(10));
        }
    for (const tduomenys& report : sink.reports) {
        // For the walk target, the low six bits give the length, capped at 63, with bits 6 and 7
        // clear, so each answer is sent once.
        walk += static_cast<char>(std::min<std::size_t>(report.size(), 63));
        walk += Text(report).substr(0, 63);
        // For the input-report target, bit 7 is set, so the virtual clock moves 5 ms before each
        // report; the low seven bits carry its length.
        reports += static_cast<char>(0x80 | report.size());
        reports += Text(report);
    }
    Put("fuzz_link_read_walk", "module-answers", walk);
    Put("fuzz_link_input_reports", "module-answers", reports);

    // Small texts the fixtures hold inline.
    for (const char* product :
         {"KRD5 v.1.50m 2", "KRD5 v.1.07 0", "KRD5 v.1.11h 1", "KRD5 v.1.50d 2", "KRD4M v.40.12 1"})
        Put("fuzz_link_firmware", product, product);
    // These targets read the key lines as given, so short inline texts serve as their seeds.
    Put("fuzz_settings_ini", "settings", "[Settings]\r\nLanguage=English\r\nFullLog=0\r\n");
    Put("fuzz_update_descriptor", "descriptor",
        "KRD5LOADERVERSION=1.50\r\nKRD5LOADERLINK=http://a/loader.exe\r\n"
        "KRD5FIRMWAREVERSION=1.60\r\nKRD5FIRMWARELINK=http://b/fw.bin\r\n"
        "KRD5FIRMWAREWITHVOICELINK=http://c/v.bin\r\nFUTLINK=http://d/fut.zip\r\n");
    return 0;
}
