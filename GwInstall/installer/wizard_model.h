#pragma once
// The four wizard pages of the installer without widgets: their captions and texts, the name lists they
// show (loaded from the enumerations as each page is entered, in the order of the pages) and the
// choices they fill.

#include <functional>
#include <string>
#include <vector>

#include "GwInstall/installer/install_flow.h"

namespace gwinstall {

enum WizardPage : int {
  kOrganizationPage = 13029,
  kAdminGroupPage = 13031,
  kRoutingGroupPage = 13032,
  kParametersPage = 13030,
};
inline constexpr int kWizardPages[] = {kOrganizationPage, kAdminGroupPage, kRoutingGroupPage, kParametersPage};

// Control ids of the pages.
inline constexpr int kListBox = 1000, kAddressNameEdit = 1007, kServerNameEdit = 1008, kBitmapStatic = 1200,
                     kFrame = 1300;

struct WizardSources {
  std::function<std::vector<std::string>()> organizations = ListOrganizations;
  std::function<std::vector<std::string>(const std::string&)> admin_groups = ListAdminGroups;
  std::function<std::vector<std::string>(const std::string&, const std::string&)> routing_groups = ListRoutingGroups;
};

const char* WizardCaption(int page);
const char* WizardText(int page);

class WizardModel {
 public:
  WizardModel(WizardSources sources, InstallChoices choices);

  // Loads the list of a list page from the choices made on the pages before it.
  void Enter(int page);
  const std::vector<std::string>& Names(int page) const;
  // Takes the name chosen on a list page (false when it is not in the page's list).
  bool Select(int page, const std::string& name);
  // The parameters page's two edit boxes.
  void SetParameters(const std::string& address_name, const std::string& server_name);
  // Whether the page may be left forward: a name chosen, or an address name given.
  bool Complete(int page) const;

  const InstallChoices& choices() const { return choices_; }

 private:
  std::vector<std::string>& ListOf(int page);
  std::string& ChoiceOf(int page);

  WizardSources sources_;
  InstallChoices choices_;
  std::vector<std::string> organizations_, admin_groups_, routing_groups_, none_;
};

}  // namespace gwinstall
