/*
 * Brings the gateway's MAPI connection up in stages and takes it down again in reverse.
 * HrExchangeGatewayLogon runs two checks that acquire nothing, then PrepareProfile, OpenStore and
 * OpenAddressing, which record what they obtain in one LogonState. CleanUp reads that state to
 * delete the temporary profile and, after a failure, to undo the stages that were reached. Only a
 * complete logon is published, to the process-wide exchange state and the shared object set, and
 * ExchangeGatewayLogoff works from those two.
 */
#include "QVNXGateway/exchange/gateway_logon.h"

#include <mutex>

#include "QVNXGateway/config/connector_object.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/trace_categories.h"
#include "QVNXGateway/exchange/exchange_services.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/exchange/gateway_profile.h"
#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"
#include "platform/registry/registry.h"

namespace mapi = qvnx::mapi;

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// The Exchange directory provider.
const std::string kExchangeDirectoryProvider("\xDC\xA7\x40\xC8\xC0\x42\x10\x1A\xB4\xB9\x08\x00\x2B\x2F\xE1\x82", 16);
constexpr uint32_t kLogonFlags = mapi::MAPI_EXTENDED | mapi::MAPI_NEW_SESSION | mapi::MAPI_EXPLICIT_PROFILE |
                                 mapi::MAPI_NO_MAIL | mapi::MAPI_NT_SERVICE;
// With MAPI_DEFERRED_ERRORS an open may succeed although the object is not reachable; the error
// then appears at the first later call on it, so a good result here proves little by itself.
constexpr uint32_t kOpenFlags = mapi::MAPI_MODIFY | mapi::MAPI_DEFERRED_ERRORS;

// What the steps acquire; the clean-up releases it on failure.
struct LogonState {
  bool initialized = false;
  bool loggedOn = false;
  bool profileCreated = false;
  std::string profile;
  uint32_t connection = 0;
  GatewayMapiObjects objects;
};

[[nodiscard]] HRESULT Fail(HRESULT hr, const std::string& why) { return FailStartup(hr, why); }

// The connector object of the service must be in the directory: it holds the settings and the address
// type, without which the gateway would take mail for the wrong type on defaults.
[[nodiscard]] HRESULT CheckConnectorObject(const std::string& service) {
  std::string adPath;
  if (FAILED(ReadADPath(service, adPath)) || adPath.empty()) {
    return Fail(E_FAIL, "the Parameters value ADPath (the connector object) of the service is missing");
  }
  std::string text, addressType;
  HRESULT hr = ReadConnectorConfiguration(service, text, addressType);
  if (FAILED(hr)) return Fail(hr, "the connector object " + adPath + " was not found in the directory");
  return S_OK;
}

// The store property `tag` must come back with exactly that tag.
[[nodiscard]] HRESULT ReadFolderId(mapi::MsgStore& store, mapi::PropTag tag, mapi::EntryId& out) {
  mapi::PropList props;
  HRESULT hr = store.GetProps({tag}, 0, props);
  // GetProps can succeed as a whole while a property is missing; MAPI then returns an entry whose
  // tag has the error type. Comparing the tag keeps such an entry from being used as an entry id.
  if (FAILED(hr) || props.size() != 1 || props[0].tag != tag) return E_FAIL;
  out = props[0].s;
  return S_OK;
}

[[nodiscard]] HRESULT OpenFolder(mapi::Folder& root, const mapi::EntryId& id, std::shared_ptr<mapi::Folder>& out) {
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> object;
  HRESULT hr = root.OpenEntry(id, kOpenFlags, type, object);
  if (FAILED(hr)) return hr;
  if (type != mapi::MAPI_FOLDER) return E_FAIL;
  // The reported type and the actual class are both checked, so `out` is non-null whenever S_OK is
  // returned.
  out = std::dynamic_pointer_cast<mapi::Folder>(object);
  return out ? S_OK : E_FAIL;
}

// Initialises MAPI and creates the temporary gateway profile.
[[nodiscard]] HRESULT PrepareProfile(const std::string& service, LogonState& s) {
  HRESULT hr = mapi::MAPIInitialize(IsServiceMode() ? mapi::MAPI_NT_SERVICE : 0);
  if (FAILED(hr)) return Fail(hr, "MAPI could not be initialised");
  Trace("HrInternalGatewayLogon LOC6");
  s.initialized = true;
  // The size counts a terminating null, so the name has at most 260 characters.
  hr = BuildGatewayProfileName(service, 261, s.profile);
  if (FAILED(hr)) return Fail(hr, "the gateway profile name could not be built");
  Trace("HrInternalGatewayLogon LOC7");
  hr = HrCreateGatewayProfile(service, s.profile);
  if (hr == E_ACCESSDENIED) {
    // E_ACCESSDENIED means that a profile of this name exists already. It is used as it is, and
    // profileCreated stays false so that CleanUp does not delete a profile this logon did not
    // make.
    hr = S_OK;
  } else if (FAILED(hr)) {
    return Fail(hr, "the gateway profile could not be created");
  } else {
    s.profileCreated = true;
  }
  // Also done for a profile that existed before, so its server names and connection settings are
  // written afresh before the logon uses them.
  hr = SetGatewayProfileSections(s.profile);
  if (FAILED(hr)) return Fail(hr, "the sections of the gateway profile could not be written");
  Trace("HrInternalGatewayLogon LOC7a");
  qvnx::registry::RegKey provider;
  // Only makes sure the key exists for the provider; the logon does not depend on it.
  (void)provider.Create(qvnx::registry::Hive::kLocalMachine, "Software\\Microsoft\\Exchange\\Exchange Provider");
  return S_OK;
}

// Logs on with the profile and opens the store, its root folder, MTS-IN and MTS-OUT.
[[nodiscard]] HRESULT OpenStore(LogonState& s, mapi::EntryId& mtsOutId) {
  GatewayMapiObjects& o = s.objects;
  HRESULT hr = mapi::MAPILogonEx(s.profile, "", kLogonFlags, o.Session);
  if (FAILED(hr)) return Fail(hr, "the MAPI logon with the gateway profile failed");
  Trace("HrInternalGatewayLogon LOC8");
  s.loggedOn = true;
  mapi::EntryId storeId;
  if (FAILED(FindDefaultStore(*o.Session, storeId))) return Fail(E_FAIL, "the gateway store was not found");
  Trace("HrInternalGatewayLogon LOC9");
  hr = o.Session->OpenMsgStore(storeId, mapi::MDB_NO_DIALOG | mapi::MDB_WRITE | mapi::MAPI_DEFERRED_ERRORS, o.Store);
  if (FAILED(hr)) {
    Trace("OpenMsgStore failed");
    Trace(qvnx::base::HexLower(static_cast<uint32_t>(hr)));
    return Fail(hr, "the gateway store could not be opened");
  }
  Trace("HrInternalGatewayLogon LOC10");
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> root;
  // An empty entry id asks the store for its root folder.
  hr = o.Store->OpenEntry({}, kOpenFlags, type, root);
  o.RootFolder = std::dynamic_pointer_cast<mapi::Folder>(root);
  // An open that succeeds but yields something other than a folder must still fail the logon, so
  // E_FAIL replaces the successful hr in that case.
  if (FAILED(hr) || !o.RootFolder) return Fail(FAILED(hr) ? hr : E_FAIL, "the gateway store's root folder could not be opened");
  Trace("HrInternalGatewayLogon LOC11");
  mapi::EntryId mtsInId;
  Trace("HrInternalGatewayLogon LOC12");
  if (FAILED(ReadFolderId(*o.Store, mapi::PR_GW_MTSIN_ENTRYID, mtsInId))) {
    return Fail(E_FAIL, "the gateway store has no MTS-IN folder");
  }
  Trace("HrInternalGatewayLogon LOC13");
  Trace("HrInternalGatewayLogon LOC14");
  if (FAILED(ReadFolderId(*o.Store, mapi::PR_GW_MTSOUT_ENTRYID, mtsOutId))) {
    return Fail(E_FAIL, "the gateway store has no MTS-OUT folder");
  }
  Trace("HrInternalGatewayLogon LOC15");
  if (FAILED(OpenFolder(*o.RootFolder, mtsInId, o.MtsIn))) return Fail(E_FAIL, "MTS-IN could not be opened");
  Trace("HrInternalGatewayLogon LOC16");
  if (FAILED(OpenFolder(*o.RootFolder, mtsOutId, o.MtsOut))) return Fail(E_FAIL, "MTS-OUT could not be opened");
  Trace("HrInternalGatewayLogon LOC17");
  return S_OK;
}

// Opens the address book and the global address list and asks for new-mail notices on MTS-OUT.
[[nodiscard]] HRESULT OpenAddressing(LogonState& s, const mapi::EntryId& mtsOutId) {
  GatewayMapiObjects& o = s.objects;
  HRESULT hr = o.Session->OpenAddressBook(mapi::AB_NO_DIALOG, o.AddressBook);
  // The search runs only when the address book is open; a failure of either step ends in the same
  // message and E_FAIL.
  if (SUCCEEDED(hr)) hr = FindGlobalAddressList(*o.AddressBook, o.GlobalAddressListEntryId);
  if (FAILED(hr)) return Fail(E_FAIL, "the global address list of the directory was not found");
  Trace("HrInternalGatewayLogon LOC18");
  std::shared_ptr<mapi::AdviseSink> sink;
  hr = mapi::HrAllocAdviseSink(NewMailNotify, nullptr, sink);
  if (FAILED(hr)) return Fail(hr, "the new-mail advise sink could not be made");
  Trace("HrInternalGatewayLogon LOC19");
  // Notices can arrive from here on, before the object set is installed. NewMailNotify copes with
  // that because it touches nothing but the event. The connection number is the only handle for
  // ending the advise, so it goes into the state at once.
  hr = o.Store->Advise(mtsOutId, mapi::fnevNewMail, sink, s.connection);
  if (FAILED(hr)) return Fail(hr, "the new-mail notification of MTS-OUT could not be registered");
  Trace("HrInternalGatewayLogon LOC20");
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> gal;
  hr = o.AddressBook->OpenEntry(o.GlobalAddressListEntryId, mapi::MAPI_DEFERRED_ERRORS, type, gal);
  Trace("HrInternalGatewayLogon LOC21");
  o.GlobalAddressList = std::dynamic_pointer_cast<mapi::ABContainer>(gal);
  if (FAILED(hr) || type != mapi::MAPI_ABCONT || !o.GlobalAddressList) {
    return Fail(E_FAIL, "the global address list could not be opened");
  }
  return S_OK;
}

// Called after success and failure alike. On success only the temporary profile is deleted, while
// the session opened with it stays logged on; MAPI must still be initialised for that, so the
// deletion comes first.
void CleanUp(HRESULT hr, LogonState& s) {
  Trace("HrInternalGatewayLogon cleanup");
  Trace(qvnx::base::HexLower(static_cast<uint32_t>(hr)));
  // Clean-up after a failed logon: the logon's own failure is the one returned.
  if (s.profileCreated) (void)DeleteGatewayProfile(s.profile);
  if (SUCCEEDED(hr)) return;
  // Undoing a failed logon: the failure is the answer, whatever the undo steps give.
  if (s.connection != 0 && s.objects.Store) (void)s.objects.Store->Unadvise(s.connection);
  // The session is moved out so that clearing the set releases the store, folders and address book
  // while the session is still logged on. Logoff follows, then the last session reference held
  // here goes, and MAPI is uninitialised after all of them.
  std::shared_ptr<mapi::Session> session = std::move(s.objects.Session);
  s.objects = GatewayMapiObjects{};
  if (s.loggedOn && session) (void)session->Logoff(0);
  session.reset();
  if (s.initialized) mapi::MAPIUninitialize();
}

}  // namespace

HRESULT HrExchangeGatewayLogon() {
  const std::string service = GetServiceName();
  HRESULT hr = CheckExchangeServices(service);
  if (SUCCEEDED(hr)) hr = CheckConnectorObject(service);
  // Nothing has been acquired yet, so this return needs no CleanUp.
  if (FAILED(hr)) return hr;
  LogonState s;
  mapi::EntryId mtsOutId;
  hr = PrepareProfile(service, s);
  if (SUCCEEDED(hr)) hr = OpenStore(s, mtsOutId);
  if (SUCCEEDED(hr)) hr = OpenAddressing(s, mtsOutId);
  CleanUp(hr, s);
  if (FAILED(hr)) return hr;
  ExchangeState& kept = Process().exchange;  // what a successful logon keeps until the logoff
  // The flag, the connection number and the object set change together under logon_lock.
  // SetGatewayMapiObjects takes mapi_lock inside it, and the logoff nests the two in the same
  // order; taking them the other way round elsewhere could deadlock.
  std::lock_guard<std::mutex> g(kept.logon_lock);
  kept.logged_on = true;
  kept.advise_connection = s.connection;
  SetGatewayMapiObjects(std::move(s.objects));
  return S_OK;
}

void ExchangeGatewayLogoff() {
  ExchangeState& kept = Process().exchange;
  std::lock_guard<std::mutex> g(kept.logon_lock);
  // Makes a second logoff, or one after a failed logon, do nothing; otherwise MAPIUninitialize
  // would run without a matching MAPIInitialize.
  if (!kept.logged_on) return;
  // The store and session references are fetched before the set is cleared, because the getters
  // give nullptr afterwards and neither Unadvise nor Logoff could be called.
  std::shared_ptr<mapi::MsgStore> store = GetGatewayStore();
  // The logoff goes on to the end whatever a step gives: nothing is left to report it to.
  if (store && kept.advise_connection != 0) (void)store->Unadvise(kept.advise_connection);
  std::shared_ptr<mapi::Session> session = GetGatewaySession();
  ClearGatewayMapiObjects();
  store.reset();
  if (session) (void)session->Logoff(0);
  session.reset();
  mapi::MAPIUninitialize();
  // Reset last, still under the lock, so a later logon starts from a clear state.
  kept.logged_on = false;
  kept.advise_connection = 0;
}

HRESULT FindDefaultStore(mapi::Session& session, mapi::EntryId& out) {
  std::shared_ptr<mapi::Table> table;
  HRESULT hr = session.GetMsgStoresTable(0, table);
  if (FAILED(hr)) return E_FAIL;
  uint32_t count = 0;
  if (FAILED(table->GetRowCount(0, count))) return E_FAIL;
  // The column order set here is what the row test below relies on: index 0 is the default flag,
  // index 1 the entry id.
  if (FAILED(table->SetColumns({mapi::PR_DEFAULT_STORE, mapi::PR_ENTRYID}, 0))) return E_FAIL;
  if (FAILED(table->SeekRow(mapi::BOOKMARK_BEGINNING, 0, nullptr))) return E_FAIL;
  mapi::RowSet rows;
  // With no rows the query is skipped and treated as not found. The caller in the logon turns both
  // failure codes into E_FAIL.
  hr = count == 0 ? mapi::GW_E_NOT_FOUND : table->QueryRows(static_cast<int32_t>(count), 0, rows);
  if (hr == mapi::GW_E_NOT_FOUND || (SUCCEEDED(hr) && rows.empty())) return mapi::GW_E_NOT_FOUND;
  if (FAILED(hr)) return E_FAIL;
  for (const mapi::PropList& row : rows) {
    // A store without one of the two properties comes back with another tag in that position and
    // is passed over. The first row marked as default wins.
    if (row.size() == 2 && row[0].tag == mapi::PR_DEFAULT_STORE && row[0].l == 1 && row[1].tag == mapi::PR_ENTRYID) {
      out = row[1].s;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT FindGlobalAddressList(mapi::AddrBook& addressBook, mapi::EntryId& out) {
  uint32_t type = 0;
  std::shared_ptr<mapi::MapiObject> object;
  // An empty entry id opens the root container of the address book, whose hierarchy table lists
  // the containers below it.
  HRESULT hr = addressBook.OpenEntry({}, mapi::MAPI_DEFERRED_ERRORS, type, object);
  auto root = std::dynamic_pointer_cast<mapi::ABContainer>(object);
  if (FAILED(hr) || type != mapi::MAPI_ABCONT || !root) return E_FAIL;
  std::shared_ptr<mapi::Table> table;
  if (FAILED(root->GetHierarchyTable(mapi::CONVENIENT_DEPTH | mapi::MAPI_DEFERRED_ERRORS, table))) return E_FAIL;
  std::vector<mapi::PropTag> columns{mapi::PR_ENTRYID};
  mapi::Restriction restriction{{mapi::PropValue::Binary(mapi::PR_AB_PROVIDER_ID, kExchangeDirectoryProvider),
                                 mapi::PropValue::Long(mapi::PR_EMS_AB_CONTAINERID, 0)}};
  mapi::RowSet rows;
  // Two matches fail just like none: the code does not choose between candidates.
  if (FAILED(mapi::HrQueryAllRows(*table, &columns, &restriction, 0, rows)) || rows.size() != 1) return E_FAIL;
  if (rows[0].empty() || rows[0][0].tag != mapi::PR_ENTRYID) return mapi::GW_E_NOT_FOUND;
  out = rows[0][0].s;
  return S_OK;
}

uint32_t NewMailNotify(void* /*context*/, const std::vector<mapi::Notification>& /*notifications*/) {
  // The notices themselves are not read; the event only says that something arrived. Without an
  // event the notice is dropped.
  if (qvnx::sync::Event* event = GetNewMailEvent()) event->Set();
  return 0;
}
