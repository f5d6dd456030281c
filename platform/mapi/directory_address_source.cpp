#include "platform/mapi/directory_address_source.h"

namespace qvnx::mapi {

// GAP: the directory layer has not landed yet; until it does there is no directory-backed source.
std::shared_ptr<AddressSource> MakeDirectoryAddressSource() { return nullptr; }

}  // namespace qvnx::mapi
