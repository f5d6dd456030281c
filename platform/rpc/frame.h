#pragma once
// Frames of the RPC protocol: a 4-byte big-endian length, then that many bytes of UTF-8 JSON. Every
// request, answer and greeting is one frame. A length of 0 or above the receiver's limit is a protocol
// error: the receiver closes the connection without reading the body.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rpc/channel.h"

namespace qvnx::rpc {

// Largest frame body accepted or sent unless a server or client is told otherwise.
inline constexpr size_t kDefaultMaxFrameBytes = 1024 * 1024;
inline constexpr size_t kFrameHeaderBytes = 4;

enum class FrameStatus {
  kOk,
  kClosed,    // the stream ended cleanly between frames
  kTooLarge,  // the announced length is above the limit (the body was not read)
  kEmpty,     // the announced length is 0
  kBroken,    // the stream ended inside a frame, or failed
};

// Reads one frame into `body`.
FrameStatus ReadFrame(Channel& channel, size_t max_bytes, std::string& body);
// The same, calling `begun` as soon as the first byte of the frame has arrived (not for a stream that
// ends between frames), so a caller can tell a connection waiting between frames from one inside a frame.
FrameStatus ReadFrame(Channel& channel, size_t max_bytes, std::string& body, const std::function<void()>& begun);

// Writes `body` as one frame (header and body in one write); false when the stream failed. The caller
// keeps bodies within the peer's limit.
[[nodiscard]] bool WriteFrame(Channel& channel, std::string_view body);

// The 4 header bytes of a body of `length` bytes.
std::string FrameHeader(uint32_t length);

}  // namespace qvnx::rpc
