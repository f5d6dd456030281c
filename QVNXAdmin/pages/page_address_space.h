#pragma once
// The Address Space page (CPropPageAddressSpace): the address type, addresses, costs and scope
// (address_space_page_logic.h).
// The page's logic is Qt-free; this class hosts it in the sheet (ConnectorPage: exchange, apply,
// restart warning, save) and binds its controls to widgets (page_widgets.cpp).

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/pages/address_space_page_logic.h"
#include "QVNXAdmin/pages/qt_page_dialogs.h"

namespace qvnxadmin {

class CPropPageAddressSpace : public ConnectorPage {
 public:
  CPropPageAddressSpace(const PageContext& context, GatewayConfig& config);

  bool OnInitDialog() override;
  QWidget* CreateWidget(QWidget* parent) override;
  AddressSpacePageLogic& logic() { return logic_; }
  // The runner of the "Edit Addressing" dialog; null: the Qt dialog (tests set a scripted one).
  void SetDialogRunner(EditAddressingRunner* runner);

 protected:
  bool Exchange() override { return logic_.Validate(); }
  void Store() override { logic_.Apply(); }
  void ShowStored() override { logic_.ShowMembers(); }

 private:
  struct Runner : EditAddressingRunner {
    CPropPageAddressSpace* page;
    explicit Runner(CPropPageAddressSpace* p) : page(p) {}
    bool Run(EditAddressingLogic& dialog) override;
  };
  QtEditAddressingRunner qt_runner_;
  EditAddressingRunner* runner_ = &qt_runner_;
  Runner forward_{this};
  AddressSpacePageLogic logic_;
};

}  // namespace qvnxadmin
