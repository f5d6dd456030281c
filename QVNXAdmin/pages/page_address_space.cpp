/*
 * Builds the Address Space page, handing ConnectorPage the page's fixed title and help topic along
 * with the context.
 */
#include "QVNXAdmin/pages/page_address_space.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Address Space", 163, "QuorvaneEX.chm::Address Space Tab (Connector Properties).htm"};
}  // namespace

CPropPageAddressSpace::CPropPageAddressSpace(const PageContext& context, GatewayConfig& config) : ConnectorPage(kInfo, context), config_(config) {
  (void)config_;
}

}  // namespace qvnxadmin
