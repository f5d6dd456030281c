/*
 * Reports new message files in a folder to an advise sink from a background thread. Start opens
 * the descriptors, records the ids already present and then launches Run, which sleeps in poll
 * until the directory changes or the destructor signals a stop. Drain turns raw events into new
 * ids, and Run sends them to the sink as one batch. The set of known ids needs no lock: Start
 * fills it before the thread exists, and afterwards the thread alone uses it.
 */
#include "platform/mapi/new_mail_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

class CallbackSink final : public AdviseSink {
 public:
  // `context` is held as a plain pointer, so what it points to must stay alive as long as the sink
  // can be called.
  CallbackSink(NotifyCallback callback, void* context) : callback_(std::move(callback)), context_(context) {}
  uint32_t OnNotify(const std::vector<Notification>& n) override { return callback_(context_, n); }

 private:
  NotifyCallback callback_;
  void* context_;
};

// The message id of a ".msg" file name, or empty.
std::string IdOf(std::string_view name) {
  constexpr std::string_view kSuffix = ".msg";
  // The name must be longer than the suffix, so a file called just ".msg" gives no id. The empty
  // result makes Drain pass over other files in the directory.
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return {};
  std::string id(name.substr(0, name.size() - kSuffix.size()));
  return IsValidMessageId(id) ? id : std::string();
}

}  // namespace

HRESULT HrAllocAdviseSink(NotifyCallback callback, void* context, std::shared_ptr<AdviseSink>& out) {
  // Calling an empty std::function throws, and that would happen later on the watch's thread, so
  // it is refused here.
  if (!callback) return MAPI_E_INVALID_PARAMETER;
  out = std::make_shared<CallbackSink>(std::move(callback), context);
  return S_OK;
}

NewMailWatch::NewMailWatch(std::string_view folder_key, std::shared_ptr<AdviseSink> sink)
    : folder_(folder_key), sink_(std::move(sink)) {}

HRESULT NewMailWatch::Start(std::string_view folder_key, std::shared_ptr<AdviseSink> sink,
                            std::unique_ptr<NewMailWatch>& out) {
  std::unique_ptr<NewMailWatch> w(new NewMailWatch(folder_key, std::move(sink)));
  // Non-blocking because Drain reads until nothing is left; a blocking last read would hold the
  // thread there, deaf to the stop signal. On each failure below, the destructor closes whatever
  // was opened.
  w->inotify_fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  w->stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (w->inotify_fd_ < 0 || w->stop_fd_ < 0) return E_FAIL;
  // Watch first, then list: a message saved in between counts as already there (the caller reads
  // the folder after advising) and is never reported twice.
  if (::inotify_add_watch(w->inotify_fd_, w->folder_.Directory().c_str(),
                          IN_MOVED_TO | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_DELETE) < 0)
    return E_FAIL;
  std::vector<std::string> ids;
  if (FAILED(w->folder_.List(ids))) return E_FAIL;
  w->known_.insert(ids.begin(), ids.end());
  // The thread keeps a raw pointer. It stays valid when `w` is moved to the caller, since the
  // object itself does not move, and the destructor joins the thread before the object goes away.
  NewMailWatch* raw = w.get();
  w->thread_ = sync::Thread::Start([raw] { raw->Run(); });
  if (!w->thread_) return E_FAIL;
  out = std::move(w);
  return S_OK;
}

NewMailWatch::~NewMailWatch() {
  if (thread_) {
    uint64_t one = 1;
    (void)!::write(stop_fd_, &one, sizeof one);
    // Joining comes before closing, or the thread could poll a descriptor number that has been
    // closed or reused.
    thread_->Join();
  }
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

void NewMailWatch::Drain(std::vector<std::string>& fresh) {
  alignas(inotify_event) char buf[16384];
  bool overflowed = false;
  for (;;) {
    ssize_t n = ::read(inotify_fd_, buf, sizeof buf);
    if (n <= 0) break;  // EAGAIN: nothing more for now
    for (char* p = buf; p < buf + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      // Events vary in size: `len` covers the name and its zero padding, and is 0 when there is no
      // name.
      p += sizeof(inotify_event) + ev->len;
      if ((ev->mask & IN_Q_OVERFLOW) != 0) overflowed = true;
      std::string id = ev->len > 0 ? IdOf(ev->name) : std::string();
      if (id.empty()) continue;
      if ((ev->mask & (IN_MOVED_FROM | IN_DELETE)) != 0) {
        // Forgetting the id makes a file that later returns under the same name count as new mail.
        known_.erase(id);
      } else if (known_.insert(id).second) {
        fresh.push_back(id);
      }
    }
  }
  if (overflowed) Relist(fresh);
}

void NewMailWatch::Relist(std::vector<std::string>& fresh) {
  std::vector<std::string> ids;
  if (FAILED(folder_.List(ids))) return;
  for (const std::string& id : ids) {
    // An id can be in `fresh` but not known when it came and went within this drain; if it is back
    // in the folder, the search keeps it from being reported twice.
    if (known_.count(id) == 0 && std::find(fresh.begin(), fresh.end(), id) == fresh.end()) fresh.push_back(id);
  }
  known_ = std::set<std::string>(ids.begin(), ids.end());
}

void NewMailWatch::Run() {
  EntryId parent = MakeStoreEntryId({StoreObjectKind::kFolder, folder_.key(), {}});
  for (;;) {
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before draining, so once a stop is requested no further batch is started, even with
    // events waiting.
    if ((fds[1].revents & POLLIN) != 0) return;
    std::vector<std::string> fresh;
    Drain(fresh);
    // Deletions and repeated saves also wake the thread; the sink is not called for them.
    if (fresh.empty()) continue;
    std::vector<Notification> batch;
    for (const std::string& id : fresh) {
      Notification n;
      n.entry_id = MakeStoreEntryId({StoreObjectKind::kMessage, folder_.key(), id});
      n.parent_id = parent;
      MessageData m;
      // A message that is gone or unreadable by now is still reported, with an empty class.
      if (SUCCEEDED(folder_.Load(id, m)))
        if (const PropValue* c = FindProp(m.props, PR_MESSAGE_CLASS)) n.message_class = c->s;
      batch.push_back(std::move(n));
    }
    sink_->OnNotify(batch);
  }
}

}  // namespace qvnx::mapi
