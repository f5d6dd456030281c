#include "QVNXAdmin/pages/page_address_space.h"

namespace qvnxadmin {

namespace {
constexpr PageInfo kInfo{"Address Space", 163, "QuorvaneEX.chm::Address Space Tab (Connector Properties).htm"};
}  // namespace

CPropPageAddressSpace::CPropPageAddressSpace(const PageContext& context, GatewayConfig& config)
    : ConnectorPage(kInfo, context),
      logic_(AddressSpaceMembers{config.Space.AddressType, config.Space.Addresses, config.Space.Costs, config.Space.Scope},
             forward_, [this] { MarkChanged(); }) {}

bool CPropPageAddressSpace::OnInitDialog() {
  logic_.Init();
  return true;
}

void CPropPageAddressSpace::SetDialogRunner(EditAddressingRunner* runner) { runner_ = runner ? runner : &qt_runner_; }

bool CPropPageAddressSpace::Runner::Run(EditAddressingLogic& dialog) { return page->runner_->Run(dialog); }

}  // namespace qvnxadmin
