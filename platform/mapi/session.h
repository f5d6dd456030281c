#pragma once
// Initialisation, logon and sessions.
//
// MAPIInitialize / MAPIUninitialize count calls per process; MAPIAdminProfiles and MAPILogonEx fail
// with MAPI_E_NOT_INITIALIZED outside them. A session logged on with a profile that has the gateway
// service lists two stores in its message-stores table: the public folders (not default, not offered
// here) and the gateway store (PR_DEFAULT_STORE TRUE). Logoff ends the session: later calls on its
// objects fail with MAPI_E_END_OF_SESSION. The profile may be deleted after the logon.
//
// The address book reads the directory through the process's address source: the directory layer
// unless UseAddressSource installed another (tests of code above this layer).

#include <memory>
#include <string>

#include "platform/mapi/address_book.h"
#include "platform/mapi/mapi_object.h"
#include "platform/mapi/profiles.h"
#include "platform/mapi/store.h"
#include "platform/mapi/table.h"

namespace qvnx::mapi {

[[nodiscard]] HRESULT MAPIInitialize(uint32_t flags);
void MAPIUninitialize();
[[nodiscard]] HRESULT MAPIAdminProfiles(uint32_t flags, std::shared_ptr<ProfAdmin>& out);

// Address books opened after this call read `source`; nullptr goes back to the directory.
void UseAddressSource(std::shared_ptr<AddressSource> source);

class Session : public MapiObject {
 public:
  Session(SessionRef life, bool has_gateway);
  uint32_t ObjectType() const override { return MAPI_SESSION; }

  // Rows: PR_ENTRYID, PR_DISPLAY_NAME, PR_DEFAULT_STORE, PR_RESOURCE_FLAGS, PR_OBJECT_TYPE.
  [[nodiscard]] HRESULT GetMsgStoresTable(uint32_t flags, std::shared_ptr<Table>& out);
  // Only the gateway store's identifier opens a store; others: MAPI_E_NOT_FOUND.
  [[nodiscard]] HRESULT OpenMsgStore(const EntryId& id, uint32_t flags, std::shared_ptr<MsgStore>& out);
  [[nodiscard]] HRESULT OpenAddressBook(uint32_t flags, std::shared_ptr<AddrBook>& out);
  [[nodiscard]] HRESULT Logoff(uint32_t flags);

 protected:
  [[nodiscard]] HRESULT AllProps(PropList& out) override;

 private:
  bool has_gateway_;
};

// MAPI_E_LOGON_FAILED when there is no such profile.
[[nodiscard]] HRESULT MAPILogonEx(const std::string& profile, const std::string& password, uint32_t flags,
                    std::shared_ptr<Session>& out);

}  // namespace qvnx::mapi
