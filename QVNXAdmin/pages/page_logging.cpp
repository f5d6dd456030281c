/*
 * Passes the page's title and help topic, with the sheet's context, to the ConnectorPage base.
 */
#include "QVNXAdmin/pages/page_logging.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Logging", 13, "QuorvaneEX.chm::Logging Tab (Connector Properties).htm"};
}  // namespace

CPropPageLogging::CPropPageLogging(const PageContext& context, GatewayConfig& config) : ConnectorPage(kInfo, context), config_(config) {
  (void)config_;
}

}  // namespace qvnxadmin
