/*
 * Turns the results of setup steps into message boxes and the answers back into control flow.
 * RetryStep runs a step, has the failure's text built by the caller, asks through
 * AskAbortRetryIgnore and then repeats, goes on or stops. The boxes here reach the console through
 * Show. The one piece of shared state is the probe pointer: GwSetRightShiftProbe stores it, and
 * until then Diagnostic shows nothing.
 */
#include "GwInstall/setup_common.h"

#include <atomic>
#include <cstdio>

#include "GwInstall/gwinstall.h"
#include "common/directory/naming_context.h"
#include "platform/base/win32_error.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/mapi/session.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

namespace gwinstall {

namespace {

std::atomic<GwRightShiftProbe> g_probe{nullptr};

int Show(const std::string& caption, const std::string& text, uint32_t buttons, Icon icon) {
  return QvnxMessageBox(caption.c_str(), text.c_str(), buttons | static_cast<uint32_t>(icon));
}

}  // namespace

// Only the first "%lx" is replaced, and a message without one comes back unchanged. The cast to
// uint32_t prints a failure code as its unsigned bits; small codes are not padded, so 5 gives "5".
std::string WithCode(std::string_view message, HRESULT code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<uint32_t>(code));
  std::string text(message);
  size_t at = text.find("%lx");
  if (at != std::string::npos) text.replace(at, 3, hex);
  return text;
}

void ShowBox(const std::string& caption, const std::string& text, Icon icon) {
  Show(caption, text, MB_OK, icon);
}

Answer AskAbortRetryIgnore(const std::string& caption, const std::string& text, Icon icon) {
  switch (Show(caption, text, MB_ABORTRETRYIGNORE, icon)) {
    case IDRETRY: return Answer::kRetry;
    case IDIGNORE: return Answer::kIgnore;
    default: return Answer::kAbort;  // a box closed otherwise stops, the safe side
  }
}

Reply AskYesNoCancel(const std::string& caption, const std::string& text) {
  switch (Show(caption, text, MB_YESNOCANCEL, Icon::kQuestion)) {
    case IDYES: return Reply::kYes;
    case IDNO: return Reply::kNo;
    default: return Reply::kCancel;
  }
}

bool RetryStep(const std::function<HRESULT()>& step, const std::function<std::string(HRESULT)>& box,
               const char* caption, Icon icon) {
  for (;;) {
    HRESULT hr = step();
    if (SUCCEEDED(hr)) return true;
    switch (AskAbortRetryIgnore(caption, box(hr), icon)) {
      case Answer::kAbort: return false;
      case Answer::kIgnore: return true;
      // Leaves the switch only, so the loop runs the step again and the next box shows the new
      // failure's code.
      case Answer::kRetry: break;
    }
  }
}

void Diagnostic(const std::string& caption, const std::string& text) {
  // Loaded once into a local, so that a store from another thread cannot change the pointer
  // between the null test and the call.
  GwRightShiftProbe probe = g_probe.load();
  if (probe != nullptr && probe() != 0) ShowBox(caption, text, Icon::kNone);
}

HRESULT GetRootDomainName(std::string& out) { return GetConfigurationNamingContext(out); }

HRESULT ReadServiceParameter(std::string_view service, std::string_view value, uint32_t expected_type,
                             std::string& out) {
  out.clear();
  const std::string key_path = qvnx::service::ServiceKeyPath(service, value == "ImagePath" ? "" : "Parameters");
  qvnx::registry::RegKey key;
  uint32_t err = key.Open(qvnx::registry::Hive::kLocalMachine, key_path);
  qvnx::registry::RegValue stored;
  // The query runs only on an opened key; otherwise the error of Open is kept and becomes the
  // result. As out was cleared first, a failure leaves it empty.
  if (err == ERROR_SUCCESS) err = key.QueryValue(value, stored);
  if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
  if (stored.type != expected_type) return E_FAIL;
  out = stored.data;
  return S_OK;
}

}  // namespace gwinstall

extern "C" void GwSetRightShiftProbe(GwRightShiftProbe probe) { gwinstall::g_probe.store(probe); }

namespace gwinstall {

MapiScope::MapiScope() : initialised_(SUCCEEDED(qvnx::mapi::MAPIInitialize(0))) {}

MapiScope::~MapiScope() {
  // Only a successful MAPIInitialize may be paired with MAPIUninitialize.
  if (initialised_) qvnx::mapi::MAPIUninitialize();
}

std::string GatewayProgramPath(const std::string& program_directory) { return program_directory + "/qvnxgateway"; }

}  // namespace gwinstall
