#include "QVNXGateway/smpp/smpp_kit.h"

#include "QVNXGateway/engine/engine_factory.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "platform/smsc/smsc.h"

bool StartSmscKit(const std::string& config_file) {
  uint32_t result = 0;
  if (!qvnx::smsc::sx_init(config_file.c_str(), SmppKitCallback(), &result)) {
    std::string reason = qvnx::smsc::SxLastConfigError();
    if (reason.empty()) reason = qvnx::smsc::SxResultText(result);
    ReportErrorEvent(CPageEngineSMPP::kEventKitNotInitialized, reason.c_str());
    return false;
  }
  const std::string notice = qvnx::smsc::SxConfigNotice();
  if (!notice.empty()) ReportErrorEvent(kEventText, notice.c_str());
  return true;
}
