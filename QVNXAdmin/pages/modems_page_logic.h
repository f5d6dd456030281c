#pragma once
// The Modems page's logic (CPropPageModems): the modems the connector service uses for TAP and DTMF
// calls, and the dialing prefix and local area code. It edits ModemTypeList, PortList, InitStringList,
// DialingPrefix and AreaCode of the node's ConnectorConfig and no other member.

#include <string>
#include <vector>

#include "QVNXAdmin/pages/modem_dialog_logic.h"
#include "QVNXAdmin/pages/modem_list.h"
#include "QVNXAdmin/pages/page_logic.h"
#include "common/config/connector_config.h"

namespace qvnxadmin {

enum ModemsControl : int {
  IDC_MODEMS_LIST = 1026,
  IDC_MODEMS_UP = 1055,
  IDC_MODEMS_DOWN = 1056,
  IDC_MODEMS_ADD = 1025,
  IDC_MODEMS_REMOVE = 1029,
  IDC_MODEMS_PREFIX = 1009,
  IDC_MODEMS_AREACODE = 1010,
};

class ModemsPageLogic : public ConnectorPageLogic {
 public:
  // `config` and `dialogs` must outlive the page.
  ModemsPageLogic(config::ConnectorConfig& config, std::string computer_name, ModemDialogRunner& dialogs,
                  MarkChanged mark_changed);

  void Init() override;
  void OnControlEvent(int id, ControlEvent event) override;
  void Apply() override;

  const CModemList& modems() const { return modems_; }

 private:
  ConfiguredModem* Selected() const;
  void FillList(const ConfiguredModem* select);
  void SelectionStep();
  void Add();
  void Change();
  void Remove();
  void Move(bool up);

  config::ConnectorConfig& config_;
  std::string computer_name_;
  ModemDialogRunner& dialogs_;
  CModemList modems_;
  bool initialised_ = false;
  std::vector<ConfiguredModem*> lines_;  // the record of each line of 1026
};

}  // namespace qvnxadmin
