/*
 * Moves length-prefixed frames over a Channel. A read takes the header, checks the announced
 * length and only then sizes the buffer and fills it, so a peer's claim alone cannot cause an
 * allocation above max_bytes.
 */
#include "platform/rpc/frame.h"

namespace qvnx::rpc {

std::string FrameHeader(uint32_t length) {
  std::string h(kFrameHeaderBytes, '\0');
  h[0] = static_cast<char>(length >> 24);
  h[1] = static_cast<char>(length >> 16);
  h[2] = static_cast<char>(length >> 8);
  h[3] = static_cast<char>(length);
  return h;
}

FrameStatus ReadFrame(Channel& channel, size_t max_bytes, std::string& body) {
  return ReadFrame(channel, max_bytes, body, {});
}

FrameStatus ReadFrame(Channel& channel, size_t max_bytes, std::string& body, const std::function<void()>& begun) {
  unsigned char h[kFrameHeaderBytes];
  // Read alone, because only before this byte is an end of stream kClosed; after it, any shortfall
  // is kBroken.
  ReadStatus rs = channel.ReadExact(h, 1);
  if (rs == ReadStatus::kEnd) return FrameStatus::kClosed;
  if (rs != ReadStatus::kOk) return FrameStatus::kBroken;
  if (begun) begun();
  if (channel.ReadExact(h + 1, sizeof h - 1) != ReadStatus::kOk) return FrameStatus::kBroken;
  // Header bytes 00 00 01 02 give 258.
  uint32_t length = (uint32_t{h[0]} << 24) | (uint32_t{h[1]} << 16) | (uint32_t{h[2]} << 8) | uint32_t{h[3]};
  if (length == 0) return FrameStatus::kEmpty;
  if (length > max_bytes) return FrameStatus::kTooLarge;
  body.resize(length);
  return channel.ReadExact(body.data(), length) == ReadStatus::kOk ? FrameStatus::kOk : FrameStatus::kBroken;
}

bool WriteFrame(Channel& channel, std::string_view body) {
  std::string frame = FrameHeader(static_cast<uint32_t>(body.size()));
  frame.append(body);
  return channel.WriteAll(frame.data(), frame.size());
}

}  // namespace qvnx::rpc
