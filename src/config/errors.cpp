#include "config/errors.h"

#include "link/codecs.h"

namespace krd5::config {

std::string Error::FixedText() const {
    switch (kind) {
        case ErrorKind::BadHex:
            return HexError(detail).what();
        case ErrorKind::BadDigits:
            return ConversionError(detail).what();
        case ErrorKind::UnknownLanguage:
            return "Couldn't find " + detail + " language on loader";
        case ErrorKind::CorruptedFile:
            return "File is corrupted";
        default:
            return {};
    }
}

}  // namespace krd5::config
