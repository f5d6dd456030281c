#pragma once
// A connected byte stream of the RPC layer: a plain socket (the local Unix socket) or a TLS session over a
// TCP socket (remote administration).
//
// Ownership: a channel owns its socket (and TLS session) and closes it when destroyed. Threads: reads
// and writes of one channel come from one thread at a time; Shutdown may be called from any other
// thread to end a blocked read or write (the socket is shut down, not closed, so its number cannot be
// reused while the owner still works with it).

#include <cstddef>
#include <memory>

namespace qvnx::rpc {

enum class ReadStatus {
  kOk,
  kEnd,    // the stream ended cleanly before the first byte
  kError,  // the stream ended inside the data, or failed
};

class Channel {
 public:
  virtual ~Channel() = default;
  // Reads exactly `n` bytes.
  virtual ReadStatus ReadExact(void* buffer, size_t n) = 0;
  // Writes all `n` bytes; false when the stream failed.
  virtual bool WriteAll(const void* data, size_t n) = 0;
  // Ends the stream in both directions (a blocked read returns); the socket stays open until destroyed.
  virtual void Shutdown() = 0;
  virtual int fd() const = 0;
};

// A channel over the connected socket `fd` (taken over).
std::unique_ptr<Channel> MakeSocketChannel(int fd);

}  // namespace qvnx::rpc
