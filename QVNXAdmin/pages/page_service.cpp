#include "QVNXAdmin/pages/page_service.h"

namespace qvnxadmin {

namespace {

constexpr PageInfo kInfo{providers::service_page::kTitle, providers::service_page::kTemplate,
                         providers::service_page::kHelpTopic};

// The progress of a page without a window.
class NoProgress : public providers::PropagationProgress {
 public:
  void Open() override {}
  void ShowDevice(const std::string&) override {}
  void Close() override {}
};

}  // namespace

CPropPageService::CPropPageService(const PageContext& context, GatewayConfig& config)
    : ConnectorPage(kInfo, context), logic_(config.Config.ServerName, config.Space.AddressType, *this) {
  using qvnx::console::ControlKind;
  namespace ids = providers::service_page;
  controls().Add(0, ControlKind::kLabel, "Service Providers:");
  controls().Add(ids::kList, ControlKind::kListBox);
  controls().Add(ids::kAdd, ControlKind::kButton, "Add...");
  controls().Add(ids::kRemove, ControlKind::kButton, "Remove");
}

CPropPageService::~CPropPageService() = default;

bool CPropPageService::OnInitDialog() {
  logic_.Initialize();
  RefreshList();
  return true;
}

bool CPropPageService::OnSetActive() {
  logic_.Activate();
  RefreshList();
  return true;
}

void CPropPageService::Store() { logic_.Apply(); }

ServiceProviderEntry* CPropPageService::Selected() const {
  int index = controls().Get(providers::service_page::kList).selection;
  return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)] : nullptr;
}

void CPropPageService::OnAdd() {
  logic_.Add();
  RefreshList();
}

void CPropPageService::OnRemove() {
  logic_.Remove(Selected());
  RefreshList();
}

void CPropPageService::OnEdit() {
  logic_.Edit(Selected());
  RefreshList();
}

void CPropPageService::RefreshList() {
  namespace ids = providers::service_page;
  ServiceProviderEntry* selected = Selected();
  items_ = logic_.Items();
  std::vector<std::string> names;
  int selection = -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    names.push_back(items_[i]->Name);
    if (items_[i] == selected) selection = static_cast<int>(i);
  }
  controls().SetItems(ids::kList, names, selection);
  controls().Enable(ids::kAdd, logic_.Editable());
  controls().Enable(ids::kRemove, logic_.Editable());
  if (widget_refresh_) widget_refresh_();
}

bool CPropPageService::RunProviderDialog(ServiceProviderEntry& entry) { return runner_ ? runner_(entry) : false; }

providers::PropagationProgress& CPropPageService::Progress() {
  static NoProgress none;
  return progress_ != nullptr ? *progress_ : none;
}

}  // namespace qvnxadmin
