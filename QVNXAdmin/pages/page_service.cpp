/*
 * Runs the administrator's commands on a list of service providers and mirrors the outcome in the
 * controls. Each command goes to the logic, marks the page when a change is reported, and rebuilds
 * the list either way. The vector items_ runs parallel to the list box rows and turns a selected
 * row into its entry. Store applies the list and clears the marks; OnCancel offers to do so while
 * they are set.
 */
#include "QVNXAdmin/pages/page_service.h"

#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/runtime/console_runtime.h"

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

// The list is rebuilt on each activation because the server name may have changed on another page,
// and with it the entries.
bool CPropPageService::OnSetActive() {
  logic_.Activate();
  RefreshList();
  return true;
}


ServiceProviderEntry* CPropPageService::Selected() const {
  int index = controls().Get(providers::service_page::kList).selection;
  // No selection (-1) or a row beyond items_ gives null, which OnRemove and OnEdit hand on to the
  // logic.
  return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)] : nullptr;
}

void CPropPageService::OnAdd() {
  // An added provider is only unsaved; removals and edits go through Propagated because they also
  // reach the devices.
  if (logic_.Add()) Unsaved();
  RefreshList();
}

void CPropPageService::OnRemove() {
  if (logic_.Remove(Selected())) Propagated();
  RefreshList();
}

void CPropPageService::OnEdit() {
  if (logic_.Edit(Selected())) Propagated();
  RefreshList();
}

// The devices already carry the change; the list waits for the apply.
void CPropPageService::Propagated() {
  propagated_ = true;
  Unsaved();
}

void CPropPageService::Unsaved() {
  unsaved_ = true;
  MarkPending();
}

void CPropPageService::Store() {
  logic_.Apply();
  // Clearing both marks keeps a later Cancel from asking about changes already applied.
  unsaved_ = propagated_ = false;
}

// The list is written when the sheet applies. A Cancel, or a Close after an earlier apply, would drop
// a change made since (and after a propagation leave the devices changed and the file not), so the
// administrator decides whether the list is written now.
void CPropPageService::OnCancel() {
  if (!unsaved_ || !logic_.Editable()) return;
  const std::string save = "Save the service provider list to " + logic_.List().GetPath() + " now?";
  const std::string question =
      propagated_ ? "The devices already carry the changes made to their service providers, but the service "
                    "provider list has not been saved. " + save
                  : "The changes made to the service provider list have not been saved. " + save;
  // The marks are cleared after either answer, so the same changes are not asked about twice.
  if (QvnxMessageBox(kAdminCaption, question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) logic_.Apply();
  unsaved_ = propagated_ = false;
}

void CPropPageService::RefreshList() {
  namespace ids = providers::service_page;
  // Must be read before items_ is replaced, since the old row number only fits the old vector. The
  // pointer is then only compared, not followed, so a removed entry just leaves the selection at
  // -1. With A, B, C and C selected, removing A moves the selection from 2 to 1.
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
  // Comes last because the widget copies its rows, selection and button states from the control
  // set.
  if (widget_refresh_) widget_refresh_();
}

bool CPropPageService::RunProviderDialog(ServiceProviderEntry& entry) { return runner_ ? runner_(entry) : false; }

providers::PropagationProgress& CPropPageService::Progress() {
  static NoProgress none;
  // A shared object without state stands in, so the logic gets a usable reference even without a
  // window.
  return progress_ != nullptr ? *progress_ : none;
}

}  // namespace qvnxadmin
