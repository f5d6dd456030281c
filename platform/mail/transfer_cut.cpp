/*
 * Ends a transfer's socket waits from a second thread. The watcher sleeps on two events, the
 * destructor's and the caller's cancel event; on cancel it sets the flag and shuts down the listed
 * descriptors, a list the two libcurl callbacks keep current. Flag and list share one mutex, so a
 * socket is either listed when the watcher walks the list or refused by Open.
 */
#include "platform/mail/transfer_cut.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sync/cancel.h"

namespace qvnx::mail {

TransferCut::TransferCut() {
  sync::Event* cancel = sync::CancelEvent();
  if (cancel == nullptr) return;
  // Without the watcher the progress callback still ends the waits it is asked in.
  watcher_ = sync::Thread::Start([this, cancel] { Watch(cancel); });
}

TransferCut::~TransferCut() {
  // Set before the join: without a cancel, this event is what wakes the watcher.
  done_.Set();
  if (watcher_) watcher_->Join();
}

void TransferCut::Attach(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, Open);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, Close);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
}

bool TransferCut::Cut() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cut_;
}

curl_socket_t TransferCut::Open(void* self, curlsocktype, curl_sockaddr* address) {
  auto* cut = static_cast<TransferCut*>(self);
  std::lock_guard<std::mutex> lock(cut->mu_);
  if (cut->cut_) return CURL_SOCKET_BAD;
  const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (s != CURL_SOCKET_BAD) cut->open_.push_back(s);
  return s;
}

int TransferCut::Close(void* self, curl_socket_t socket) {
  auto* cut = static_cast<TransferCut*>(self);
  std::lock_guard<std::mutex> lock(cut->mu_);
  cut->open_.erase(std::remove(cut->open_.begin(), cut->open_.end(), socket), cut->open_.end());
  return ::close(socket);
}

void TransferCut::Watch(sync::Event* cancel) {
  // The end of the transfer comes first when both are set.
  if (sync::WaitForAny({&done_, cancel}, sync::kInfinite) != 1) return;
  std::lock_guard<std::mutex> lock(mu_);
  cut_ = true;
  // Shut down, not closed: libcurl still owns each descriptor and gives it back through Close.
  for (curl_socket_t s : open_) ::shutdown(s, SHUT_RDWR);
}

}  // namespace qvnx::mail
