#include "QVNXAdmin/pages/page_service.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Service Providers", 12, "QuorvaneEX.chm::Service Providers Tab (Connector Properties).htm"};
}  // namespace

CPropPageService::CPropPageService(const PageContext& context, GatewayConfig& config) : ConnectorPage(kInfo, context), config_(config) {
  (void)config_;
}

}  // namespace qvnxadmin
