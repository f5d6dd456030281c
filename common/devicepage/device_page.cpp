#include "common/devicepage/device_page.h"

#include "common/devicepage/connector_lookup.h"
#include "common/devicepage/trace.h"
#include "common/errors/error_text.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace devicepage {

CProp::CProp(const std::string& path, int trace, const PageOwner& owner) : path_(path), trace_(trace), owner_(owner) {
  if (owner_.console != nullptr) owner_.console->AddRef();
}

CProp::~CProp() {
  if (owner_.console != nullptr) owner_.console->Release();
}

bool CProp::OnInitDialog() {
  FindConnectorServer();
  LoadServiceProviders(
      connector_server_, services_,
      [this](uint32_t code, const std::string& message, const char* advice) { ShowError(code, message, advice); },
      [this](const std::string& line) { Trace(line); });
  return true;
}

void CProp::FindConnectorServer() {
  devicepage::FindConnectorServer(connector_server_, [this](uint32_t code, const std::string& message,
                                                            const char* advice) { ShowError(code, message, advice); });
}

void CProp::ShowError(uint32_t code, const std::string& message, const char* advice) {
  const std::string text = ComposeDirectoryError(code, message, advice);
  const uint32_t style = MB_ICONEXCLAMATION | MB_OK;
  if (owner_.console == nullptr) {
    QvnxMessageBox(owner_.error_caption, text.c_str(), style);
    return;
  }
  int result = 0;
  owner_.console->MessageBox(qvnx::console::AnsiToWide(text).c_str(),
                             qvnx::console::AnsiToWide(owner_.error_caption).c_str(), style, &result);
}

void CProp::Trace(const std::string& line) { devicepage::Trace(owner_.event_source, trace_, line); }

}  // namespace devicepage
