/*
 * Constructs the page from a constant title and help topic, which ConnectorPage receives along
 * with the sheet's context.
 */
#include "QVNXAdmin/pages/page_reminders.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Reminders", 168, "QuorvaneEX.chm::Reminders_Tab_(Connector_Properties).htm"};
}  // namespace

CPropPageReminders::CPropPageReminders(const PageContext& context, GatewayConfig& config) : ConnectorPage(kInfo, context), config_(config) {
  (void)config_;
}

}  // namespace qvnxadmin
