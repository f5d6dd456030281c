#include "QVNXGateway/service/server_registration.h"

#include <filesystem>
#include <system_error>

#include "QVNXGateway/com/class_registration.h"
#include "QVNXGateway/service/type_library_registration.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/service/service_control.h"
#include "platform/service/service_host.h"

namespace fs = std::filesystem;

namespace {

struct ClassEntry {
  const CLSID* clsid;
  const char* version_independent_progid;
  const char* progid;
};

// In the order of registration and removal.
constexpr ClassEntry kClasses[] = {
    {&CLSID_CQVNXStatus, "Component.CQVNXStatus", "Component.CQVNXStatus.1"},
    {&CLSID_CQVNXClient, "Component.CQVNXClient", "Component.CQVNXClient.1"},
    {&CLSID_CQVNXMessaging, "Component.CQVNXMessaging", "Component.CQVNXMessaging.1"},
    {&CLSID_CQVNXAdmin, "Component.CQVNXAdmin", "Component.CQVNXAdmin.1"},
};
constexpr const char* kClassDescription = "QuorvaneEX Gateway Class";

// Installation files shipped beside the program (the build puts them there): the WCTP request templates.
constexpr const char* kProgramFiles[] = {"WCTPSend.xml", "WCTPQuery.xml"};

}  // namespace

HRESULT RegisterServer(const std::string& service_name) {
  std::string program = qvnx::service::ProgramFilePath();
  HRESULT hr = RegisterTypeLibrary(program);
  if (FAILED(hr)) return hr;
  for (const ClassEntry& c : kClasses) {
    hr = RegisterLocalServerClass(program, service_name, *c.clsid, kClassDescription, c.version_independent_progid,
                                  c.progid);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT UnregisterServer() {
  HRESULT hr = UnregisterTypeLibrary();
  if (FAILED(hr)) return hr;
  for (const ClassEntry& c : kClasses) {
    hr = UnregisterLocalServerClass(*c.clsid, c.version_independent_progid, c.progid);
    if (FAILED(hr) && c.clsid == &CLSID_CQVNXStatus) return hr;
  }
  return S_OK;
}

std::string PlacedProgramPath() {
  fs::path running = qvnx::service::ProgramFilePath();
  return (qvnx::base::ProgramDirectory() / running.filename()).string();
}

bool PlaceProgram(std::string& placed_path) {
  const std::string running = qvnx::service::ProgramFilePath();
  if (running.empty()) return false;
  std::error_code ec;
  fs::path placed;
  const bool done = qvnx::service::PlaceProgram(running, qvnx::base::ProgramDirectory(), placed, ec);
  placed_path = placed.string();
  return done;
}

void PlaceProgramFiles() {
  std::error_code ec;
  fs::path shipped = fs::path(qvnx::service::ProgramFilePath()).parent_path();
  if (shipped.empty()) return;
  for (const char* name : kProgramFiles) {
    fs::path from = shipped / name;
    fs::path to = qvnx::base::ProgramDirectory() / name;
    // A file already there may have been edited for the provider: it stays. The copy is made as every
    // file under the root is (a plain copy would take the shipped file's mode).
    std::string text;
    if (!fs::exists(to, ec) && qvnx::base::ReadWholeFile(from, text)) (void)qvnx::base::WriteFileAtomic(to, text);
  }
}

int InstallServiceEntry(const std::string& name, const std::vector<std::string>& dependencies,
                        const std::string& description) {
  std::string program;
  if (!PlaceProgram(program)) return 1;
  PlaceProgramFiles();
  qvnx::service::ServiceConfig config;
  config.display_name = name;
  config.start_type = qvnx::service::SERVICE_AUTO_START;
  config.error_control = qvnx::service::SERVICE_ERROR_NORMAL;
  config.binary_path = qvnx::service::QuoteProgramPath(program);
  config.service_start_name = "LocalSystem";
  config.dependencies = dependencies;
  if (qvnx::service::CreateService(name, config) != ERROR_SUCCESS) return 1;
  // The service entry is made; a description that cannot be written leaves it without one.
  (void)qvnx::service::ChangeServiceDescription(name, description);
  // Events are written without the source key (it only names the message file for readers of the log).
  (void)qvnx::eventlog::RegisterEventSource(name, program, 7);
  return 0;
}

int RemoveServiceEntry(const std::string& name) {
  if (qvnx::service::DeleteService(name) != ERROR_SUCCESS) return 1;
  // The entry is gone; a source key that stays behind names a message file and nothing runs from it.
  (void)qvnx::eventlog::RemoveEventSource(name);
  return 0;
}
