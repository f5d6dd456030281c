#include "QVNXGateway/config/connector_object.h"

// PENDING(directory layer): platform/directory has not landed yet. Until it does, the connector object
// cannot be read, so Exchange mode runs on the defaults (address type "PAGE"), as it does when the
// object is missing.
HRESULT ReadConnectorConfiguration(std::string_view, std::string&, std::string&) { return E_NOTIMPL; }
