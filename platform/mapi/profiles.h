#pragma once
// Profiles: named sets of message services and profile sections, kept as files under
// $QVNX_ROOT/mapi/profiles/ (one file per profile, replaced atomically, changes serialised between
// threads and processes by a flock on ".lock"). Names: 1 to 64 characters, compared without case.
//
// The one message service known here is "MSEMS_EdkGateway", the gateway service: a session logged on
// with a profile that has it sees the gateway store in its message-stores table.

#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/mapi_object.h"
#include "platform/mapi/table.h"

namespace qvnx::mapi {

inline constexpr std::string_view kGatewayServiceName = "MSEMS_EdkGateway";

// A profile section: properties stored in the profile, written at once by SetProps (opened with
// MAPI_MODIFY; otherwise read-only).
class ProfSect : public MapiObject {
 public:
  ProfSect(std::string profile, std::string uid, bool writable);
  uint32_t ObjectType() const override { return MAPI_PROFSECT; }
  // MAPI_E_NOT_FOUND when the profile has been deleted meanwhile.
  [[nodiscard]] HRESULT SetProps(const PropList& values) override;

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  std::string profile_;
  std::string uid_;
  bool writable_;
};

class ServiceAdmin {
 public:
  explicit ServiceAdmin(std::string profile);
  // Adds the service to the profile; MAPI_E_NOT_FOUND for a service this store does not offer.
  [[nodiscard]] HRESULT CreateMsgService(const std::string& service, const std::string& display_name, uint32_t flags);
  // `uid`: the section's 16 bytes. Any section can be opened; a new one starts empty.
  [[nodiscard]] HRESULT OpenProfileSection(const std::string& uid, uint32_t flags, std::shared_ptr<ProfSect>& out);

 private:
  std::string profile_;
};

class ProfAdmin {
 public:
  // MAPI_E_NO_ACCESS (E_ACCESSDENIED) when a profile of that name exists, MAPI_E_INVALID_PARAMETER for
  // a bad name, E_FAIL when it cannot be written.
  [[nodiscard]] HRESULT CreateProfile(const std::string& name, const std::string& password, uint32_t flags);
  // MAPI_E_NOT_FOUND when there is none.
  [[nodiscard]] HRESULT DeleteProfile(const std::string& name, uint32_t flags);
  // Rows: PR_DISPLAY_NAME, PR_DEFAULT_PROFILE (FALSE).
  [[nodiscard]] HRESULT GetProfileTable(uint32_t flags, std::shared_ptr<Table>& out);
  // MAPI_E_NOT_FOUND when there is no such profile.
  [[nodiscard]] HRESULT AdminServices(const std::string& name, const std::string& password, uint32_t flags,
                        std::shared_ptr<ServiceAdmin>& out);
};

// What a logon needs to know of a profile: MAPI_E_NOT_FOUND when it does not exist.
[[nodiscard]] HRESULT ProfileHasService(const std::string& name, std::string_view service, bool& has);

}  // namespace qvnx::mapi
