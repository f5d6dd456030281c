#pragma once
// The Modems page (CPropPageModems): the configured modems and the dialing settings (modems_page_logic.h).
// The page's logic is Qt-free; this class hosts it in the sheet (ConnectorPage: exchange, apply,
// restart warning, save) and binds its controls to widgets (page_widgets.cpp).

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/pages/modems_page_logic.h"
#include "QVNXAdmin/pages/qt_page_dialogs.h"

namespace qvnxadmin {

class CPropPageModems : public ConnectorPage {
 public:
  CPropPageModems(const PageContext& context, GatewayConfig& config);

  bool OnInitDialog() override;
  QWidget* CreateWidget(QWidget* parent) override;
  ModemsPageLogic& logic() { return logic_; }
  // The runner of the "Modem Configuration" dialog; null: the Qt dialog (tests set a scripted one).
  void SetDialogRunner(ModemDialogRunner* runner);

 protected:
  bool Exchange() override { return logic_.Validate(); }
  void Store() override { logic_.Apply(); }
  void ShowStored() override { logic_.Init(); }

 private:
  struct Runner : ModemDialogRunner {
    CPropPageModems* page;
    explicit Runner(CPropPageModems* p) : page(p) {}
    bool Run(ModemDialogLogic& dialog) override;
  };
  QtModemDialogRunner qt_runner_;
  ModemDialogRunner* runner_ = &qt_runner_;
  Runner forward_{this};
  ModemsPageLogic logic_;
};

}  // namespace qvnxadmin
