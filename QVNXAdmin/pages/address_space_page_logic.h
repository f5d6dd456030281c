#pragma once
// The Address Space page's logic (CPropPageAddressSpace) and its "Edit Addressing" dialog
// (CDlgEditAddressing): the connector's address type, its address patterns with their costs, and its
// scope (0 the entire organization, 1 the routing group). It edits the node's AddressType, Addresses,
// Costs and Scope; the node writes them as routingList values ("Local:" for the routing group scope is
// the node's business).
//
// The node reads a routingList value back by splitting it at its first ":" and the following ";", so
// the page keeps ":" out of the address type and ";" out of an address (they are dropped as typed).
// Letters typed into either field become upper case.

#include <string>
#include <utility>
#include <vector>

#include "QVNXAdmin/pages/page_logic.h"

namespace qvnxadmin {

enum AddressSpaceControl : int {
  IDC_AS_TYPE = 1015,
  IDC_AS_LIST = 1153,
  IDC_AS_ADD = 1021,
  IDC_AS_REMOVE = 1011,
  IDC_AS_ORGANIZATION = 1004,
  IDC_AS_ROUTINGGROUP = 1005,
  IDC_EA_ADDRESS = 1017,
  IDC_EA_COST = 1016,
};

// The address-space members of the node that the page edits.
struct AddressSpaceMembers {
  std::string& address_type;
  std::vector<std::string>& addresses;
  std::vector<int32_t>& costs;
  int32_t& scope;
};

// Whether two rows are one routingList value for the directory, which compares them without regard
// to case and with every run of blanks as one blank (blanks at either end not counted).
bool SameRoutingRow(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b);

// What a field shows of what the user typed: upper case, without ":" (address type) or ";" (address).
std::string FilterAddressType(const std::string& typed);
std::string FilterAddress(const std::string& typed);

// A cost text as the page reads it: its leading digits (none give 0); below 1 gives 1.
int32_t ReadCost(const std::string& text);

class EditAddressingLogic {
 public:
  EditAddressingLogic(std::string address, std::string cost);
  // OK: the fields into the values.
  void OnOK();
  qvnx::console::ControlSet& controls() { return controls_; }
  const std::string& address() const { return address_; }
  const std::string& cost() const { return cost_; }

 private:
  std::string address_;
  std::string cost_;
  qvnx::console::ControlSet controls_;
};

// Runs the modal dialog: true when it ended with OK (after OnOK).
class EditAddressingRunner {
 public:
  virtual ~EditAddressingRunner() = default;
  virtual bool Run(EditAddressingLogic& dialog) = 0;
};

class AddressSpacePageLogic : public ConnectorPageLogic {
 public:
  // The members and `dialogs` must outlive the page.
  AddressSpacePageLogic(AddressSpaceMembers members, EditAddressingRunner& dialogs, MarkChanged mark_changed);

  void Init() override;
  // Shows the members again: the address type, the scope and the rows.
  void ShowMembers();
  void OnControlEvent(int id, ControlEvent event) override;
  void Apply() override;

  // The rows of 1153: address and cost text.
  using Row = std::pair<std::string, std::string>;
  const std::vector<Row>& rows() const { return rows_; }

 private:
  // Whether `row` is, for the directory, a row other than `except`; then the user is told and the row
  // is not taken.
  bool Refused(const Row& row, int except) const;
  void ShowRows(int selection);
  void Add();
  void Change();
  void Remove();

  AddressSpaceMembers members_;
  EditAddressingRunner& dialogs_;
  std::vector<Row> rows_;
  bool initialised_ = false;
};

}  // namespace qvnxadmin
