#pragma once
// The Notification page (CPropPageNotification): edits the notification block. A placeholder until the page is built: it shows
// nothing and stores nothing, but applies (and so saves the node) as every page of the sheet does.

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"

namespace qvnxadmin {

class CPropPageNotification : public ConnectorPage {
 public:
  CPropPageNotification(const PageContext& context, GatewayConfig& config);

 protected:
  void Store() override {}

 private:
  GatewayConfig& config_;
};

}  // namespace qvnxadmin
