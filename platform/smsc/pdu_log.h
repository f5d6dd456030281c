#pragma once
// The optional PDU log of SMPP.cfg (pdu_log): one CR LF line per PDU sent or received, and one per
// PDU the kit dropped or could not decode. Passwords never appear (DumpPdu hides them).
// Thread-safety: Write may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace qvnx::smsc {

class PduLog {
 public:
  explicit PduLog(std::filesystem::path path) : path_(std::move(path)) {}
  bool enabled() const { return !path_.empty(); }
  // Whether the log file can be opened for appending (creating it when missing; only a regular file,
  // never through a symbolic link); false with `why` when not. Always true for a log that is not enabled.
  bool CanWrite(std::string* why) const;
  // "<local time> handle <n> <direction> <text>"; direction ">" sent, "<" received, "!" dropped.
  void Write(uint32_t handle, std::string_view direction, std::string_view text);

 private:
  std::filesystem::path path_;
  std::mutex mu_;
};

}  // namespace qvnx::smsc
