#pragma once
// The controls of one dialog or property page as plain data, keyed by the control ids of the dialog
// resource. Page and dialog logic reads and writes only this; the Qt binding (QVNXConsole/host/qt_page.h) mirrors
// it into widgets whose object names are the ids, and tests drive it directly.
//
// Each control has a kind (declared once by the page), a text (edit fields, labels, the selected
// text of a combo box), a check state, an enabled flag and, for list controls, items and a selection.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qvnx::console {

enum class ControlKind { kLabel, kEdit, kCheckBox, kRadioButton, kComboBox, kListBox, kButton };

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::kEdit;
  std::string caption;  // the label shown beside or on it
  std::string text;
  bool checked = false;
  bool enabled = true;
  int max_length = 0;  // edit fields: 0 = no limit
  bool digits = false;  // edit fields: only the digits 0-9 can be typed
  bool editable = false;  // combo boxes: any text may be typed besides the items
  std::vector<std::string> items;
  int selection = -1;
};

class ControlSet {
 public:
  // Declares a control (in the order they are shown); a repeated id replaces the earlier one.
  Control& Add(int id, ControlKind kind, const std::string& caption = "");
  bool Has(int id) const { return controls_.count(id) != 0; }
  // Unknown ids read as an empty control and writes to them are dropped.
  const Control& Get(int id) const;
  std::string Text(int id) const { return Get(id).text; }
  bool Checked(int id) const { return Get(id).checked; }
  bool Enabled(int id) const { return Get(id).enabled; }
  void SetText(int id, const std::string& text);
  void SetChecked(int id, bool checked);
  void Enable(int id, bool enabled);
  void SetItems(int id, const std::vector<std::string>& items, int selection);
  void Select(int id, int selection);
  const std::vector<int>& Order() const { return order_; }
  // The control that is to take the keyboard focus when the widgets next show the set (a field whose
  // value was refused); TakeFocus answers it once, then 0.
  void SetFocus(int id) { focus_ = id; }
  int TakeFocus() { return std::exchange(focus_, 0); }

 private:
  Control* Find(int id);
  std::map<int, Control> controls_;
  std::vector<int> order_;
  int focus_ = 0;
};

}  // namespace qvnx::console
