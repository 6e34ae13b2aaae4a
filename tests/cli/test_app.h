#pragma once
// Shared pieces of the krd5 tests: the one QCoreApplication of the test program (QProcess and
// the Qt link driver need it) and hex text for simulator state files.

#include <QCoreApplication>
#include <string>

namespace krd5::cli::test {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "cli_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The bytes of lead and text, the text padded with blanks to width bytes, as hex digits.
inline std::string Hex(const std::string& text, std::size_t width, const std::string& lead = {}) {
    std::string bytes = lead + text;
    bytes.resize(lead.size() + width, ' ');
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace krd5::cli::test
