#pragma once
// What the TAP and DTMF engine puts on the line, as plain functions on values (safe on any thread):
// TAP blocks with their checksum, the characters a modem dial string may carry, and the DTMF dial
// command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Control characters of TAP.
namespace tapchar {
inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;
inline constexpr char kAck = 0x06;
inline constexpr char kCr = 0x0D;
inline constexpr char kNak = 0x15;
inline constexpr char kEsc = 0x1B;
inline constexpr char kRs = 0x1E;
inline constexpr char kUs = 0x1F;
}  // namespace tapchar

// The most page text one block carries.
inline constexpr size_t kTapBlockText = 240;
// The most characters between a block's STX and its US or ETX (the PIN, its CR, the text and the CR
// before ETX): a terminal takes blocks of at most 256 characters, checksum and CR included.
inline constexpr size_t kTapBlockData = 250;

// The checksum of a block from its STX up to and including its US or ETX: the bytes summed as signed
// 8-bit values in 32 bits, written as "0" + bits 8-11, "0" + bits 4-7, "0" + bits 0-3.
std::string TapBlockChecksum(std::string_view block);

// The blocks of one page, each as it is written: STX, the PIN and CR (first block only), up to 240
// characters of the text, US when more text follows or CR ETX after the last, the checksum and CR. An
// empty text still gives one block. The first block's text is cut shorter when the PIN would otherwise
// take it past kTapBlockData (a PIN of nine digits or more); every block then stays within 256
// characters (for a PIN of up to 248 characters).
std::vector<std::string> BuildTapBlocks(std::string_view pin, std::string_view text);

// Only what a modem may be asked to dial: "0"-"9", "*", "#", "," and the modifiers "W", "P", "T"
// (either case, kept in capitals). Everything else (blanks, brackets, ";", "+", command letters, line
// ends) is dropped, so no outside text can end the dial command or add commands to it.
std::string KeepDialCharacters(std::string_view text);

// The TAP password as it may go into the login sequence: without control bytes (below 0x20, and 0x7F),
// which would end or break the sequence.
std::string KeepLoginCharacters(std::string_view password);

// The DTMF dial command (without its CR): "AT", speaker command, dial mode, the number, one "," per two
// seconds of the pause after dialling, "T" after pulse dialling ("DP"); then, when the PIN is not
// empty, the PIN (only when the pause after the PIN is not 0) and one "," per two seconds of that
// pause; then the page's digits. The number, PIN and digits must already be dial characters.
std::string BuildDtmfCommand(std::string_view speaker, std::string_view dialMode, std::string_view number,
                             int32_t pauseAfterDial, std::string_view pin, int32_t pauseAfterPin,
                             std::string_view digits);
