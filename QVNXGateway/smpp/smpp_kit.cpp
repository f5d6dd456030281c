/*
 * Runs sx_init and turns what the kit then reports into error events; sx_init's own result alone
 * decides the return value.
 */
#include "QVNXGateway/smpp/smpp_kit.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "platform/smsc/smsc.h"

bool StartSmscKit(const std::string& config_file, qvnx::smsc::SxCallback callback) {
  uint32_t result = 0;
  if (!qvnx::smsc::sx_init(config_file.c_str(), callback, &result)) {
    std::string reason = qvnx::smsc::SxLastConfigError();
    // Without a configuration error text, sx_init's result code supplies the reason.
    if (reason.empty()) reason = qvnx::smsc::SxResultText(result);
    ReportErrorEvent(CPageEngineSMPP::kEventKitNotInitialized, reason.c_str());
    return false;
  }
  const std::string notice = qvnx::smsc::SxConfigNotice();
  if (!notice.empty()) ReportErrorEvent(kEventText, notice.c_str());
  return true;
}
