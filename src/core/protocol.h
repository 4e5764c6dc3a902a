// The box's side of the wire, named once for the link, its watch and the simulated box: the
// command bytes, the opening sequence and the identification text.
#pragma once

#include <cstdint>

// Three zero bytes (the first of them also tests the port), then the identify command.
constexpr uint8_t OpeningZero = 0x00;
constexpr int OpeningZeros = 3;
constexpr uint8_t IdentifyCommand = 0xFF;
// The six bytes the box answers the identify command with.
constexpr char IdentificationText[] = "MOMIRO";
// A reading of channel 1 (temperature) or 2 (pressure): one byte 0..255 comes back.
constexpr uint8_t ReadCommandBase = 0xF1;
constexpr uint8_t ReadCommand(int channel) { return static_cast<uint8_t>(ReadCommandBase + channel); }
constexpr bool IsReadCommand(uint8_t byte) { return byte == ReadCommand(1) || byte == ReadCommand(2); }
constexpr int ChannelOfCommand(uint8_t byte) { return byte - ReadCommandBase; }
