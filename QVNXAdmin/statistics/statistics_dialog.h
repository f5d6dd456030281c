#pragma once
// The statistics dialog of the connector node ("View Statistics..."), without widgets: the list of the
// connector servers whose statistics files (common/statistics) lie on the "QuorvaneEX" share of the
// node's server, each with the state of its connector service and its counters, and the reset of the
// selected servers' files. The Qt dialog (statistics_dialog_qt.h) shows rows() and forwards its
// buttons here; tests drive this class directly.
//
// Used on the console's thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/config/product_names.h"
#include "common/statistics/message_statistics.h"
#include "platform/service/service_state.h"

namespace qvnx::console {
class Prompter;
}

namespace qvnxadmin::statistics {

// Control ids of the dialog.
inline constexpr int kResetButton = 2;
inline constexpr int kHelpButton = 3;
inline constexpr int kUpdateButton = 4;
inline constexpr int kServerList = 1020;

inline constexpr const char* kStatisticsHelpTopic = "QuorvaneEX.chm::View Statistics (Connector Tasks Menu).htm";
inline constexpr const char* kConnectorServiceName = product::kExchangeServiceName;

struct StatisticsColumn {
  const char* Heading;
  bool RightAligned;
  int Width;  // pixels
};
// "Server", "Status", "Total Messages", "Successful", "Failed", "Idle Time".
const std::vector<StatisticsColumn>& StatisticsColumns();

// The state of a service on a machine: 0 and the service control manager's state (1 stopped ...
// 7 paused), or a failure code. The dialog asks qvnx::service::GetServiceState; tests give their own.
using ServiceStateQuery = std::function<uint32_t(const std::string& machine, const std::string& service,
                                                 uint32_t& state)>;

// "Stopped", "Starting", "Stopping", "Running", "Continuing", "Pausing", "Paused"; "Unknown" otherwise.
std::string ServiceStateText(uint32_t state);

struct StatisticsRow {
  std::string Server;  // the file's name without ".std"
  std::string Status;  // ServiceStateText, "Unknown" when the query failed
  StatisticsCounters Counters;
  int IdlePercentage = 100;

  // The six column texts: server, status, "%li" of three counters, "%li%%" of the idle percentage.
  std::vector<std::string> Texts() const;
};

class CDlgStatistics {
 public:
  // `serverName`: the ServerName of the connector node, whose share holds the files.
  explicit CDlgStatistics(std::string serverName, ServiceStateQuery query = qvnx::service::GetServiceState);

  // OnInitDialog's work: the first Refresh.
  void OnInitDialog() { Refresh(); }

  // Rebuilds the rows from the files on the share (none when the server name is empty or the share
  // cannot be read) and disables Reset.
  void Refresh();

  // A click in the list enables Reset.
  void OnListClick() { reset_enabled_ = true; }

  // Reset (also Escape and the close box): with rows selected (indexes into rows()), asks the question
  // and on Yes writes zero counters into each selected server's file, then refreshes. A file that
  // cannot be written keeps its counters; nothing is reported.
  void OnReset(const std::vector<int>& selected, qvnx::console::Prompter& prompter);

  // Loads the record's counters from the named server's file (zeros when it cannot be read).
  void ReadStatistics(const std::string& name);
  // Writes the record's counters into the named server's file, version 1.
  void ResetStatistics(const std::string& name);

  const std::vector<StatisticsRow>& rows() const { return rows_; }
  bool reset_enabled() const { return reset_enabled_; }
  const std::string& server_name() const { return server_name_; }

 private:
  std::string server_name_;
  ServiceStateQuery query_;
  MessageStatistics record_;
  std::vector<StatisticsRow> rows_;
  bool reset_enabled_ = false;
};

// The question of a reset of `count` servers.
std::string ResetQuestion(size_t count);
inline constexpr const char* kResetCaption = "Reset Data";

}  // namespace qvnxadmin::statistics
