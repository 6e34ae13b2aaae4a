#pragma once
// Errors of the configuration core as values: what kind of thing went wrong and its detail (the
// text, key or file concerned). Each program decides how to show one: the window as a phrase or
// the module's own fixed text, krd5 as one line; nobody parses a message back.

#include <string>

namespace krd5::config {

enum class ErrorKind {
    None,
    BadHex,           // a text that must be hexadecimal is not ("Ne HEX " + detail)
    BadDigits,        // a text that must be decimal digits is not (detail: the text)
    UnknownLanguage,  // no language of the language file matches (detail: the name asked for)
    MissingFile,      // detail: the file
    DamagedFile,      // the file is not a readable template (detail: what is wrong)
    CorruptedFile,    // a recorded template whose checksum does not match ("File is corrupted")
    BadValue,         // a template value the configuration cannot take (detail: its key)
    CannotWrite,      // detail: why (the disk is full...)
};

struct Error {
    ErrorKind kind = ErrorKind::None;
    std::string detail;
    // The detail is (part of) a password, PIN or key: messages show it masked.
    bool secret = false;

    explicit operator bool() const { return kind != ErrorKind::None; }
    bool operator==(const Error&) const = default;
    // The program's own fixed text for the kinds that have one ("Ne HEX ...", "Couldn't find ...
    // language on loader", "File is corrupted"); empty for the kinds a phrase tells.
    // Secret details are masked.
    std::string FixedText() const;
    // The detail as a message may show it.
    std::string ShownDetail() const;
};

// What a message shows in place of a secret.
inline constexpr char kMaskedSecret[] = "****";

}  // namespace krd5::config
