#pragma once
// The connector node (CGWNode): the scope node of one connector object of this kind below the
// Exchange connectors container. It loads the connector's settings when it is made (gateway_config_io
// .cpp), shows its name and columns, offers the task menu (statistics, device export and import,
// reminder rescan), opens the connector's seven property pages (pages/page_list.h) and writes the
// settings back on every property change, and shows a taskpad with the service's connection queue
// (connection_queue.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVNXAdmin/delegation_base.h"
#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/sheet_link.h"
#include "platform/directory/directory.h"

namespace qvnxadmin {

// One row of the connection queue.
struct QueueItem {
  std::string address;
  std::string port;  // "" while waiting, "socket" for a network call, else the modem's port
  int32_t requests = 0;
  int32_t alphanumeric = 0;
};

// The text of a queue row in a column of the list: 0 the address, 1 "Alphanumeric" or "Numeric", 2 the
// port, 3 the requests in decimal; any other column empty.
std::string QueueColumnText(const QueueItem& row, int column);

// Menu command ids of the node's task menu.
enum GatewayCommand : LONG {
  IDM_EXPORT_DEVICES = 2,
  IDM_IMPORT_DEVICES = 3,
  IDM_VIEW_STATISTICS = 4,
  IDM_RESCAN_REMINDERS = 5,
};

class CGWNode : public CDelegationBase {
 public:
  // Loads the configuration of the object at `ads_path` (failures are reported; the node then runs on
  // the defaults).
  explicit CGWNode(std::string ads_path);
  ~CGWNode() override;

  // Saves the configuration; after a failed save the node (and the open sheet's pages) hold what the
  // directory stores again, read anew; the sheet's restart notice follows a save that wrote a change.
  void OnPropertyChange() override;                                               // 1
  const char* GetDisplayName(int column) override;                                // 2
  const char* GetAdminText(int kind) override;                                    // 3
  GUID GetNodeType() override;                                                    // 4
  int GetBitmapIndex() override { return 0; }                                     // 6
  HRESULT GetResultViewType(LPOLESTR* view, LONG* options) override;              // 7
  HRESULT OnShow(IConsole*, BOOL, HSCOPEITEM) override { return S_OK; }           // 9
  HRESULT OnAddMenuItems(IContextMenuCallback* menu, LONG* insertion_allowed) override;  // 12
  HRESULT OnMenuCommand(IConsole* console, LONG command_id) override;            // 13
  HRESULT OnSelect(IConsole* console, BOOL scope, BOOL select) override;         // 14
  HRESULT CreatePropertyPages(IPropertySheetCallback* sheet, LONG_PTR handle, IDataObject* data) override;  // 15
  HRESULT HasPropertyPages() override { return S_OK; }                            // 16
  HRESULT OnListpad(IConsole* console, BOOL attaching) override;                  // 17
  HRESULT TaskNotify(IConsole* console, LPARAM arg, LPARAM param) override;       // 18
  MMC_TASK* GetTasks(LPOLESTR group, LONG* count) override;                       // 19
  HRESULT GetTaskpadTitle(LPOLESTR* title) override;                              // 20
  HRESULT GetTaskpadDescription(LPOLESTR* text) override;                         // 21
  HRESULT GetTaskpadBackground(MMC_TASK_DISPLAY_OBJECT*) override { return S_FALSE; }  // 22
  HRESULT GetListpadInfo(MMC_LISTPAD_INFO*) override { return S_FALSE; }               // 23

  // The configuration (gateway_config_io.cpp). LoadConfig reports a failed read and leaves the defaults.
  void LoadConfig();
  struct SaveOutcome {
    bool ok = true;             // every write succeeded (each failure was reported)
    bool wrote_change = false;  // a value that differs from the stored one was written
  };
  SaveOutcome SaveConfig();

  // The connection queue and the service calls (connection_queue.cpp).
  void RefreshQueue(IConsole* console);
  void RescanReminders();

  // The task menu's commands, one function each, so that a dialog plugs in by replacing one body.
  void ExportDevices();
  void ImportDevices();
  void ViewStatistics();

  const std::string& AdsPath() const { return ads_path_; }
  GatewayConfig& Settings() { return settings_; }
  const std::vector<std::unique_ptr<QueueItem>>& Rows() const { return rows_; }
  bool RestartWarningShown() const { return sheet_link_ && sheet_link_->NoticeShown(); }

  // The row behind a result item's parameter, or null when its node has refreshed or gone since.
  static const QueueItem* RowFromParam(LPARAM param);

 private:
  void ClearRows();
  // One write of the connector object: opens it, replaces the attribute's values (clears it for none)
  // and commits; each failing step is reported with its operation text.
  [[nodiscard]] bool PutGatewayValues(const char* attribute, const std::vector<qvnx::directory::Value>& values,
                                      const char* put_failed, const char* set_failed);
  // Reads the connector object into `out`; false after a failure (reported when `report`).
  bool ReadConfig(GatewayConfig& out, bool report);
  // Remembers what the directory holds as `config`'s stored form.
  void KeepStored(const GatewayConfig& config);

  std::string ads_path_;
  GatewayConfig settings_;
  std::shared_ptr<SheetLink> sheet_link_;  // the open sheet's (a new one for each sheet)
  // The stored form of what the directory holds, as far as known: the configuration text and the
  // routingList values.
  bool stored_known_ = false;
  std::string stored_text_;
  std::vector<std::string> stored_routing_;
  std::vector<std::unique_ptr<QueueItem>> rows_;
  std::vector<LPARAM> row_params_;  // the ids of the rows' result items
};

// Finds the connectors below the container (CComponentData::FindGateways): searches "LDAP://" +
// `dc_name` + `dn` for "(objectClass=mailGateway)"; a row whose cn begins with "QuorvaneEX" (exactly)
// and is longer than it qualifies and calls `insert` with the object's path. Nothing is reported when
// the search cannot run.
template <class Insert>
void FindGateways(const std::string& dc_name, const std::string& dn, Insert insert);

// The search itself; `found` gets the path of every qualifying row in search order.
void SearchGateways(const std::string& dc_name, const std::string& dn, std::vector<std::string>& found);

template <class Insert>
void FindGateways(const std::string& dc_name, const std::string& dn, Insert insert) {
  std::vector<std::string> found;
  SearchGateways(dc_name, dn, found);
  for (const auto& path : found) insert(path);
}

}  // namespace qvnxadmin
