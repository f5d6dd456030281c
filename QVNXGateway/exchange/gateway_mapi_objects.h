#pragma once
// The gateway's MAPI objects: session, gateway store, root folder, MTS-IN, MTS-OUT, address book and
// global address list (with its entry identifier). One process-wide set, installed by the gateway logon
// and read through the getters from any thread (intake, reports, receipt mails, reminders).
//
// The getters hand out shared references: a caller may keep what it got for the length of its work even
// if the set is replaced or cleared meanwhile. Each getter gives nullptr (or an empty identifier) while
// no set is installed. Installing and clearing take a lock; the objects themselves are thread-safe. The set
// lives in the process-wide state (section `exchange` of process/process_state.h).

#include <memory>

#include "platform/mapi/address_book.h"
#include "platform/mapi/session.h"
#include "platform/mapi/store.h"

struct GatewayMapiObjects {
  std::shared_ptr<qvnx::mapi::Session> Session;
  std::shared_ptr<qvnx::mapi::MsgStore> Store;
  std::shared_ptr<qvnx::mapi::Folder> RootFolder;
  std::shared_ptr<qvnx::mapi::Folder> MtsIn;
  std::shared_ptr<qvnx::mapi::Folder> MtsOut;
  std::shared_ptr<qvnx::mapi::AddrBook> AddressBook;
  qvnx::mapi::EntryId GlobalAddressListEntryId;
  std::shared_ptr<qvnx::mapi::ABContainer> GlobalAddressList;
};

// Installs `objects` (replacing any set installed before).
void SetGatewayMapiObjects(GatewayMapiObjects objects);
// Drops the installed set (the objects go with the last reference).
void ClearGatewayMapiObjects();

std::shared_ptr<qvnx::mapi::Session> GetGatewaySession();
std::shared_ptr<qvnx::mapi::MsgStore> GetGatewayStore();
std::shared_ptr<qvnx::mapi::Folder> GetGatewayRootFolder();
std::shared_ptr<qvnx::mapi::Folder> GetMtsInFolder();
std::shared_ptr<qvnx::mapi::Folder> GetMtsOutFolder();
std::shared_ptr<qvnx::mapi::AddrBook> GetGatewayAddressBook();
qvnx::mapi::EntryId GetGlobalAddressListEntryId();
std::shared_ptr<qvnx::mapi::ABContainer> GetGlobalAddressList();
