/*
 * Supplies the table of functions that build the property sheet's pages; the caller runs each with
 * the sheet's context and the node's settings.
 */
#include "QVNXAdmin/pages/page_list.h"

#include <new>

#include "QVNXAdmin/pages/page_address_space.h"
#include "QVNXAdmin/pages/page_general.h"
#include "QVNXAdmin/pages/page_logging.h"
#include "QVNXAdmin/pages/page_modems.h"
#include "QVNXAdmin/pages/page_notification.h"
#include "QVNXAdmin/pages/page_reminders.h"
#include "QVNXAdmin/pages/page_service.h"

namespace qvnxadmin {

namespace {

template <class Page>
std::unique_ptr<ConnectorPage> Make(const PageContext& context, GatewayConfig& config) {
  // A failed allocation gives a null pointer instead of an exception, so callers must check the
  // result.
  return std::unique_ptr<ConnectorPage>(new (std::nothrow) Page(context, config));
}

// The order here is the sheet order.
constexpr PageFactory kPages[] = {
    &Make<CPropPageGeneral>,
    &Make<CPropPageService>,
    &Make<CPropPageModems>,
    &Make<CPropPageLogging>,
    &Make<CPropPageNotification>,
    &Make<CPropPageReminders>,
    &Make<CPropPageAddressSpace>,
};

}  // namespace

// The span views a static array, so it stays valid.
std::span<const PageFactory> ConnectorPageFactories() { return kPages; }

}  // namespace qvnxadmin
