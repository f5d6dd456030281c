// InstallService: the service entry "QuorvaneEX" and the connector's directory object with its default
// or carried-over configuration and address space.

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "GwInstall/gateway_object.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/setup_common.h"
#include "platform/base/win32_error.h"
#include "platform/service/service_control.h"

namespace gwinstall {

namespace {

constexpr uint32_t kInvalidServiceAccount = 1057;  // ERROR_INVALID_SERVICE_ACCOUNT
const char kUnable[] = "Unable to install the service for the connector.  ";

std::string Text(const char* s) { return s ? s : ""; }

// The account must name a user of this machine; the password is never stored (the service database
// runs a service as its account by name).
bool AccountExists(const std::string& account) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  return getpwnam_r(account.c_str(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

uint32_t CreateServiceEntry(const std::string& program_directory, const std::string& account) {
  qvnx::service::ServiceConfig config;
  config.display_name = kServiceName;
  config.start_type = qvnx::service::SERVICE_AUTO_START;
  config.error_control = qvnx::service::SERVICE_ERROR_NORMAL;
  config.binary_path = qvnx::service::QuoteProgramPath(GatewayProgramPath(program_directory));
  config.dependencies = {"msexchangesa", "msexchangeis", "msexchangemta"};
  if (account != "LocalSystem") {
    if (!AccountExists(account)) return kInvalidServiceAccount;
    config.service_start_name = account;
  }
  return qvnx::service::CreateService(kServiceName, config);
}

// Creates the service entry, asking Retry/Abort/Ignore while it fails. False on Abort.
bool InstallServiceStep(const std::string& server, const std::string& program_directory, const std::string& account) {
  for (;;) {
    uint32_t rc = CreateServiceEntry(program_directory, account);
    if (rc == ERROR_SUCCESS) return true;
    if (rc == ERROR_SERVICE_EXISTS) {
      ShowBox(kSetupWarning,
              "The QuorvaneEX service already exists on server " + server +
                  ".  Setup will continue to install the connector, overwriting the currently installed service "
                  "with the version included with this setup.",
              Icon::kInformation);
      return true;
    }
    std::string text = rc == kInvalidServiceAccount
                           ? std::string(kUnable) + "The service account and/or password you entered is invalid."
                           : WithCode(std::string(kUnable) + "The service could not be created.  Error code %lx was received.",
                                      HRESULT_FROM_WIN32(rc));
    switch (AskAbortRetryIgnore(kSetupFailure, text, Icon::kError)) {
      case Answer::kAbort: return false;
      case Answer::kIgnore: return true;
      case Answer::kRetry: break;
    }
  }
}

// The configuration text and the address list of the connector object: those saved from an earlier
// installation, or the defaults for this server.
void ChooseSettings(const std::string& server, const std::string& program_directory, const std::string& address_type) {
  SavedGatewaySettings& saved = SavedSettings();
  if (saved.config_text.empty()) saved.config_text = BuildDefaultConnectorConfig(server, program_directory);
  if (saved.address_list.empty()) {
    saved.address_list.push_back(address_type + ":*;1");
  } else {
    for (std::string& entry : saved.address_list) entry = RewriteAddressSpaceEntry(entry, address_type);
  }
}

}  // namespace

}  // namespace gwinstall

using namespace gwinstall;

extern "C" int InstallService(const char* server_c, const char* organization, const char* admin_group,
                              const char* routing_group, const char* program_directory_c, const char* account_c,
                              const char* /*password: never stored*/, const char* address_type_c) {
  const std::string server = Text(server_c), program_directory = Text(program_directory_c);
  const std::string address_type = Text(address_type_c);
  const std::string display_name = "Quorvane/ex Text Messaging Connector (" + server + ")";
  const std::string name = ConnectorObjectName(server);
  const std::string abort_file = program_directory + "/OUT";
  const ExchangeNames names{"", Text(organization), Text(admin_group), Text(routing_group), server};

  // The service database is this machine's: the installer runs on the connector's server (or on the
  // cluster node that carries the virtual server), so opening it cannot fail here.
  if (!InstallServiceStep(server, program_directory, Text(account_c))) return 0;

  MapiScope mapi;
  bool go_on = RetryStep(
      [&] {
        if (FAILED(GatewayObjectExists(names, name))) return S_OK;
        return DeleteGatewayObject(names, name);
      },
      [](HRESULT hr) {
        return WithCode(std::string(kUnable) + "The existing gateway object could not be removed.  Error code %lx was received.", hr);
      },
      kSetupFailure, Icon::kError);
  if (!go_on) return 0;

  ChooseSettings(server, program_directory, address_type);
  const SavedGatewaySettings& saved = SavedSettings();
  go_on = RetryStep(
      [&] { return CreateGatewayObject(names, display_name, name, saved.config_text, saved.address_list, false); },
      [](HRESULT hr) {
        return WithCode(std::string(kUnable) + "The gateway object could not be installed.  Error code %lx was received.", hr);
      },
      kSetupWarning, Icon::kInformation);
  if (!go_on) {
    std::error_code ec;
    std::filesystem::remove(abort_file, ec);
    return 0;
  }
  return 1;
}
