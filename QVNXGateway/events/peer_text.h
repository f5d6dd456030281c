#pragma once
// PeerText: text that came from a peer (a server's reply line, a response body, an error text, a message
// id, a receipt), in the form an event or a trace shows it. A peer decides how long its text is and what
// bytes it holds; the event log gets at most kPeerTextLimit characters of it, with every control byte
// written as an escape, so that no reply can fill the log, break its lines or color a terminal.
//
// Escapes: TAB "\t", CR "\r", LF "\n", every other byte below 0x20 and DEL as "\xHH" (two uppercase hex
// digits). Other bytes stay as they are. A text whose shown form would pass the limit is cut before the
// escape or byte that would pass it and gets the mark " ...[cut, N bytes in all]" (N: the length as
// received). A plain function on values; safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kPeerTextLimit = 1024;

std::string PeerText(std::string_view text, size_t limit = kPeerTextLimit);
