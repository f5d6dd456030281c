#pragma once
// Watches one folder directory with inotify and tells a sink about every message file that appears
// in it (written by this process or by another, such as qvnx-mta). A message saved again under a name
// the watch already knows is not new mail. When the kernel's event queue overflowed (events were
// lost), the folder is listed again and every message not known before is new mail. Notifications are delivered on the watch's own thread.

#include <memory>
#include <set>
#include <string>

#include "platform/mapi/folder_files.h"
#include "platform/mapi/notify.h"
#include "platform/sync/thread.h"

namespace qvnx::mapi {

class NewMailWatch {
 public:
  // E_FAIL when inotify or the thread cannot be set up.
  [[nodiscard]] static HRESULT Start(std::string_view folder_key, std::shared_ptr<AdviseSink> sink,
                       std::unique_ptr<NewMailWatch>& out);
  // Stops the thread and waits for it (a notification being delivered finishes first).
  ~NewMailWatch();
  NewMailWatch(const NewMailWatch&) = delete;
  NewMailWatch& operator=(const NewMailWatch&) = delete;

 private:
  NewMailWatch(std::string_view folder_key, std::shared_ptr<AdviseSink> sink);
  void Run();
  // Reads the pending inotify events; new message ids are appended to `fresh`.
  void Drain(std::vector<std::string>& fresh);
  // After a queue overflow: the folder's messages not known yet are appended to `fresh`, and the
  // known set becomes the folder's contents.
  void Relist(std::vector<std::string>& fresh);

  FolderFiles folder_;
  std::shared_ptr<AdviseSink> sink_;
  int inotify_fd_ = -1;
  int stop_fd_ = -1;
  std::set<std::string> known_;
  std::unique_ptr<sync::Thread> thread_;
};

}  // namespace qvnx::mapi
