/*
 * Builds the byte frames the module link sends to write settings. Each function starts a frame
 * with NewRequest(code) and writes its fields at fixed offsets from 1 onward. Texts are fitted to
 * their record width by TextSP, DigitsZ or TextNUL, and wide texts by WideBE. Multi-byte numbers
 * are big-endian, except the custom SMS mask, which is little-endian.
 */
#include "config/requests.h"

namespace krd5::config::req {

// The value fills bytes 1..4 big-endian, e.g. 0x01020304 gives 01 02 03 04.
tduomenys Register(std::uint8_t code, std::uint32_t value) {
    tduomenys r = NewRequest(code);
    PutU32BE(r, 1, value);
    return r;
}

tduomenys Text(std::uint8_t code, std::string_view text, std::size_t width) {
    tduomenys r = NewRequest(code);
    PutText(r, 1, TextSP(text, width));
    return r;
}

// The index is cast to one byte, so values above 255 wrap.
tduomenys IndexedText(std::uint8_t code, int index, std::string_view text, std::size_t width) {
    tduomenys r = NewRequest(code);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutText(r, 2, TextSP(text, width));
    return r;
}

tduomenys Account(int index, std::string_view text) {
    tduomenys r = NewRequest(kAccount);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    // Account digits go through DigitsZ rather than TextSP, fitted to kAccountWidth.
    PutText(r, 2, DigitsZ(text, kAccountWidth));
    return r;
}

tduomenys PhoneNumber(std::uint8_t code, int index, std::uint8_t control, std::string_view phone) {
    tduomenys r = NewRequest(code);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutU8(r, 2, control);
    PutText(r, 3, TextSP(phone, kPhoneWidth));
    return r;
}

tduomenys PhoneAdditional(int index, std::uint8_t control) {
    tduomenys r = NewRequest(kPhoneNumberAdditionalCr);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutU8(r, 2, control);
    return r;
}

tduomenys ItemName(int category, int number, std::string_view text) {
    tduomenys r = NewRequest(kItemName);
    PutU8(r, 1, static_cast<std::uint8_t>(category));
    PutU8(r, 2, static_cast<std::uint8_t>(number));
    PutText(r, 3, TextSP(text, kItemNameWidth));
    return r;
}

tduomenys InputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                       std::uint8_t sensitivity100, std::uint16_t noReactionSeconds,
                       const tduomenys& event) {
    tduomenys r = NewRequest(kInputSetting);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutU8(r, 2, flags);
    PutU8(r, 3, maxViolations);
    PutU8(r, 4, sensitivity100);
    PutU16BE(r, 5, noReactionSeconds);
    for (std::size_t i = 0; i < 5 && i < event.size(); ++i) PutU8(r, 7 + i, event[i]);
    return r;
}

tduomenys OutputSetting(int index, std::uint8_t flags, std::uint16_t duration) {
    tduomenys r = NewRequest(kOutputSetting);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutU8(r, 2, flags);
    PutU16BE(r, 3, duration);
    return r;
}

tduomenys AccessPin(std::string_view digits) {
    // The PIN is packed into 8 digit nibbles and sent as a register word.
    return Register(kAccessPin, PackNibblesF(digits, 8));
}

tduomenys HeartBeatEventId(bool enabled, std::uint16_t value) {
    tduomenys r = NewRequest(kHeartBeatEventId);
    // Byte 1 carries the enable bit 0x80 and bits 8..11 of the value, and bits 12..15 are dropped.
    // For example, 0x123 enabled gives 0x81 0x23.
    PutU8(r, 1, static_cast<std::uint8_t>(((value >> 8) & 0x0F) | (enabled ? 0x80 : 0)));
    PutU8(r, 2, static_cast<std::uint8_t>(value & 0xFF));
    return r;
}

tduomenys AesKey(int channel, const tduomenys& key16) {
    tduomenys r = NewRequest(kAes128Key);
    PutU8(r, 1, static_cast<std::uint8_t>(channel));
    // Writes at most kKeyBytes bytes; a shorter key leaves the remaining bytes as NewRequest set
    // them.
    for (std::size_t i = 0; i < kKeyBytes && i < key16.size(); ++i) PutU8(r, 2 + i, key16[i]);
    return r;
}

tduomenys Bytes(std::uint8_t code, const tduomenys& bytes, std::size_t count) {
    tduomenys r = NewRequest(code);
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) PutU8(r, 1 + i, bytes[i]);
    return r;
}

tduomenys KissOff(std::uint16_t halfMilliseconds) {
    tduomenys r = NewRequest(kPstnKissOff);
    PutU16BE(r, 1, halfMilliseconds);
    return r;
}

tduomenys MagellanPassword(std::string_view text) {
    tduomenys r = NewRequest(kMagellanPcPassword);
    // Four characters are packed by PackNibblesA and cut to 16 bits, big-endian at 1..2.
    PutU16BE(r, 1, static_cast<std::uint16_t>(PackNibblesA(text, 4)));
    return r;
}

tduomenys TcpUser(std::uint8_t code, int index, std::u16string_view name) {
    tduomenys r = NewRequest(code);
    // Byte 1 is written only for indexes 0..4; any other index leaves it as NewRequest set it.
    if (index >= 0 && index <= 4) PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutBytes(r, kTcpUserNameOffset, WideBE(name, kTcpUserNameBytes / 2));
    return r;
}

tduomenys SelectedNetwork(std::string_view code) {
    tduomenys r = NewRequest(kSelectedNetwork);
    PutU8(r, 1, 0);
    // Byte 1 is always 0, followed by the network code as NUL-padded text of kNetworkCodeWidth.
    PutText(r, 2, TextNUL(code, kNetworkCodeWidth));
    return r;
}

tduomenys UnicodePhrase(int index, std::u16string_view text) {
    tduomenys r = NewRequest(kUnicodePhrase);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    PutBytes(r, 2, WideBE(text, kUnicodePhraseUnits));
    return r;
}

tduomenys CustomCidSms(int index, const tduomenys& bytes) {
    tduomenys r = NewRequest(kCustomCidSms);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    for (std::size_t i = 0; i < kCustomCidSmsBytes && i < bytes.size(); ++i)
        PutU8(r, 2 + i, bytes[i]);
    return r;
}

tduomenys CustomCidSmsMask(int index, std::uint32_t mask) {
    tduomenys r = NewRequest(kCustomCidSmsPhoneNumberCr);
    PutU8(r, 1, static_cast<std::uint8_t>(index));
    // Little-endian, unlike the other words: mask 0x00000005 gives 05 00 00 00 at bytes 2..5.
    PutU32LE(r, 2, mask);
    return r;
}

tduomenys Command(std::uint8_t code, std::uint8_t value) {
    tduomenys r = NewRequest(code);
    PutU8(r, 1, value);
    return r;
}

}  // namespace krd5::config::req
