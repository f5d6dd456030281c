#pragma once
// The base of every object the store hands out (store, folder, message, attachment, address book,
// container, mail user, profile section, session).
//
// Objects are shared: the holder of a std::shared_ptr owns a reference, and dropping it releases the
// object. Objects of one session share its SessionLife; after Logoff every call on them fails with
// MAPI_E_END_OF_SESSION.
//
// GetProps: an empty tag list asks for every property the object has. A requested property that is
// missing (or stored with another type) comes back as PT_ERROR carrying MAPI_E_NOT_FOUND, and the call
// then returns the warning MAPI_W_ERRORS_RETURNED. A PT_UNSPECIFIED type in a request matches any.

#include <atomic>
#include <memory>
#include <vector>

#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

class SessionLife {
 public:
  void End() { ended_.store(true); }
  bool Ended() const { return ended_.load(); }

 private:
  std::atomic<bool> ended_{false};
};
using SessionRef = std::shared_ptr<SessionLife>;

class MapiObject {
 public:
  explicit MapiObject(SessionRef session) : session_(std::move(session)) {}
  virtual ~MapiObject() = default;
  MapiObject(const MapiObject&) = delete;
  MapiObject& operator=(const MapiObject&) = delete;

  virtual uint32_t ObjectType() const = 0;

  [[nodiscard]] HRESULT GetProps(const std::vector<PropTag>& tags, uint32_t flags, PropList& out);
  // Default: the object is read-only (MAPI_E_NO_ACCESS).
  [[nodiscard]] virtual HRESULT SetProps(const PropList& values);

 protected:
  // S_OK, or MAPI_E_END_OF_SESSION once the session has logged off.
  [[nodiscard]] HRESULT Alive() const;
  // Every property the object has now, computed ones included.
  [[nodiscard]] virtual HRESULT AllProps(PropList& out) = 0;
  const SessionRef& session() const { return session_; }

 private:
  SessionRef session_;
};

// Picks `tags` out of `all` as GetProps does (empty `tags`: all of them). Returns S_OK or
// MAPI_W_ERRORS_RETURNED.
[[nodiscard]] HRESULT SelectProps(const PropList& all, const std::vector<PropTag>& tags, PropList& out);

}  // namespace qvnx::mapi
