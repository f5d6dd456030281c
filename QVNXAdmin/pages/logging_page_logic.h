#pragma once
// The Logging page's logic (CPropPageLogging): how the connector service writes its logs. It edits
// the logging members of the node's ConnectorConfig (Enable, Format, Style, NewFile, Interval,
// LimitNumber, MaximumNumber, LimitSize, MaximumSize, Directory, ProgressLogging,
// ProgressLoggingDirectory, SMTPLogging, SMTPLoggingDirectory) and touches no other member.
//
// Every change of a control runs the refresh step: the controls are exchanged into the page values,
// the enable rules applied and the sample log file name (1040) set. Browsing for a directory is offered
// only when the console runs on the connector's own computer.

#include <string>

#include "QVNXAdmin/pages/page_logic.h"
#include "common/config/connector_config.h"

namespace qvnxadmin {

enum LoggingControl : int {
  IDC_LOG_ENABLE = 1034,
  IDC_LOG_FORMAT = 1033,
  IDC_LOG_SEPARATE = 1042,
  IDC_LOG_COMBINED = 1043,
  IDC_LOG_NEWFILE = 1035,
  IDC_LOG_INTERVAL = 1032,
  IDC_LOG_LIMITNUMBER = 1036,
  IDC_LOG_MAXNUMBER = 1037,
  IDC_LOG_LIMITSIZE = 1038,
  IDC_LOG_MAXSIZE = 1039,
  IDC_LOG_DIRECTORY = 1030,
  IDC_LOG_BROWSE = 1025,
  IDC_LOG_SAMPLE = 1040,
  IDC_LOG_PROGRESS = 1022,
  IDC_LOG_PROGRESSDIR = 1023,
  IDC_LOG_PROGRESSBROWSE = 1026,
  IDC_LOG_SMTP = 1024,
  IDC_LOG_SMTPDIR = 1027,
  IDC_LOG_SMTPBROWSE = 1028,
};

// The page values, copied from the members at construction.
struct LoggingValues {
  bool enable = true;
  int32_t format = 0;
  int32_t style = 1;
  bool new_file = false;
  int32_t interval = 0;
  bool limit_number = false;
  int32_t maximum_number = 1;
  bool limit_size = false;
  int32_t maximum_size = 100;
  std::string directory;
  bool progress_logging = false;
  std::string progress_directory;
  bool smtp_logging = false;
  std::string smtp_directory;
  std::string sample;  // the sample log file name shown in 1040
};

// The sample log file name for the style, the new-file flag and the interval; `current` when a
// combined log opens new files at an interval outside the list.
std::string SampleLogFileName(int32_t style, bool new_file, int32_t interval, const std::string& current);

class LoggingPageLogic : public ConnectorPageLogic {
 public:
  // `config` and `browser` must outlive the page.
  LoggingPageLogic(config::ConnectorConfig& config, std::string computer_name, FolderBrowser& browser,
                   MarkChanged mark_changed);

  void Init() override;
  void OnControlEvent(int id, ControlEvent event) override;
  bool Validate() override;
  void Apply() override;

  const LoggingValues& values() const { return values_; }

 private:
  void Refresh(bool changed);
  // Controls into the page values; false when a number field holds no number (that value is kept).
  bool ExchangeFromControls();
  void ExchangeToControls(bool with_numbers);
  void EnableControls();
  void Browse(int button);

  config::ConnectorConfig& config_;
  std::string computer_name_;
  FolderBrowser& browser_;
  LoggingValues values_;
};

}  // namespace qvnxadmin
