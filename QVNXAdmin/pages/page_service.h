#pragma once
// The Service Providers page (CPropPageService): the service provider list of Services.dat on the share
// of the connector's server (the General page's ServerName, read again when that changes), edited with
// the provider dialog; every edit and removal of a provider is carried into its device contacts at once
// (QVNXAdmin/providers); the file is written when the sheet applies. An added, edited or removed
// provider enables Apply, without the restart warning of the other pages; a Cancel (or Close) while an
// added, edited or removed provider has not been written asks whether the list is to be written now.
//
// Without widgets the page works on its control set (list box 1020, Add 1021, Remove 1022) through
// OnAdd, OnRemove and OnEdit; the console shows it with its own widget (CreateWidget), which runs the
// provider dialog and the progress window.

#include <functional>
#include <memory>

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"
#include "QVNXAdmin/providers/service_providers_logic.h"

namespace qvnxadmin {

class CPropPageService : public ConnectorPage, private providers::ServiceProvidersSite {
 public:
  CPropPageService(const PageContext& context, GatewayConfig& config);
  ~CPropPageService() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  // While a change of the list was not applied: asks whether to write the list now.
  void OnCancel() override;
  QWidget* CreateWidget(QWidget* parent) override;

  // The page's commands on the selected item of list box 1020.
  void OnAdd();
  void OnRemove();
  void OnEdit();  // a double-click on the item

  // Who runs the provider dialog and shows the progress window (the page's widget sets both; without
  // a runner the dialog counts as cancelled, without a window the progress is not shown).
  using DialogRunner = std::function<bool(ServiceProviderEntry&)>;
  void SetDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }
  void SetProgressWindow(std::unique_ptr<providers::PropagationProgress> progress) { progress_ = std::move(progress); }

  providers::ServiceProvidersLogic& logic() { return logic_; }

 protected:
  void Store() override;

 private:
  bool RunProviderDialog(ServiceProviderEntry& entry) override;
  providers::PropagationProgress& Progress() override;
  void CancelToClose() override { ConnectorPage::CancelToClose(); }
  ServiceProviderEntry* Selected() const;
  void RefreshList();
  void Propagated();
  void Unsaved();

  providers::ServiceProvidersLogic logic_;
  std::vector<ServiceProviderEntry*> items_;  // the entries of the list box's items, in its order
  DialogRunner runner_;
  std::unique_ptr<providers::PropagationProgress> progress_;
  std::function<void()> widget_refresh_;
  bool unsaved_ = false;     // a change of the list since its last write
  bool propagated_ = false;  // ... that was carried into the devices
};

}  // namespace qvnxadmin
