#pragma once
// The Reminders page (CPropPageReminders): the calendar reminders (reminders_page_logic.h).
// The page's logic is Qt-free; this class hosts it in the sheet (ConnectorPage: exchange, apply,
// restart warning, save) and binds its controls to widgets (page_widgets.cpp).

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/pages/reminders_page_logic.h"

namespace qvnxadmin {

class CPropPageReminders : public ConnectorPage {
 public:
  CPropPageReminders(const PageContext& context, GatewayConfig& config);

  bool OnInitDialog() override;
  QWidget* CreateWidget(QWidget* parent) override;
  RemindersPageLogic& logic() { return logic_; }

 protected:
  bool Exchange() override { return logic_.Validate(); }
  void Store() override { logic_.Apply(); }
  void ShowStored() override { logic_.ShowMembers(); }

 private:
  RemindersPageLogic logic_;
};

}  // namespace qvnxadmin
