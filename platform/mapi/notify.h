#pragma once
// New-mail notifications: an advise sink receives them on a thread of the store (never on the thread
// that registered it). A sink must not call Unadvise for its own connection from OnNotify.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

struct Notification {
  uint32_t event_type = fnevNewMail;
  EntryId entry_id;           // the new message
  EntryId parent_id;          // its folder
  std::string message_class;  // empty when it could not be read
};

class AdviseSink {
 public:
  virtual ~AdviseSink() = default;
  // The return value is not looked at.
  virtual uint32_t OnNotify(const std::vector<Notification>& notifications) = 0;
};

using NotifyCallback = std::function<uint32_t(void* context, const std::vector<Notification>&)>;

// A sink that calls `callback` with `context`.
[[nodiscard]] HRESULT HrAllocAdviseSink(NotifyCallback callback, void* context, std::shared_ptr<AdviseSink>& out);

}  // namespace qvnx::mapi
