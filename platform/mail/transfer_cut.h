#pragma once
// Cutting a mail transfer short when the program stops. libcurl asks its progress callback in most of its
// waits, but not while it waits for the relay's answer to the end of the data: a relay that takes its time
// there would hold a stop for as long as it likes (up to the send's time-out). A TransferCut made on a
// thread with a cancel scope (platform/sync/cancel.h) shuts the transfer's sockets down as soon as that
// thread's cancel event is set, which ends any wait at once; sockets libcurl asks for after that are
// refused.
//
// Use: make the cut before the libcurl handle and Attach it, so that the handle (which closes its
// sockets through the cut) goes first.
//
// Threads: one watcher thread per cut, started only under a cancel scope and joined by the destructor.
// The sockets are opened and closed through the cut, under its lock, so the watcher never touches a
// descriptor that was closed (and perhaps reused).

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/sync/event.h"
#include "platform/sync/thread.h"

namespace qvnx::mail {

class TransferCut {
 public:
  TransferCut();
  ~TransferCut();
  TransferCut(const TransferCut&) = delete;
  TransferCut& operator=(const TransferCut&) = delete;

  // Opens and closes the sockets of `curl` through this cut.
  void Attach(CURL* curl);
  // Whether the cancel event came while the cut watched (the sockets were shut down).
  bool Cut() const;

 private:
  static curl_socket_t Open(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int Close(void* self, curl_socket_t socket);
  void Watch(sync::Event* cancel);

  mutable std::mutex mu_;
  std::vector<curl_socket_t> open_;  // guarded by mu_
  bool cut_ = false;                 // guarded by mu_
  sync::Event done_{sync::ResetMode::kManual};
  std::unique_ptr<sync::Thread> watcher_;
};

}  // namespace qvnx::mail
