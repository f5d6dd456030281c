#pragma once
// The text rules of outbound messages: the message format codes, the forwarding and signature cuts,
// the numeric text, the accent folding and the reply tags. Plain functions on single-byte
// (Windows-1252) texts; no state; safe on any thread. MessageList (message_list.h) applies them in the
// order its parser needs.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/strings.h"

namespace message_text {

inline constexpr std::string_view kDefaultMessageFormat = "From %f Sub:%s Msg:%m";
inline constexpr std::string_view kNoMessageContent = "NO MESSAGE CONTENT";
inline constexpr std::string_view kDefaultNumericText = "01234567";
inline constexpr std::string_view kBodyOnlySubject = "QVTOEX";
inline constexpr std::string_view kAutoForwardMarker = "Auto forwarded by a Rule";

// Drops every byte 0x0E to 0x1F (0x01 to 0x0D and bytes of 0x80 and above stay).
void DropControlBytes(std::string& text);

// Replaces every occurrence of `code` in the text as it stands (inserted values are not searched
// again by the same call).
using qvnx::base::ReplaceAll;

// The message format with "%f", "%s", "%t", "%d", "%F", "%S", "%T", "%D" replaced in that order by the
// sender name, the subject, the local time of `now` ("%X") and its local date ("%x"), each code
// everywhere; a code inside an inserted value is replaced by a later step. "%m" stays.
std::string ApplyFormatCodes(std::string_view format, std::string_view senderName, std::string_view subject,
                             time_t now);

// The body after the forwarding cut: when the marker occurs at a position above 0, the body becomes
// what follows the marker and the one character after it (when at least one follows); then, in
// either case, leading blanks, CR and LF are removed. Without the marker, or with it at 0, the body
// stays as it is.
std::string CutAutoForward(std::string_view body);

// Every "0" to "9", "*" and "#" of the text, in order.
std::string NumericCharacters(std::string_view text);

// The text before the first occurrence of the separator; "NO MESSAGE CONTENT" when it occurs at 0.
// An empty separator, or one that does not occur, leaves the text.
void CutAutoSignature(std::string& text, std::string_view separator);

// Replaces the accented Windows-1252 letters by their ASCII letters (0xE9 becomes "e"); 0xE6, 0xE7,
// 0xF0, 0xF8, 0xD7, 0xD8, 0xDE, 0xDF, 0xF7, 0xFE and all other bytes stay.
void FoldAccents(std::string& text);

// The first of "[REPLY:", "[reply:", "[Reply:" found (in that order of preference) at its first
// occurrence, when a "]" follows it: the text keeps what precedes the tag (what follows the "]" is
// dropped too) and every non-empty ","-separated piece of the tag, untrimmed, is appended to
// `choices`. Otherwise nothing changes.
void ParseReplyTags(std::string& text, std::vector<std::string>& choices);

}  // namespace message_text
