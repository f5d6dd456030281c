/*
 * Stores dialog controls by id, with reads of an unknown id falling back to one shared empty
 * control and writes going through Find, which drops them. For list controls SetText and Select
 * keep text and selection in step.
 */
#include "platform/console/control_set.h"

#include <algorithm>

namespace qvnx::console {

Control& ControlSet::Add(int id, ControlKind kind, const std::string& caption) {
  // A repeated id keeps its first place in the order, though its state is reset below.
  if (controls_.count(id) == 0) order_.push_back(id);
  Control& c = controls_[id];
  c = Control{};
  c.id = id;
  c.kind = kind;
  c.caption = caption;
  return c;
}

const Control& ControlSet::Get(int id) const {
  static const Control kEmpty{};
  auto it = controls_.find(id);
  return it == controls_.end() ? kEmpty : it->second;
}

Control* ControlSet::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

void ControlSet::SetText(int id, const std::string& text) {
  if (Control* c = Find(id)) {
    // Cut by bytes: with max_length 3, "abcd" becomes "abc".
    c->text = c->max_length > 0 && text.size() > static_cast<size_t>(c->max_length) ? text.substr(0, c->max_length)
                                                                                      : text;
    if (c->kind == ControlKind::kComboBox || c->kind == ControlKind::kListBox) {
      // A text that is no item keeps the text and sets the selection to -1; of equal items the
      // first is selected.
      auto it = std::find(c->items.begin(), c->items.end(), c->text);
      c->selection = it == c->items.end() ? -1 : static_cast<int>(it - c->items.begin());
    }
  }
}

void ControlSet::SetChecked(int id, bool checked) {
  if (Control* c = Find(id)) c->checked = checked;
}

void ControlSet::Enable(int id, bool enabled) {
  if (Control* c = Find(id)) c->enabled = enabled;
}

void ControlSet::SetItems(int id, const std::vector<std::string>& items, int selection) {
  if (Control* c = Find(id)) {
    c->items = items;
    // Runs after the items are replaced, because Select checks the index against them.
    Select(id, selection);
  }
}

void ControlSet::Select(int id, int selection) {
  if (Control* c = Find(id)) {
    c->selection = selection >= 0 && selection < static_cast<int>(c->items.size()) ? selection : -1;
    c->text = c->selection >= 0 ? c->items[c->selection] : std::string();
  }
}

}  // namespace qvnx::console
