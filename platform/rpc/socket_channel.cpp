// The plain socket channel.

#include <errno.h>
#include <sys/socket.h>

#include "platform/net/socket_calls.h"
#include "platform/rpc/channel.h"

namespace qvnx::rpc {
namespace {

// Owns the descriptor: it is closed when the channel is destroyed, not by Shutdown, so the number
// stays reserved while the channel exists.
class SocketChannel final : public Channel {
 public:
  explicit SocketChannel(int fd) : fd_(fd) {}
  ~SocketChannel() override { net::Sys().Close(fd_); }

  ReadStatus ReadExact(void* buffer, size_t n) override {
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
      ssize_t r = net::Sys().Recv(fd_, p + got, n - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
      } else if (r == 0) {
        // An end before the first byte is a normal close; with 2 of 4 bytes read it is an error,
        // since the data was cut short.
        return got == 0 ? ReadStatus::kEnd : ReadStatus::kError;
      } else if (errno != EINTR) {
        return ReadStatus::kError;
      }
    }
    return ReadStatus::kOk;
  }

  bool WriteAll(const void* data, size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      // The seam's send: a peer that went away is a failed write, not a SIGPIPE for the whole process.
      ssize_t r = net::Sys().Send(fd_, p, n);
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // The kernel may take part of the data: if 60 of 100 bytes went out, the next round sends
      // the remaining 40.
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }

  void Shutdown() override { net::Sys().Shutdown(fd_, SHUT_RDWR); }
  int fd() const override { return fd_; }

 private:
  const int fd_;
};

}  // namespace

std::unique_ptr<Channel> MakeSocketChannel(int fd) { return std::make_unique<SocketChannel>(fd); }

}  // namespace qvnx::rpc
