/*
 * Gives ConnectorPage the page's identity and keeps the node's settings by reference, so they must
 * outlive the page.
 */
#include "QVNXAdmin/pages/page_notification.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Notification", 167, "QuorvaneEX.chm::Notification_Tab_(Connector_Properties).htm"};
}  // namespace

CPropPageNotification::CPropPageNotification(const PageContext& context, GatewayConfig& config) : ConnectorPage(kInfo, context), config_(config) {
  (void)config_;
}

}  // namespace qvnxadmin
