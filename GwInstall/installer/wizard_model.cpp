/*
 * Keeps the wizard's state apart from its widgets: the name lists, the choices and the rule for
 * when a page is complete. Enter loads a page's list through the source functions, Select accepts
 * a name from that list, and Complete looks at the stored choice. List pages have to be entered in
 * order, because the administrative groups are asked for with the chosen organization and the
 * routing groups with both earlier choices.
 */
#include "GwInstall/installer/wizard_model.h"

#include <algorithm>

namespace gwinstall {

const char* WizardCaption(int page) {
  switch (page) {
    case kOrganizationPage: return "Select Organization";
    case kAdminGroupPage: return "Select Administrative Group";
    case kRoutingGroupPage: return "Select Routing Group";
    case kParametersPage: return "Enter Service Parameters";
    default: return "";
  }
}

const char* WizardText(int page) {
  switch (page) {
    case kOrganizationPage:
      return "Setup has detected the following Exchange Organizations.  Please select the one on which to install "
             "the connector.";
    case kAdminGroupPage:
      return "Setup has detected the following Administrative Groups within the organizations.  Please select the "
             "one on which to install the connector.";
    case kRoutingGroupPage:
      return "Setup has detected the following Routing Groups within the organizations.  Please select the one on "
             "which to install the connector.";
    case kParametersPage:
      return "If installing on a single server or multiple servers for redundancy, leave this set to the default of "
             "PAGE.  If installing on multiple servers and want messages for a device to be sent to a specific "
             "connector, use a unique name for each installation.";
    default: return "";
  }
}

WizardModel::WizardModel(WizardSources sources, InstallChoices choices)
    : sources_(std::move(sources)), choices_(std::move(choices)) {
  // The parameters page offers the type of a first install when the caller knows of no installed one.
  if (choices_.address_type.empty()) choices_.address_type = "PAGE";
}

std::vector<std::string>& WizardModel::ListOf(int page) {
  switch (page) {
    case kOrganizationPage: return organizations_;
    case kAdminGroupPage: return admin_groups_;
    case kRoutingGroupPage: return routing_groups_;
    // A page without a list gets this member, which stays empty, so a reference can be returned
    // for any id.
    default: return none_;
  }
}

std::string& WizardModel::ChoiceOf(int page) {
  switch (page) {
    case kOrganizationPage: return choices_.organization;
    case kAdminGroupPage: return choices_.admin_group;
    // Any other id ends up at the routing group, so callers must turn such pages away first: Enter
    // returns from its default case, and Select tests the page and its list.
    default: return choices_.routing_group;
  }
}

void WizardModel::Enter(int page) {
  switch (page) {
    case kOrganizationPage: organizations_ = sources_.organizations(); break;
    case kAdminGroupPage: admin_groups_ = sources_.admin_groups(choices_.organization); break;
    case kRoutingGroupPage:
      routing_groups_ = sources_.routing_groups(choices_.organization, choices_.admin_group);
      break;
    default: return;
  }
  // A name chosen on an earlier visit stays only when the new list still has it.
  const std::vector<std::string>& names = ListOf(page);
  std::string& chosen = ChoiceOf(page);
  // `chosen` refers into choices_, so clearing it makes Complete false until a name is selected.
  // If the organization was changed, a group stays chosen when the new organization has one of the
  // same name. Choices of later pages stay until those pages are entered.
  if (std::find(names.begin(), names.end(), chosen) == names.end()) chosen.clear();
}

const std::vector<std::string>& WizardModel::Names(int page) const {
  // ListOf is not const, but nothing is changed through it here and the list goes out as const.
  // The reference shows the new names after the next Enter for that page.
  return const_cast<WizardModel*>(this)->ListOf(page);
}

bool WizardModel::Select(int page, const std::string& name) {
  const std::vector<std::string>& names = ListOf(page);
  // A refused name leaves the earlier choice in place.
  if (page == kParametersPage || std::find(names.begin(), names.end(), name) == names.end()) return false;
  ChoiceOf(page) = name;
  return true;
}

void WizardModel::SetParameters(const std::string& address_name, const std::string& server_name) {
  choices_.address_type = address_name;
  choices_.server = server_name;
}

bool WizardModel::Complete(int page) const {
  switch (page) {
    case kOrganizationPage: return !choices_.organization.empty();
    case kAdminGroupPage: return !choices_.admin_group.empty();
    case kRoutingGroupPage: return !choices_.routing_group.empty();
    // The server name is not tested, so it may stay empty; the address name may not.
    default: return !choices_.address_type.empty();
  }
}

}  // namespace gwinstall
