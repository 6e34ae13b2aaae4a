// Shows the module link's codecs and ciphers at work on a sample request and a sample file.
#include <cstdio>
#include <string>

#include "link/ciphers.h"
#include "link/codecs.h"
#include "link/files.h"
#include "link/secrets.h"

using namespace krd5;

int main(int argc, char** argv) {
    std::printf("KRD5 core demo\n\n");
    // The packed PIN is stored as a 32-bit big-endian value from byte 1, right after the request
    // code in byte 0.
    tduomenys pin = NewRequest(0x14);
    PutU32BE(pin, 1, PackNibblesF("5820", 8));
    std::printf("Access PIN 5820 as the module receives it:\n  %s\n\n",
                BytesToHexSpaced(pin).c_str());

    tduomenys phone = NewRequest(0x01);
    PutText(phone, 1, TextSP("+37060000000", 16));
    // Only 17 bytes are shown: the code byte and the 16-character field.
    std::printf("A 16-character phone field:\n  %s\n\n", BytesToHex(phone, 0, 17).c_str());

    tduomenys plain = TextToBytes("Sample log line 1\r\nSample log line 2\r\n");
    // An empty result means RC4 is unavailable; the size then prints as 0 and the hex dump is
    // replaced.
    auto cipher = Rc4Transform(plain, Secrets().logPassPhrase);
    std::printf("Log text enciphered (%zu bytes): %s...\n", cipher ? cipher->size() : 0,
                cipher ? BytesToHex(*cipher, 0, 16).c_str() : "(RC4 unavailable)");
    std::printf("CRC-32 of \"123456789\": %08X\n", Crc32OfBuffer(TextToBytes("123456789")));

    // A path argument also prints that file's size and CRC-32; an unreadable file ends with exit
    // code 1.
    if (argc > 1) {
        auto data = LoadFileBytes(argv[1]);
        if (!data) {
            std::fprintf(stderr, "Cannot read %s: check the path and its permissions.\n", argv[1]);
            return 1;
        }
        std::printf("\n%s: %zu bytes, CRC-32 %08X\n", argv[1], data->size(), Crc32OfBuffer(*data));
    }
    return 0;
}
