/*
 * Lets the user edit the configured modems and two dialing texts, and writes them to the
 * configuration only in Apply. Init parses the configured lists into modems_, and FillList mirrors
 * those records in the list box and in lines_, which maps a row back to its record. The handlers
 * change modems_ first, then mark the page changed and call FillList again. Since lines_ holds
 * plain pointers into modems_, it must be refilled after records are added, removed or moved.
 */
#include "QVNXAdmin/pages/modems_page_logic.h"

#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnxadmin {

using qvnx::console::ControlKind;

ModemsPageLogic::ModemsPageLogic(config::ConnectorConfig& config, std::string computer_name,
                                 ModemDialogRunner& dialogs, MarkChanged mark_changed)
    : ConnectorPageLogic(std::move(mark_changed)), config_(config), computer_name_(std::move(computer_name)),
      dialogs_(dialogs) {
  controls_.Add(IDC_MODEMS_LIST, ControlKind::kListBox, "Configured Modems:");
  controls_.Add(IDC_MODEMS_UP, ControlKind::kButton, "Up");
  controls_.Add(IDC_MODEMS_DOWN, ControlKind::kButton, "Down");
  controls_.Add(IDC_MODEMS_ADD, ControlKind::kButton, "Add...");
  controls_.Add(IDC_MODEMS_REMOVE, ControlKind::kButton, "Remove");
  // These two texts are loaded here and not in Init, so Apply can store them even if Init never
  // ran.
  controls_.Add(IDC_MODEMS_PREFIX, ControlKind::kEdit, "Dialing Prefix:").text = config.DialingPrefix;
  controls_.Add(IDC_MODEMS_AREACODE, ControlKind::kEdit, "Local Area Code:").text = config.AreaCode;
}

void ModemsPageLogic::Init() {
  modems_.DeleteAll();
  modems_.ParseLists(config_.ModemTypeList, config_.PortList, config_.InitStringList);
  initialised_ = true;
  FillList(nullptr);
}

ConfiguredModem* ModemsPageLogic::Selected() const {
  int sel = controls_.Get(IDC_MODEMS_LIST).selection;
  // A selection of -1, or one beyond the rows, counts as no record.
  return sel >= 0 && sel < static_cast<int>(lines_.size()) ? lines_[sel] : nullptr;
}

// Lines follow the list; the record that was selected (or `select`) stays selected. The line is found
// by its record, not its text, so two modems with the same port and type are told apart.
void ModemsPageLogic::FillList(const ConfiguredModem* select) {
  // The old selection must be read before lines_ is cleared, because Selected looks it up there.
  if (select == nullptr) select = Selected();
  lines_.clear();
  std::vector<std::string> items;
  int selection = -1;
  for (ConfiguredModem* m : modems_.Records()) {
    if (m == select) selection = static_cast<int>(lines_.size());
    lines_.push_back(m);
    items.push_back(CModemList::GetDisplayText(*m));
  }
  controls_.SetItems(IDC_MODEMS_LIST, items, selection);
  // This comes last because it needs both the new rows and the new selection.
  SelectionStep();
}

void ModemsPageLogic::SelectionStep() {
  const bool selected = Selected() != nullptr;
  for (int id : {IDC_MODEMS_REMOVE, IDC_MODEMS_UP, IDC_MODEMS_DOWN}) controls_.Enable(id, selected);
}

void ModemsPageLogic::OnControlEvent(int id, ControlEvent event) {
  switch (id) {
    case IDC_MODEMS_LIST:
      if (event == ControlEvent::kSelChanged) SelectionStep();
      if (event == ControlEvent::kDoubleClicked) Change();
      break;
    case IDC_MODEMS_ADD: Add(); break;
    case IDC_MODEMS_REMOVE: Remove(); break;
    case IDC_MODEMS_UP: Move(true); break;
    case IDC_MODEMS_DOWN: Move(false); break;
    case IDC_MODEMS_PREFIX:
    case IDC_MODEMS_AREACODE:
      if (event == ControlEvent::kTextChanged) MarkPageChanged();
      break;
    default: break;
  }
}

void ModemsPageLogic::Add() {
  // The record joins the list before the dialog runs and is deleted again when Run returns false.
  // It gets a row only through FillList, which keeps the earlier selection, so the new modem is
  // not selected.
  ConfiguredModem* record = modems_.NewModem();
  ModemDialogLogic dialog(*record, computer_name_, modems_);
  if (dialogs_.Run(dialog)) {
    MarkPageChanged();
    FillList(nullptr);
  } else {
    modems_.DeleteModem(record);
  }
}

void ModemsPageLogic::Change() {
  ConfiguredModem* record = Selected();
  if (record == nullptr) return;
  ModemDialogLogic dialog(*record, computer_name_, modems_);
  if (dialogs_.Run(dialog)) {
    MarkPageChanged();
    FillList(record);
  }
}

void ModemsPageLogic::Remove() {
  ConfiguredModem* record = Selected();
  if (record == nullptr) return;
  if (QvnxMessageBox("Delete Modem", "Are you sure you want to delete the selected modem?",
                     MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  modems_.DeleteModem(record);
  MarkPageChanged();
  // The selection is dropped first because lines_ still holds the freed record; otherwise FillList
  // would take that pointer from Selected as the record to keep selected.
  controls_.Select(IDC_MODEMS_LIST, -1);
  FillList(nullptr);
}

void ModemsPageLogic::Move(bool up) {
  ConfiguredModem* record = Selected();
  if (record == nullptr) return;
  if (up) {
    modems_.MoveUp(record);
  } else {
    modems_.MoveDown(record);
  }
  MarkPageChanged();
  // Passing the record makes the selection follow it to its new row, so repeated clicks move the
  // same modem.
  FillList(record);
}

void ModemsPageLogic::Apply() {
  // Without this test, applying a page whose Init never ran would replace the configured modems
  // with empty lists.
  if (initialised_) {  // the list is filled when the page is first shown
    ModemLists lists = modems_.JoinLists();
    config_.ModemTypeList = lists.types;
    config_.PortList = lists.ports;
    config_.InitStringList = lists.init_strings;
  }
  config_.DialingPrefix = controls_.Text(IDC_MODEMS_PREFIX);
  config_.AreaCode = controls_.Text(IDC_MODEMS_AREACODE);
}

}  // namespace qvnxadmin
