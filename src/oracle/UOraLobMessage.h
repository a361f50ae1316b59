// The LOB operation call: read a range, write data, create and free a
// temporary LOB. The server answers with the (possibly updated) locator in
// a return-parameter message and, for reads, the data in LOB data messages.
// Invariant: the locator keeps its size; data read is collected as it
// arrives.
#pragma once

#include "oracle/UOraMessage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ora {

class TOraLobMessage : public TOraMessage {
public:
    TOraLobMessage(uint32_t operation, std::string locator)
        : TOraMessage(fnLobOp), Operation(operation), Locator(std::move(locator)) {}

    void WriteBody(TWriter& w) const override;
    bool Process(uint8_t type, TReader& r) override;

    uint32_t Operation;
    std::string Locator;  // sent, and replaced by the server's answer
    uint64_t SourceOffset = 0;
    uint64_t DestOffset = 0;  // also: the type of a new temporary LOB
    uint32_t DestLength = 0;  // also: the duration of a new temporary LOB
    std::optional<std::string> WriteData;
    std::optional<uint64_t> Amount;
    std::string ReadData;  // what a read returned
};

}  // namespace ora
