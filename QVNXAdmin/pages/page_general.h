#pragma once
// The General page (CPropPageGeneral): the retry count, the text messages per message, the daily
// device export time, the message format, the signature separator, the primary server and the
// heartbeat interval of the node's configuration.
//
// The export time is a "hh:mmtt" text (07:30AM; hour of the 12-hour clock) in control 1021; it shows
// 12:00AM while the export is off, and counts only while 1020 is checked.

#include <cstdint>
#include <string>

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"

namespace qvnxadmin {

enum GeneralControl {
  IDC_GENERAL_NAME = 1000,
  IDC_SIGNATURE_SEPARATOR = 1005,
  IDC_MESSAGE_FORMAT = 1006,
  IDC_MAX_TEXT_MESSAGES = 1008,
  IDC_MAX_RETRIES = 1012,
  IDC_PRIMARY_SERVER = 1013,
  IDC_HEARTBEAT = 1019,
  IDC_AUTO_EXPORT = 1020,
  IDC_AUTO_EXPORT_TIME = 1021,
};

inline constexpr const char* kNoBodyWarning =
    "The message format does not contain the %m parameter.  Text messages sent by the connector will not "
    "include the message body.";

// "hh:mmtt" of an hour (0-23) and minute; and back: false for a text that is not such a time (blanks
// around it and a lower-case am/pm are taken).
std::string FormatPickerTime(int hour, int minute);
bool ParsePickerTime(const std::string& text, int& hour, int& minute);

class CPropPageGeneral : public ConnectorPage {
 public:
  CPropPageGeneral(const PageContext& context, GatewayConfig& config);

 protected:
  bool Exchange() override;
  void Store() override;
  void ShowStored() override;

 private:
  GatewayConfig& config_;
  uint32_t heartbeat_ = 0;
  int export_hour_ = 0;
  int export_minute_ = 0;
};

}  // namespace qvnxadmin
