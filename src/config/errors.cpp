/*
 * Turns an error value into text. ShownDetail masks a secret detail, and FixedText builds the hex
 * or digit codec error from the shown detail, or a language or corruption phrase; any other kind
 * yields an empty string.
 */
#include "config/errors.h"

#include "link/codecs.h"

namespace krd5::config {

std::string Error::ShownDetail() const {
    return secret ? std::string(kMaskedSecret) : detail;
}

std::string Error::FixedText() const {
    switch (kind) {
        case ErrorKind::BadHex:
            return HexError(ShownDetail()).what();
        case ErrorKind::BadDigits:
            return ConversionError(ShownDetail()).what();
        case ErrorKind::UnknownLanguage:
            return "Couldn't find " + detail + " language on loader";
        case ErrorKind::CorruptedFile:
            return "File is corrupted";
        default:
            return {};
    }
}

}  // namespace krd5::config
