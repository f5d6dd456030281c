/*
 * Guards one process-wide set of MAPI objects with a single mutex. Getters copy one member out
 * under the lock, while installing and clearing both swap the whole set through
 * SetGatewayMapiObjects.
 */
#include "QVNXGateway/exchange/gateway_mapi_objects.h"

#include <mutex>
#include <utility>

#include "QVNXGateway/process/process_state.h"

namespace {

std::mutex& Mutex() { return Process().exchange.mapi_lock; }

// Call only with Mutex() held, as the reference points straight into the shared set.
GatewayMapiObjects& Objects() { return Process().exchange.mapi_objects.Get(); }

// Returns by value, so the shared_ptr's reference count is raised before the lock is released.
template <typename T>
T Get(T GatewayMapiObjects::*field) {
  std::lock_guard<std::mutex> lock(Mutex());
  return Objects().*field;
}

}  // namespace

void SetGatewayMapiObjects(GatewayMapiObjects objects) {
  // Declared outside the locked block on purpose: releasing a last reference may run lengthy
  // destructors, which would hold up the getters.
  GatewayMapiObjects old;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    old = std::exchange(Objects(), std::move(objects));
  }
  // `old` is released here, outside the lock.
}

void ClearGatewayMapiObjects() { SetGatewayMapiObjects({}); }

// Each getter locks separately, so two calls in a row may see different sets if a logon or logoff
// falls between them.
std::shared_ptr<qvnx::mapi::Session> GetGatewaySession() { return Get(&GatewayMapiObjects::Session); }
std::shared_ptr<qvnx::mapi::MsgStore> GetGatewayStore() { return Get(&GatewayMapiObjects::Store); }
std::shared_ptr<qvnx::mapi::Folder> GetGatewayRootFolder() { return Get(&GatewayMapiObjects::RootFolder); }
std::shared_ptr<qvnx::mapi::Folder> GetMtsInFolder() { return Get(&GatewayMapiObjects::MtsIn); }
std::shared_ptr<qvnx::mapi::Folder> GetMtsOutFolder() { return Get(&GatewayMapiObjects::MtsOut); }
std::shared_ptr<qvnx::mapi::AddrBook> GetGatewayAddressBook() { return Get(&GatewayMapiObjects::AddressBook); }
qvnx::mapi::EntryId GetGlobalAddressListEntryId() { return Get(&GatewayMapiObjects::GlobalAddressListEntryId); }
std::shared_ptr<qvnx::mapi::ABContainer> GetGlobalAddressList() { return Get(&GatewayMapiObjects::GlobalAddressList); }
