/*
 * Holds krd5's command table, its option table and the command-line parser. ParseCommandLine first
 * scans for --json, so that even a usage error can be reported as JSON. It then takes the first
 * bare word as the command and the rest as files, checks the number of files per command, and
 * checks that every option goes with a command it belongs to. The same Commands and kOptions
 * tables feed the help texts, OptionsOf and the bash completion script. A new option therefore
 * needs an entry in kOptions, which tells TakesValue and the completion whether it takes a value.
 * It also needs a branch in the parser's if-chain, whose final else refuses any name without one.
 */
#include "cli/options.h"

#include <cctype>
#include <map>

#include "app/program_info.h"
#include "cli/json_output.h"
#include "cli/log_command.h"
#include "config/template_files.h"
#include "sim/module_simulator.h"

namespace krd5::cli {

namespace {

// Appended to the help of commands whose CommandInfo::module is set. CommandHelp prints a shorter
// general list for the others.
const char kCommonOptions[] =
    "Module options:\n"
    "  --simulator[=FIRMWARE]   use the simulated module (firmware like 150m or 1.50m; default "
    "150m)\n"
    "  --simulator-state FILE   the simulated module keeps its settings in FILE between runs\n"
    "  --password TEXT          the module's USB password (asked without echo on a terminal when\n"
    "                           needed); also unlocks locked GPRS settings. Any user of this\n"
    "                           computer can see a command line: prefer the two forms below\n"
    "  --password -             the password is the first line of standard input\n"
    "  --password-file FILE     the password is the first line of FILE\n"
    "General options:\n"
    "  --language NAME          language of messages and module texts (default from Settings.ini,\n"
    "                           then English)\n"
    "  --quiet                  no progress on standard error\n"
    "  --trace                  every report to and from the module on standard error, one line\n"
    "                           each: \"> \" written, \"< \" received, then its 63 bytes in hex;\n"
    "                           the bytes of the USB password (also in the login), the APN\n"
    "                           password, the access PIN, the SIM PIN, the encryption keys and\n"
    "                           the Magellan PC password show as **\n"
    "  --trace-secrets          --trace with those bytes too: anyone who sees the trace (a\n"
    "                           terminal, a log file) learns them\n"
    "  --help                   this help\n"
    "  --version                the program's version and the versions of its file formats\n";

// One command: its synopsis (one line of UsageText), its help text, whether it talks to a module,
// and the action words the completion offers after it.
struct CommandInfo {
    const char* synopsis;
    const char* text;
    // Decides whether the kModule options belong to the command and which option list its help
    // shows.
    bool module;               // talks to a module
    // Only log and completion have action words here; an empty string offers file names instead.
    const char* actions = "";  // the words that may follow the command (blank-separated)
};

// Built once on first use. A std::map keeps commands in name order, so the usage list,
// CommandNames and the completion all list them alphabetically.
const std::map<std::string, CommandInfo>& Commands() {
    static const std::map<std::string, CommandInfo> commands = {
        {"info",
         {"krd5 info [options]",
          "Connects to the module and prints its type, serial number, release number, firmware\n"
          "version and letter, and whether it asks for a password and has its GPRS settings "
          "locked.\n",
          true}},
        {"read",
         {"krd5 read -o FILE|- [options]",
          "Reads every setting of the module and saves a template: FILE ending in .mpf is a "
          "recorded\n"
          "template, FILE ending in .tpl a configuration template. With -o - the readable dump of\n"
          "the settings is printed instead (--show-secrets shows passwords, PINs and keys).\n"
          "Saving refuses while the module's GPRS settings are locked, unless --password unlocks "
          "them.\n"
          "  -o FILE, --output FILE   the template to save (- prints the dump)\n",
          true}},
        {"write",
         {"krd5 write FILE [--each|--dry-run] [--base TEMPLATE] [options]",
          "Reads the module, opens the template FILE on top of what was read, writes every "
          "setting\n"
          "as \"Send data to Module\" does, then reads the module back and compares every record "
          "the\n"
          "write sent with the module's answer. Exit code 0 only when every compared record reads\n"
          "back the same; the records that differ are listed.\n"
          "FILE ending in .tpl or .mpf is a template; any other FILE, or - for standard input, is\n"
          "a settings text (see krd5 export): every line is checked before the module is touched\n"
          "and the module gets every setting, a setting the text leaves out at its factory value\n"
          "(or at the value of --base TEMPLATE), as a template imported from it would give.\n"
          "  --dry-run   connects and reads, then prints what the write would change (as diff\n"
          "           prints it: the module's value -> the template's) and the number of requests\n"
          "           it would send; writes nothing\n"
          "  --show-secrets   the records that read back differently show the bytes of passwords,\n"
          "           PINs and keys too; with --dry-run, their values\n"
          "  --each   provisioning: write and verify every module plugged in, one after another, "
          "until\n"
          "           interrupted (Ctrl+C); a line per module (its USB port, its serial number, "
          "the\n"
          "           result) and a summary at the end; the template is read once, its SHA-256\n"
          "           printed first\n"
          "  --stations N    with --each: up to N modules (on a USB hub) written and verified at\n"
          "           the same time, each on its own link (1 to 16; default 1)\n"
          "  --record FILE   with --each: appends one JSON object a line per module to FILE\n"
          "           (time, station, serial number, firmware, template SHA-256, result, the\n"
          "           records that differed, the names of the settings its --values line\n"
          "           changed); never a setting's value\n"
          "  --values FILE.csv   with --each: each module gets the template and its line of FILE\n"
          "           (UTF-8, comma-separated, quotes as spreadsheets save them). The first line\n"
          "           names the columns: serial and settings as krd5 dump prints them; a line\n"
          "           per module, keyed by its serial number or * (the * lines go in their order\n"
          "           to the modules without a line of their own). An empty field keeps the\n"
          "           template's value; a text is written plain or quoted as dump prints it; a\n"
          "           secret may be @env:NAME or @file:PATH. The whole file is checked before any\n"
          "           module is written; a module without a line is refused alone\n"
          "  --simulator-modules N   with --each and --simulator: N simulated modules are plugged "
          "in\n"
          "           one after another\n",
          true}},
        {"dump",
         {"krd5 dump FILE [--show-secrets]",
          "Prints a template of either kind, one setting per line, grouped by page in wizard "
          "order.\n"
          "Passwords, PINs and keys are masked unless --show-secrets. FILE may be a settings text\n"
          "(any name but .tpl and .mpf, see krd5 export): its settings are shown.\n",
          false}},
        {"diff",
         {"krd5 diff A B [--show-secrets] [options]",
          "Prints the settings that differ between two templates; - for A or B stands for the\n"
          "connected module (the template is then opened on top of what was read, so the list is\n"
          "what a write of it would change). Settings a configuration template does not carry are\n"
          "compared as a fresh configuration holds them. A settings text (see krd5 export) gives\n"
          "every setting, so   krd5 diff - site.txt   lists what   krd5 write site.txt   changes.\n"
          "Exit code 0 when nothing differs, 1 when something does.\n",
          true}},
        {"export",
         {"krd5 export [TEMPLATE|-] [-o FILE] [--with-secrets] [options]",
          "Writes the settings of a template (or of the connected module: no TEMPLATE, or -) as\n"
          "UTF-8 text for version control: a comment header, the line   language = \"NAME\"   "
          "(the\n"
          "language whose code page the texts are stored in; import and write choose it, as a\n"
          "template's Language line), then \"[Page]\" lines and one \"name = value\" line per\n"
          "setting, with the names, order and values of krd5 dump. The module's type and firmware\n"
          "are no settings and are left out. Texts stand in double quotes. A secret (a password,\n"
          "PIN or key) is written as the reference @env:KRD5_NAME (e.g. usb-password =\n"
          "@env:KRD5_USB_PASSWORD), which import and write read from that environment variable;\n"
          "@file:PATH (a file holding the secret, its path relative to the text's folder) may be\n"
          "written instead by hand; an empty secret is \"\". A settings text given as TEMPLATE is\n"
          "checked and written again in this form.\n"
          "  -o FILE, --output FILE   write the text to FILE (replaced whole, never half written)\n"
          "                           instead of standard output\n"
          "  --with-secrets           the secrets' values instead of references (a file written\n"
          "                           with them is readable by its owner only)\n",
          true}},
        {"import",
         {"krd5 import TEXT -o FILE [--base TEMPLATE]",
          "Reads a settings text (as export writes it; - for standard input) and saves it as a\n"
          "template: FILE ending in .mpf a recorded template, .tpl a configuration template.\n"
          "Blank lines, lines starting with # and [Page] lines are skipped; the language line\n"
          "chooses the language of the texts (without one: --language, else the configurator's).\n"
          "Every line is checked before anything is written; an unknown name, a name given twice,\n"
          "a value the setting cannot take, a read-only name (type, firmware) or a secret\n"
          "reference to an unset variable or a missing file is listed as\n"
          "TEXT:LINE: name: the rule broken, and nothing is written (exit code 1). A setting the\n"
          "text leaves out keeps its factory value, or with --base TEMPLATE the template's value.\n"
          "A word line (connection-word, control-word, sms-pstn-word) and block set the bits no\n"
          "other line names; the lines naming bits win. A line the kind of template cannot keep\n"
          "(a recorded template has no USB password) is named on standard error.\n"
          "  -o FILE, --output FILE   the template to save\n"
          "  --base TEMPLATE          the settings the text is applied to (default: factory)\n",
          false}},
        {"convert",
         {"krd5 convert IN OUT",
          "Converts a template between the two kinds (.tpl configuration template, .mpf recorded\n"
          "template); the kind of OUT is chosen by its extension.\n",
          false}},
        {"factory-default",
         {"krd5 factory-default [--yes] [options]",
          "Reads the module, writes the factory settings as \"Set settings to factory default\" "
          "does and\n"
          "verifies them by reading back. Asks for confirmation unless --yes.\n",
          true}},
        {"log", {kLogSynopsis, kLogHelp, true, "decode fetch"}},
        {"completion",
         {"krd5 completion bash",
          "Prints the bash completion of krd5's commands and options. The package installs it;\n"
          "elsewhere, put   eval \"$(krd5 completion bash)\"   in ~/.bashrc.\n",
          false, "bash"}},
        {"update-check",
         {"krd5 update-check [--update-host HOST[:PORT]] [--ping-host HOST] [options]",
          "Asks the update server whether a newer KRD5 Loader or module firmware exists, as the\n"
          "configurator does: the ping host must answer one ICMP echo, then\n"
          "http://HOST/updates/krd5updates.txt is fetched. With --simulator or a module plugged "
          "in,\n"
          "the module's firmware is compared too; without, only the configurator. Prints one "
          "line\n"
          "per update found (version and download link), or that no newer version exists; exit\n"
          "code 1 with one line why when the check ends without result.\n"
          "  --update-host HOST[:PORT]   the update server (default: UpdateHost of Settings.ini,\n"
          "                              then the build's default); empty: no check\n"
          "  --ping-host HOST            the host that must answer the echo (default:\n"
          "                              UpdatePingHost, then the build's); empty: no echo\n",
          true}},
    };
    // The map lives as long as the program, so references to its entries stay valid.
    return commands;
}

// Which commands an option belongs to: kEvery command, the kModule commands (those that talk
// to a module), or the blank-separated commands named.
constexpr const char* kEvery = "*";
// A value of commands meaning every command whose CommandInfo::module is true.
constexpr const char* kModule = "module";

// name is the long form; value tells the parser and the completion whether an argument follows and
// whether it is a file. commands is kEvery, kModule or a blank-separated list of command names.
struct OptionInfo {
    const char* name;
    const char* shortName;  // "" when none
    OptionValue value;
    const char* commands;
};

// Every option of krd5: the parser takes the values it names, the completion offers each with
// its commands.
constexpr OptionInfo kOptions[] = {
    {"--output", "-o", OptionValue::File, "read export import"},
    {"--base", "", OptionValue::File, "import write"},
    {"--with-secrets", "", OptionValue::None, "export"},
    {"--show-secrets", "", OptionValue::None, "read write dump diff"},
    {"--each", "", OptionValue::None, "write"},
    {"--dry-run", "", OptionValue::None, "write"},
    {"--simulator-modules", "", OptionValue::Text, "write"},
    {"--record", "", OptionValue::File, "write"},
    {"--values", "", OptionValue::File, "write"},
    {"--stations", "", OptionValue::Text, "write"},
    {"--yes", "-y", OptionValue::None, "factory-default"},
    {"--kinds", "", OptionValue::Text, "log"},
    {"--full", "", OptionValue::None, "log"},
    {"--mask", "", OptionValue::None, "log"},
    {"--save", "", OptionValue::None, "log"},
    {"--update-host", "", OptionValue::Text, "update-check"},
    {"--ping-host", "", OptionValue::Text, "update-check"},
    {"--simulator", "", OptionValue::None, kModule},  // or --simulator=FIRMWARE
    {"--simulator-state", "", OptionValue::File, kModule},
    {"--password", "", OptionValue::Text, kModule},
    {"--password-file", "", OptionValue::File, kModule},
    {"--language", "", OptionValue::Text, kEvery},
    {"--quiet", "-q", OptionValue::None, kEvery},
    {"--trace", "", OptionValue::None, kEvery},
    {"--trace-secrets", "", OptionValue::None, kEvery},
    {"--help", "-h", OptionValue::None, kEvery},
    {"--version", "", OptionValue::None, kEvery},
    {"--json", "", OptionValue::None, json::kCommands},
};

// Looks up both the long and the short name; an unknown option takes no value, so the parser goes
// on to report it as unknown.
bool TakesValue(const std::string& name) {
    for (const OptionInfo& option : kOptions)
        if (name == option.name || name == option.shortName)
            return option.value != OptionValue::None;
    return false;
}

// The list and the command are padded with blanks so that only whole words match. For example "
// import write " contains " write " but not " rite ".
bool BelongsTo(const OptionInfo& option, const std::string& command, const CommandInfo& info) {
    const std::string commands = option.commands;
    if (commands == kEvery) return true;
    if (commands == kModule) return info.module;
    return (" " + commands + " ").find(" " + command + " ") != std::string::npos;
}

// Puts the separator only between words; an empty list gives an empty string.
std::string Join(const std::vector<std::string>& words, const std::string& separator = " ") {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : separator) + w;
    return s;
}

}  // namespace

// Takes a dot only right after the first digit and needs exactly three digits, then allows at most
// one lower-case letter as the last character. For example "1.50m" gives 150 and 'm', "150" gives
// 150 with letter 0, "15.0m" stops at the dot with two digits and is refused, and "150mm" is
// refused.
std::optional<SimulatorSpec> ParseFirmware(const std::string& text) {
    std::string digits;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        } else if (c == '.' && digits.size() == 1) {
            continue;
        } else {
            break;
        }
    }
    if (digits.size() != 3) return std::nullopt;
    SimulatorSpec spec;
    spec.firmwareVersion = std::stoi(digits);
    spec.firmwareLetter = 0;
    if (i < text.size()) {
        if (i + 1 != text.size() || !std::islower(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        spec.firmwareLetter = text[i];
    }
    return spec;
}

// The first pass only finds --json. It skips the argument after each option that takes a value, so
// "--language --json" does not count as --json; an option given as NAME=VALUE skips nothing.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // A command line that asks for JSON gets its usage error as JSON too, wherever it stops.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json")
            o.json = true;
        else if (args[i].find('=') == std::string::npos && TakesValue(args[i]))
            ++i;
    }
    // The second pass fills Options in order. The first error returns at once, with every field
    // set so far left in place.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::optional<std::string> value;
        // Only long options are split at '=', so "-o=x" stays one unknown option.
        if (a.rfind("--", 0) == 0) {
            const auto eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
            }
        }
        // The first bare word becomes the command and later ones become files. "-" never becomes
        // the command: in "krd5 diff - a.tpl" the files are "-" and "a.tpl".
        if (a == "-" || a.empty() || a[0] != '-') {
            if (o.command.empty() && a != "-")
                o.command = a;
            else
                o.files.push_back(a);
            continue;
        }
        // The next argument is taken as the value even if it starts with '-', which is what lets
        // "--password -" through.
        if (TakesValue(a) && !value) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return r;
            }
            value = args[++i];
        }
        // An option that takes no value ignores a "=VALUE" part, except --simulator, which reads
        // it. Since --simulator takes no value in kOptions, "--simulator 150m" makes 150m a bare
        // word, not its firmware.
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "-o" || a == "--output")
            o.output = *value;
        else if (a == "--base")
            o.base = *value;
        else if (a == "--with-secrets")
            o.withSecrets = true;
        else if (a == "--each")
            o.each = true;
        else if (a == "--dry-run")
            o.dryRun = true;
        else if (a == "--record")
            o.record = *value;
        else if (a == "--values")
            o.values = *value;
        else if (a == "--stations") {
            // A value that is not a number throws and becomes 0, which the range check refuses.
            // stoi stops at the first non-digit, so "3x" counts as 3.
            try {
                o.stations = std::stoi(*value);
            } catch (...) {
                o.stations = 0;
            }
            if (o.stations < 1 || o.stations > 16) {
                r.error = "--stations needs a number of stations from 1 to 16";
                return r;
            }
        }
        else if (a == "--show-secrets")
            o.showSecrets = true;
        else if (a == "--yes" || a == "-y")
            o.yes = true;
        else if (a == "--quiet" || a == "-q")
            o.quiet = true;
        else if (a == "--trace")
            o.trace = true;
        else if (a == "--trace-secrets")
            o.trace = o.traceSecrets = true;
        else if (a == "--password" || a == "--password-file") {
            // --password and --password-file share one slot, so giving either form a second time
            // is refused.
            if (o.password || o.passwordFile) {
                r.error = std::string("give the password once: ") + kPasswordForms;
                return r;
            }
            // "--password -" is stored as passwordFile "-": the password is read like a file, from
            // standard input.
            if (a == "--password" && *value != "-")
                o.password = *value;
            else
                o.passwordFile = *value;
        } else if (a == "--language")
            o.language = *value;
        else if (a == "--kinds")
            o.logKinds = *value;
        else if (a == "--full")
            o.fullLog = true;
        else if (a == "--mask")
            o.maskCodes = true;
        else if (a == "--save")
            o.saveLog = true;
        else if (a == "--simulator-state")
            o.simulatorState = *value;
        else if (a == "--update-host")
            o.updateHost = *value;
        else if (a == "--ping-host")
            o.pingHost = *value;
        else if (a == "--simulator-modules") {
            // An unparsable count becomes -1, so that it fails the same check as 0 and negative
            // numbers.
            try {
                o.simulatorModules = std::stoi(*value);
            } catch (...) {
                o.simulatorModules = -1;
            }
            if (o.simulatorModules < 1) {
                r.error = "--simulator-modules needs a number of modules (1 or more)";
                return r;
            }
        } else if (a == "--simulator") {
            // Without =FIRMWARE the default SimulatorSpec is used; with it, the text must pass
            // ParseFirmware.
            if (!value) {
                o.simulator = SimulatorSpec{};
            } else {
                o.simulator = ParseFirmware(*value);
                if (!o.simulator) {
                    r.error = "--simulator: firmware \"" + *value + "\" is not like 150m or 1.50m";
                    return r;
                }
            }
        } else {
            r.error = "unknown option " + a;
            return r;
        }
    }
    // --help and --version skip every later check, so "krd5 --version" needs no command.
    if (o.help || o.version) return r;
    if (o.command.empty()) {
        r.error = "no command given";
        return r;
    }
    if (!Commands().count(o.command)) {
        r.error = "unknown command \"" + o.command + "\"";
        return r;
    }
    // Only sets the error, for example "diff takes 2 file arguments, 1 given"; the caller checks
    // r.error afterwards.
    auto files = [&](std::size_t n) {
        if (o.files.size() != n)
            r.error = o.command + " takes " + std::to_string(n) + " file argument" +
                      (n == 1 ? "" : "s") + ", " + std::to_string(o.files.size()) + " given";
    };
    const std::string& c = o.command;
    // export takes no file or one (TEMPLATE or -); only a second file reaches the count check.
    if (c == "info" || c == "factory-default" || c == "update-check")
        files(0);
    else if (c == "read") {
        files(0);
        if (r.error.empty() && (!o.output || o.output->empty()))
            r.error = "read needs -o FILE (or -o - to print)";
    } else if (c == "write" || c == "dump" || c == "import")
        files(1);
    else if (c == "export" && o.files.size() > 1)
        files(1);
    else if (c == "diff" || c == "convert")
        files(2);
    else if (c == "log")
        r.error = CheckLogArguments(o);
    else if (c == "completion" && (o.files.size() != 1 || o.files[0] != "bash"))
        r.error = "completion knows one shell: krd5 completion bash";
    if (!r.error.empty()) return r;
    // Only the first log option found is named, tested in the order --kinds, --full, --mask,
    // --save.
    if ((o.logKinds || o.fullLog || o.saveLog || o.maskCodes) && c != "log") {
        r.error = std::string(o.logKinds    ? "--kinds"
                              : o.fullLog   ? "--full"
                              : o.maskCodes ? "--mask"
                                            : "--save") +
                  " is an option of log";
        return r;
    }
    // Commands for which "-" is refused as a file; diff is excepted below, since there "-" means
    // the module.
    const bool takesFiles = c == "diff" || c == "dump" || c == "convert";
    // One else-if chain: only the first broken rule is reported, even when several apply.
    if (c == "diff" && o.files[0] == "-" && o.files[1] == "-")
        r.error = "diff compares at most one module (-)";
    else if (o.json &&
             (" " + std::string(json::kCommands) + " ").find(" " + c + " ") == std::string::npos)
        r.error = "--json is an option of info, read, dump, diff, write and log";
    else if (o.output && c != "read" && c != "export" && c != "import")
        r.error = "-o is an option of read, export and import";
    else if (c == "import" && (!o.output || o.output->empty() || *o.output == "-"))
        r.error = "import needs -o FILE (a .tpl or .mpf template to save)";
    else if (o.base && c != "import" && c != "write")
        r.error = "--base is an option of import and write";
    else if (o.withSecrets && c != "export")
        r.error = "--with-secrets is an option of export";
    else if (o.passwordFile == "-" && !o.files.empty() && o.files[0] == "-" && c != "diff" &&
             c != "export")
        r.error = "--password - and the settings text - both want standard input";
    else if (o.each && c != "write")
        r.error = "--each is an option of write";
    else if (o.dryRun && c != "write")
        r.error = "--dry-run is an option of write";
    else if (o.dryRun && o.each)
        r.error = "--dry-run shows one module's write: not with --each";
    else if (o.record && !o.each)
        r.error = "--record needs --each";
    else if (o.values && !o.each)
        r.error = "--values needs --each";
    else if (o.stations != 1 && !o.each)
        r.error = "--stations needs --each";
    else if (o.stations > 1 && o.simulator && !o.simulatorState.empty())
        r.error = "--stations takes no --simulator-state (one state file is one module)";
    else if ((o.updateHost || o.pingHost) && c != "update-check")
        r.error = "--update-host and --ping-host are options of update-check";
    else if (o.yes && c != "factory-default")
        r.error = "--yes is an option of factory-default";
    else if (o.simulatorModules > 0 && !(o.each && o.simulator))
        r.error = "--simulator-modules needs --each and --simulator";
    else if (!o.simulatorState.empty() && !o.simulator)
        r.error = "--simulator-state needs --simulator";
    else if ((c == "dump" || c == "convert" || c == "completion" || c == "import") &&
             (o.simulator || o.password || o.passwordFile))
        r.error = c + (c == "completion" ? "" : " works on files only and") + " talks to no module";
    else if (takesFiles && c != "diff")
        for (const std::string& f : o.files)
            if (f == "-") r.error = c + ": - stands for the module only in diff";
    return r;
}

// Lists one synopsis per command in name order; the exit codes it states are the kExit values the
// commands return.
std::string UsageText() {
    std::string s =
        "krd5: reads, writes and compares KRD5 modules and their templates without a window.\n\n"
        "Commands:\n";
    for (const auto& [name, info] : Commands()) s += "  " + std::string(info.synopsis) + "\n";
    s += "\nExit codes: 0 success, 1 the operation failed, 2 wrong usage.\n"
         "Without --simulator the module plugged in by USB is used.\n"
         "krd5 COMMAND --help describes a command; krd5 --version tells the versions.\n";
    return s;
}

// Returns an empty string for an unknown command, so the caller can tell that case from real help.
// The JSON part comes from json::Help, which depends on the command.
std::string CommandHelp(const std::string& command) {
    const auto& commands = Commands();
    auto it = commands.find(command);
    if (it == commands.end()) return {};
    std::string s = std::string("Usage: ") + it->second.synopsis + "\n\n" + it->second.text +
                    json::Help(command);
    if (it->second.module)
        s += "\n" + std::string(kCommonOptions);
    else
        s += "\nGeneral options:\n  --language NAME   language of texts\n  --quiet\n  --trace\n  "
             "--trace-secrets\n  --help\n  --version\n";
    return s;
}

// The program version together with the versions of the file formats this build reads and writes.
std::string VersionText() {
    return std::string("krd5 (KRD5 Loader") + app::kVersionText + ")\n" +
           "Recorded template (.mpf): format " + std::to_string(kRecordedTemplateVersion) + "\n" +
           "Configuration template (.tpl): written as KRD5 Loader" + app::kVersionText + "\n" +
           "Simulator state file: " + std::string(sim::kStateHeader) + "\n";
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const auto& [name, info] : Commands()) names.push_back(name);
    return names;
}

// Each option that belongs to the command is listed by its long name and then by its short name,
// if it has one; an unknown command gets none.
std::vector<CompletedOption> OptionsOf(const std::string& command) {
    std::vector<CompletedOption> options;
    const auto it = Commands().find(command);
    if (it == Commands().end()) return options;
    for (const OptionInfo& option : kOptions)
        if (BelongsTo(option, command, it->second)) {
            options.push_back({option.name, option.value});
            if (*option.shortName) options.push_back({option.shortName, option.value});
        }
    return options;
}

// Sorts the value-taking options into file options and text options for the script's case
// patterns; options that take no value are left out of both.
std::string BashCompletion() {
    std::vector<std::string> files, texts;
    for (const OptionInfo& option : kOptions) {
        std::vector<std::string>& list = option.value == OptionValue::File ? files : texts;
        if (option.value == OptionValue::None) continue;
        list.push_back(option.name);
        if (*option.shortName) list.push_back(option.shortName);
    }
    // The generated script first steps over the words already typed, skipping the value after any
    // value-taking option so that it is not taken for the command or action. It completes file
    // names after a file option and nothing after a text option.
    std::string s =
        "# bash completion of krd5, written by \"krd5 completion bash\" from its option table.\n"
        "_krd5() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local command='' action='' i word\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        word=${COMP_WORDS[i]}\n"
        "        case $word in\n"
        "            " +
        Join(files, "|") + "|" + Join(texts, "|") +
        ") ((i++)) ;;\n"
        "            -*) ;;\n"
        "            *) if [[ -z $command ]]; then command=$word; elif [[ -z $action ]]; then "
        "action=$word; fi ;;\n"
        "        esac\n"
        "    done\n"
        "    case $prev in\n"
        "        " +
        Join(files, "|") +
        ")\n"
        "            COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
        "        " +
        Join(texts, "|") +
        ")\n"
        "            COMPREPLY=(); return ;;\n"
        "    esac\n";
    // The command names are offered, with the help and version options, while no command has been
    // typed.
    std::string commands = Join(CommandNames());
    s += "    local words actions=''\n"
         "    case $command in\n"
         "        '') words='" +
         commands + " --help -h --version' ;;\n";
    // One case per command, with its options and its action words. The script offers the actions
    // until one is typed and file names after that.
    for (const auto& [name, info] : Commands()) {
        std::vector<std::string> names;
        for (const CompletedOption& o : OptionsOf(name)) names.push_back(o.name);
        s += "        " + name + ") words='" + Join(names) + "'; actions='" + info.actions +
             "' ;;\n";
    }
    s += "        *) return ;;\n"
         "    esac\n"
         "    if [[ -n $command && $cur != -* ]]; then\n"
         "        if [[ -n $actions && -z $action ]]; then\n"
         "            COMPREPLY=($(compgen -W \"$actions\" -- \"$cur\"))\n"
         "        else\n"
         "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "        fi\n"
         "        return\n"
         "    fi\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -F _krd5 krd5\n";
    return s;
}

// Points to a command's own help only when the command exists; otherwise it points to the general
// help.
std::string HelpHint(const std::string& command) {
    return Commands().count(command) ? "krd5 " + command + " --help" : std::string("krd5 --help");
}

}  // namespace krd5::cli
