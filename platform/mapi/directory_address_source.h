#pragma once
// The address book's entries read from the directory layer (platform/directory).

#include <memory>

#include "platform/mapi/address_source.h"

namespace qvnx::mapi {

// The source sessions use unless UseAddressSource installed another. nullptr when the directory
// cannot be reached at all (the address book then cannot be opened).
std::shared_ptr<AddressSource> MakeDirectoryAddressSource();

}  // namespace qvnx::mapi
