#pragma once
// The Logging page (CPropPageLogging): how the connector service writes its logs (logging_page_logic.h).
// The page's logic is Qt-free; this class hosts it in the sheet (ConnectorPage: exchange, apply,
// restart warning, save) and binds its controls to widgets (page_widgets.cpp).

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/pages/logging_page_logic.h"
#include "QVNXAdmin/pages/qt_page_dialogs.h"

namespace qvnxadmin {

class CPropPageLogging : public ConnectorPage {
 public:
  CPropPageLogging(const PageContext& context, GatewayConfig& config);

  bool OnInitDialog() override;
  QWidget* CreateWidget(QWidget* parent) override;
  LoggingPageLogic& logic() { return logic_; }
  // The folder browser of the Browse buttons; null: the Qt directory dialog (tests set a scripted one).
  void SetFolderBrowser(FolderBrowser* browser);

 protected:
  bool Exchange() override { return logic_.Validate(); }
  void Store() override { logic_.Apply(); }
  void ShowStored() override { logic_.Init(); }

 private:
  struct Browser : FolderBrowser {
    CPropPageLogging* page;
    explicit Browser(CPropPageLogging* p) : page(p) {}
    bool BrowseForFolder(const std::string& title, std::string& path) override;
  };
  QtFolderBrowser qt_browser_;
  FolderBrowser* browser_ = &qt_browser_;
  Browser forward_{this};
  LoggingPageLogic logic_;
};

}  // namespace qvnxadmin
