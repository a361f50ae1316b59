// Fuzz target: the reader of Oracle response payloads. The input is the
// payload, handed over in pieces of 1 to 8 bytes as packets would bring it;
// its own bytes choose which primitive reads next, so every primitive meets
// every kind of damage, values straddling pieces included.
#include "oracle/UOraPacket.h"

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t pos = 0;
    ora::TReader reader([&](std::string& buffer) {
        if (pos >= size) throw std::runtime_error("end of input");
        const size_t n = 1 + (data[pos] % 8);
        const size_t take = n < size - pos ? n : size - pos;
        buffer.append(reinterpret_cast<const char*>(data) + pos, take);
        pos += take;
    });
    try {
        for (int step = 0; step < 10000; ++step) {
            switch (reader.U8() % 12) {
                case 0: (void)reader.U16BE(); break;
                case 1: (void)reader.U16LE(); break;
                case 2: (void)reader.U32BE(); break;
                case 3: (void)reader.UB(); break;
                case 4: (void)reader.SB(); break;
                case 5: (void)reader.Raw(reader.U8()); break;
                case 6: reader.Skip(reader.U8()); break;
                case 7: (void)reader.BytesWL(); break;
                case 8: (void)reader.LengthAndBytes(); break;
                case 9: (void)reader.NulTerminated(64); break;
                case 10: reader.SkipBytesWL(); break;
                default: (void)reader.U8(); break;
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
