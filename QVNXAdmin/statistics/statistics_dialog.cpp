/*
 * Gathers the statistics of the connector servers from the files on one server's share, and resets
 * them on request. Refresh finds the files, loads each into the single `record_` and copies the
 * figures into a row. OnReset goes the other way, storing a zeroed `record_` into the chosen
 * files, and then refreshes. As `record_` is shared by all of this, its content is that of the
 * last server handled.
 */
#include "QVNXAdmin/statistics/statistics_dialog.h"

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/share/share_file.h"

namespace qvnxadmin::statistics {

namespace {

using qvnx::base::Format;

// "EX1" gives "\\EX1\QuorvaneEX\"; the closing backslash lets a file pattern be appended directly.
std::string ShareDirectory(const std::string& server) { return "\\\\" + server + "\\QuorvaneEX\\"; }

}  // namespace

const std::vector<StatisticsColumn>& StatisticsColumns() {
  // The order must match StatisticsRow::Texts, since the dialog pairs headings and texts by index.
  static const std::vector<StatisticsColumn> columns = {
      {"Server", false, 80},    {"Status", true, 70}, {"Total Messages", true, 70},
      {"Successful", true, 70}, {"Failed", true, 70}, {"Idle Time", true, 70},
  };
  return columns;
}

std::string ServiceStateText(uint32_t state) {
  static const char* const kTexts[] = {"Stopped", "Starting", "Stopping", "Running", "Continuing", "Pausing", "Paused"};
  // States count from 1 and the table from 0: state 4 is entry 3, "Running". The test keeps 0 and
  // unknown values out of the table.
  if (state < 1 || state > 7) return "Unknown";
  return kTexts[state - 1];
}

std::vector<std::string> StatisticsRow::Texts() const {
  return {Server,
          Status,
          Format("%li", static_cast<long>(Counters.Recipients)),
          Format("%li", static_cast<long>(Counters.Successes)),
          Format("%li", static_cast<long>(Counters.Failures)),
          Format("%li%%", static_cast<long>(IdlePercentage))};
}

std::string ResetQuestion(size_t count) {
  return std::string("Are you sure you want to reset the statistical information for the selected ") +
         (count == 1 ? "server?" : "servers?");
}

CDlgStatistics::CDlgStatistics(std::string serverName, ServiceStateQuery query)
    : server_name_(std::move(serverName)), query_(std::move(query)) {
  record_.SetServer(server_name_);
}

void CDlgStatistics::ReadStatistics(const std::string& name) {
  record_.SetServerName(name);
  record_.Load();
}

void CDlgStatistics::ResetStatistics(const std::string& name) {
  // Stores whatever the record holds, so the counters must have been zeroed before this call.
  record_.SetServerName(name);
  record_.Store();
}

void CDlgStatistics::Refresh() {
  if (server_name_.empty()) return;
  rows_.clear();
  std::vector<std::string> files;
  // A share that cannot be searched shows no servers, as one without statistics files.
  if (qvnx::share::FindShareFiles(ShareDirectory(server_name_) + "*.std", files) != ERROR_SUCCESS) files.clear();
  for (const std::string& file : files) {
    StatisticsRow row;
    // Drops the four characters of ".std": "EX1.std" becomes "EX1". A name of four characters or
    // fewer is kept whole.
    row.Server = file.size() > 4 ? file.substr(0, file.size() - 4) : file;
    ReadStatistics(row.Server);
    uint32_t state = 0;
    row.Status = query_ && query_(row.Server, kConnectorServiceName, state) == 0 ? ServiceStateText(state) : "Unknown";
    // Copied now, because the next file's load overwrites `record_`.
    row.Counters = record_.GetCounters();
    row.IdlePercentage = record_.GetIdlePercentage();
    rows_.push_back(std::move(row));
  }
  reset_enabled_ = false;
}

void CDlgStatistics::OnReset(const std::vector<int>& selected, qvnx::console::Prompter& prompter) {
  std::vector<std::string> names;
  for (int i : selected) {
    // Indexes outside the rows are dropped. The names are copied, as the Refresh at the end
    // rebuilds `rows_`.
    if (i >= 0 && static_cast<size_t>(i) < rows_.size()) names.push_back(rows_[i].Server);
  }
  if (names.empty()) return;
  if (prompter.Show(kResetCaption, ResetQuestion(names.size()), MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  for (const std::string& name : names) {
    // Without this the file would get the counters `record_` still holds from the last load.
    record_.ResetCounters();
    ResetStatistics(name);
  }
  // Reads the files again, so the list shows what they hold now and not what was meant to be
  // written.
  Refresh();
}

}  // namespace qvnxadmin::statistics
