#include "QVNXAdmin/pages/page_logging.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Logging", 13, "QuorvaneEX.chm::Logging Tab (Connector Properties).htm"};
}  // namespace

CPropPageLogging::CPropPageLogging(const PageContext& context, GatewayConfig& config)
    : ConnectorPage(kInfo, context),
      logic_(config.Config, config.ComputerName, forward_, [this] { MarkChanged(); }) {}

bool CPropPageLogging::OnInitDialog() {
  logic_.Init();
  return true;
}

void CPropPageLogging::SetFolderBrowser(FolderBrowser* browser) { browser_ = browser ? browser : &qt_browser_; }

bool CPropPageLogging::Browser::BrowseForFolder(const std::string& title, std::string& path) {
  return page->browser_->BrowseForFolder(title, path);
}

}  // namespace qvnxadmin
