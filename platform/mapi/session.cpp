/*
 * Keeps the process-wide initialisation count and address source, and runs sessions from logon to
 * logoff. A logon checks the count, looks up the profile and creates a SessionLife, which the
 * session hands to the stores and address books it opens. Logoff ends that shared life, and the
 * session's methods check it through Alive() before doing anything else.
 */
#include "platform/mapi/session.h"

#include <mutex>

#include "platform/mapi/directory_address_source.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

// Guards the count and the source below. It is not recursive, so code run under it must not call
// Initialized() or CurrentSource().
std::mutex g_mu;
int g_init_count = 0;
std::shared_ptr<AddressSource> g_source;  // null: the directory

// STATUS_DEFAULT_STORE in PR_RESOURCE_FLAGS.
constexpr int32_t kStatusDefaultStore = 0x00000001;

bool Initialized() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_init_count > 0;
}

// Creates the directory source on first use and keeps it for later address books. Callers get
// their own reference, so a later UseAddressSource does not destroy a source still in use.
std::shared_ptr<AddressSource> CurrentSource() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_source) g_source = MakeDirectoryAddressSource();
  return g_source;
}

EntryId PublicStoreEntryId() { return MakeStoreEntryId({StoreObjectKind::kStore, "PUBLIC", {}}); }

}  // namespace

HRESULT MAPIInitialize(uint32_t) {
  std::lock_guard<std::mutex> lock(g_mu);
  ++g_init_count;
  return S_OK;
}

void MAPIUninitialize() {
  std::lock_guard<std::mutex> lock(g_mu);
  // A surplus call leaves the count at 0, so the next MAPIInitialize still takes effect.
  if (g_init_count > 0) --g_init_count;
}

HRESULT MAPIAdminProfiles(uint32_t, std::shared_ptr<ProfAdmin>& out) {
  if (!Initialized()) return MAPI_E_NOT_INITIALIZED;
  out = std::make_shared<ProfAdmin>();
  return S_OK;
}

void UseAddressSource(std::shared_ptr<AddressSource> source) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_source = std::move(source);
}

HRESULT MAPILogonEx(const std::string& profile, const std::string&, uint32_t, std::shared_ptr<Session>& out) {
  if (!Initialized()) return MAPI_E_NOT_INITIALIZED;
  bool has_gateway = false;
  // Any failure to read the profile is reported as a failed logon. A profile that merely lacks the
  // service still logs on, but its stores table is empty.
  if (FAILED(ProfileHasService(profile, kGatewayServiceName, has_gateway))) return MAPI_E_LOGON_FAILED;
  out = std::make_shared<Session>(std::make_shared<SessionLife>(), has_gateway);
  return S_OK;
}

Session::Session(SessionRef life, bool has_gateway) : MapiObject(std::move(life)), has_gateway_(has_gateway) {}

HRESULT Session::AllProps(PropList& out) {
  out = {PropValue::Long(PR_OBJECT_TYPE, MAPI_SESSION)};
  return S_OK;
}

HRESULT Session::GetMsgStoresTable(uint32_t, std::shared_ptr<Table>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  RowSet rows;
  if (has_gateway_) {
    rows.push_back({PropValue::Binary(PR_ENTRYID, PublicStoreEntryId()),
                    PropValue::String(PR_DISPLAY_NAME, "Public Folders"), PropValue::Bool(PR_DEFAULT_STORE, false),
                    PropValue::Long(PR_RESOURCE_FLAGS, 0), PropValue::Long(PR_OBJECT_TYPE, MAPI_STORE)});
    rows.push_back({PropValue::Binary(PR_ENTRYID, GatewayStoreEntryId()),
                    PropValue::String(PR_DISPLAY_NAME, "Gateway Message Store"),
                    PropValue::Bool(PR_DEFAULT_STORE, true), PropValue::Long(PR_RESOURCE_FLAGS, kStatusDefaultStore),
                    PropValue::Long(PR_OBJECT_TYPE, MAPI_STORE)});
  }
  out = std::make_shared<Table>(MakeFixedTableSource(std::move(rows)));
  return S_OK;
}

HRESULT Session::OpenMsgStore(const EntryId& id, uint32_t, std::shared_ptr<MsgStore>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // The public folders row is listed for callers to see, yet its identifier ends here too.
  if (!has_gateway_ || id != GatewayStoreEntryId()) return MAPI_E_NOT_FOUND;
  out = std::make_shared<MsgStore>(session());
  return S_OK;
}

HRESULT Session::OpenAddressBook(uint32_t, std::shared_ptr<AddrBook>& out) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  std::shared_ptr<AddressSource> source = CurrentSource();
  if (!source) return MAPI_E_NOT_FOUND;
  out = std::make_shared<AddrBook>(session(), std::move(source));
  return S_OK;
}

HRESULT Session::Logoff(uint32_t) {
  HRESULT hr = Alive();
  if (FAILED(hr)) return hr;
  // Affects each object holding this SessionLife, not just the session.
  session()->End();
  return S_OK;
}

}  // namespace qvnx::mapi
