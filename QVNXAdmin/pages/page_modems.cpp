#include "QVNXAdmin/pages/page_modems.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Modems", 10, "QuorvaneEX.chm::Modems Tab (Connector Properties).htm"};
}  // namespace

CPropPageModems::CPropPageModems(const PageContext& context, GatewayConfig& config)
    : ConnectorPage(kInfo, context),
      logic_(config.Config, config.ComputerName, forward_, [this] { MarkChanged(); }) {}

bool CPropPageModems::OnInitDialog() {
  logic_.Init();
  return true;
}

void CPropPageModems::SetDialogRunner(ModemDialogRunner* runner) { runner_ = runner ? runner : &qt_runner_; }

bool CPropPageModems::Runner::Run(ModemDialogLogic& dialog) { return page->runner_->Run(dialog); }

}  // namespace qvnxadmin
