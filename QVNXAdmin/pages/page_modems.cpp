/*
 * Sets up the page by giving ConnectorPage its title, its help topic and the sheet's context.
 */
#include "QVNXAdmin/pages/page_modems.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Modems", 10, "QuorvaneEX.chm::Modems Tab (Connector Properties).htm"};
}  // namespace

CPropPageModems::CPropPageModems(const PageContext& context, GatewayConfig& config) : ConnectorPage(kInfo, context), config_(config) {
  (void)config_;
}

}  // namespace qvnxadmin
