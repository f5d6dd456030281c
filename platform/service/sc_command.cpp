/*
 * Turns one command line into calls of the service control functions and prints the answer in the
 * layout of sc.exe. RunScCommand picks the verb: create and qc go to their own helpers, delete is
 * answered in place, and query, start and the controls fill a shared status and process id that
 * PrintStatus shows at the end. Results go to `out` and failures to `err`, and the returned number
 * is the exit code of the program. Apart from the constant table of control verbs, nothing is kept
 * between calls.
 */
#include "platform/service/sc_command.h"

#include <map>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/service/service_control.h"

namespace qvnx::service {

namespace {

using base::EqualsNoCase;
using base::Format;

const char* ErrorText(uint32_t code) {
  switch (code) {
    case ERROR_INVALID_NAME: return "The name is not a valid service name.";
    case ERROR_SERVICE_DOES_NOT_EXIST: return "The specified service does not exist as an installed service.";
    case ERROR_SERVICE_EXISTS: return "The specified service already exists.";
    case ERROR_SERVICE_ALREADY_RUNNING: return "An instance of the service is already running.";
    case ERROR_SERVICE_DISABLED: return "The service cannot be started because it is disabled.";
    case ERROR_SERVICE_NOT_ACTIVE: return "The service has not been started.";
    case ERROR_SERVICE_CANNOT_ACCEPT_CTRL: return "The service cannot accept control messages at this time.";
    case ERROR_SERVICE_REQUEST_TIMEOUT: return "The service did not respond to the start or control request in a timely fashion.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    default: return "The operation failed.";
  }
}

// Returns 1 so that callers can report and leave in a single return statement. The number is
// printed beside the text, so a code that ErrorText has no wording for can still be told apart.
int Fail(std::ostream& err, const char* op, uint32_t code) {
  err << "[SC] " << op << " FAILED " << code << ":\n\n" << ErrorText(code) << "\n";
  return 1;
}

int Usage(std::ostream& err) {
  err << "usage: qvnx-sc create NAME binPath= PATH [DisplayName= TEXT] [start= auto|demand|disabled]\n"
         "                      [depend= A/B] [obj= ACCOUNT]\n"
         "       qvnx-sc delete|start|stop|pause|continue|query|qc NAME [arguments]\n";
  return 1;
}

// Exit codes are shown in decimal and in hexadecimal, so a service whose process died shows 1067
// (0x42b).
void PrintStatus(std::ostream& out, const std::string& name, const ServiceStatus& s, int32_t pid) {
  out << "SERVICE_NAME: " << name << "\n"
      << "TYPE : " << Format("%x", s.service_type) << " WIN32_OWN_PROCESS\n"
      << "STATE : " << s.current_state << " " << StateName(s.current_state) << "\n"
      << "WIN32_EXIT_CODE : " << s.win32_exit_code << " (0x" << Format("%x", s.win32_exit_code) << ")\n"
      << "SERVICE_EXIT_CODE : " << s.service_specific_exit_code << " (0x"
      << Format("%x", s.service_specific_exit_code) << ")\n"
      << "CHECKPOINT : 0x" << Format("%x", s.check_point) << "\n"
      << "WAIT_HINT : 0x" << Format("%x", s.wait_hint) << "\n"
      << "PID : " << pid << "\n";
}

// Options given as "key= value" (two arguments) or "key=value" (one), keys without regard to case.
bool ParseOptions(const std::vector<std::string>& args, size_t from, std::map<std::string, std::string>& opts) {
  // With `binPath= /opt/a start=auto` the first piece has nothing after '=', so the next argument
  // becomes its value and is not read as a key; the last piece carries its value itself. Only the
  // first '=' splits, so `binPath=/a=b` keeps "/a=b".
  for (size_t i = from; i < args.size(); ++i) {
    size_t eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string key = base::ToLower(args[i].substr(0, eq));
    std::string value = args[i].substr(eq + 1);
    if (value.empty()) {
      if (i + 1 >= args.size()) return false;
      value = args[++i];
    }
    // A key given twice keeps its last value.
    opts[key] = value;
  }
  return true;
}

int Create(const std::string& name, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::map<std::string, std::string> opts;
  if (!ParseOptions(args, 2, opts) || opts.count("binpath") == 0) return Usage(err);
  ServiceConfig config;
  // An empty path becomes a pair of quotes with nothing between them, which SplitImagePath
  // rejects, so CreateService answers ERROR_INVALID_PARAMETER. A bare path is quoted as a whole:
  // to store arguments as well, the caller has to quote the program inside the value, as in
  // `"/opt/a" -v`.
  std::string path = opts["binpath"];
  // A bare program path is stored quoted, so that blanks in it cannot split it.
  config.binary_path = (!path.empty() && path[0] == '"') ? path : QuoteProgramPath(path);
  // Options left out keep the defaults of ServiceConfig: automatic start, the LocalSystem account
  // and no dependencies.
  if (opts.count("displayname")) config.display_name = opts["displayname"];
  if (opts.count("obj")) config.service_start_name = opts["obj"];
  if (opts.count("start")) {
    const std::string& s = opts["start"];
    if (EqualsNoCase(s, "auto")) config.start_type = SERVICE_AUTO_START;
    else if (EqualsNoCase(s, "demand")) config.start_type = SERVICE_DEMAND_START;
    else if (EqualsNoCase(s, "disabled")) config.start_type = SERVICE_DISABLED;
    else return Usage(err);
  }
  if (opts.count("depend")) {
    // "A/B" gives A and B; empty pieces, as in "A//B", are dropped.
    for (const std::string& d : base::Split(opts["depend"], '/')) {
      if (!d.empty()) config.dependencies.push_back(d);
    }
  }
  uint32_t rc = CreateService(name, config);
  if (rc != ERROR_SUCCESS) return Fail(err, "CreateService", rc);
  out << "[SC] CreateService SUCCESS\n";
  return 0;
}

int QueryConfig(const std::string& name, std::ostream& out, std::ostream& err) {
  ServiceConfig c;
  uint32_t rc = QueryServiceConfig(name, c);
  if (rc != ERROR_SUCCESS) return Fail(err, "QueryServiceConfig", rc);
  std::string deps;
  // Joined as "A/B", the form that depend= takes.
  for (const std::string& d : c.dependencies) deps += (deps.empty() ? "" : "/") + d;
  out << "SERVICE_NAME: " << name << "\n"
      << "START_TYPE : " << c.start_type << "\n"
      << "BINARY_PATH_NAME : " << c.binary_path << "\n"
      << "DISPLAY_NAME : " << c.display_name << "\n"
      << "DEPENDENCIES : " << deps << "\n"
      << "SERVICE_START_NAME : " << c.service_start_name << "\n";
  return 0;
}

}  // namespace

int RunScCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Each verb needs a service name, so fewer than two arguments is a usage error.
  if (args.size() < 2) return Usage(err);
  const std::string& verb = args[0];
  const std::string& name = args[1];
  static const std::map<std::string, uint32_t> kControls = {{"stop", SERVICE_CONTROL_STOP},
                                                            {"pause", SERVICE_CONTROL_PAUSE},
                                                            {"continue", SERVICE_CONTROL_CONTINUE},
                                                            {"interrogate", SERVICE_CONTROL_INTERROGATE}};
  std::string v = base::ToLower(verb);
  if (v == "create") return Create(name, args, out, err);
  if (v == "qc") return QueryConfig(name, out, err);
  if (v == "delete") {
    uint32_t rc = DeleteService(name);
    if (rc != ERROR_SUCCESS) return Fail(err, "DeleteService", rc);
    out << "[SC] DeleteService SUCCESS\n";
    return 0;
  }
  ServiceStatus status;
  int32_t pid = 0;
  if (v == "query") {
    uint32_t rc = QueryServiceStatus(name, status, &pid);
    if (rc != ERROR_SUCCESS) return Fail(err, "EnumQueryServicesStatus:OpenService", rc);
  } else if (v == "start") {
    // What follows the name is handed to the service as start arguments.
    uint32_t rc = StartService(name, std::vector<std::string>(args.begin() + 2, args.end()));
    if (rc != ERROR_SUCCESS) return Fail(err, "StartService", rc);
    // The start succeeded: a status that cannot be read afterwards shows as the start's own status.
    (void)QueryServiceStatus(name, status, &pid);
  } else if (auto it = kControls.find(v); it != kControls.end()) {
    uint32_t rc = ControlService(name, it->second, status);
    if (rc != ERROR_SUCCESS) return Fail(err, "ControlService", rc);
    // A second variable takes the new status, because QueryServiceStatus overwrites what it is
    // given and `status` must keep the answer to the control.
    ServiceStatus now;
    // Only the process id is wanted here; without it the id shows as 0.
    (void)QueryServiceStatus(name, now, &pid);
  } else {
    return Usage(err);
  }
  PrintStatus(out, name, status, pid);
  return 0;
}

}  // namespace qvnx::service
