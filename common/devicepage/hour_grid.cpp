/*
 * Treats two rows of check boxes in the caller's control set as 24-bit masks and applies presses
 * and drags to them. Every lookup goes through one hour-to-id mapping, which the reverse search
 * also uses, so the two directions cannot disagree. The drag state alone is kept outside the
 * control set; a press sets it for the moves that follow.
 */
#include "common/devicepage/hour_grid.h"

#include <string>

namespace devicepage {

namespace {

using qvnx::console::ControlKind;
using qvnx::console::ControlSet;

// The ids run in blocks: weekdays 1089-1102 (hours 0-13), 1106 (14), 1109-1117 (15-23); weekends
// 1118-1138 (0-20), 1141-1143 (21-23).
int WeekdayId(int hour) {
  if (hour <= 13) return 1089 + hour;
  if (hour == 14) return 1106;
  return 1109 + (hour - 15);
}
// Hour 22 gives 1141 + 1 = 1142.
int WeekendId(int hour) { return hour <= 20 ? 1118 + hour : 1141 + (hour - 21); }

int drag_state = 0;

}  // namespace

int HourCellId(HourRow row, int hour) { return row == HourRow::kWeekdays ? WeekdayId(hour) : WeekendId(hour); }

// On false, row and hour are left unwritten, so callers must test the result first.
bool HourCellOf(int id, HourRow& row, int& hour) {
  for (HourRow r : {HourRow::kWeekdays, HourRow::kWeekends}) {
    for (int h = 0; h < 24; ++h) {
      if (HourCellId(r, h) == id) {
        row = r;
        hour = h;
        return true;
      }
    }
  }
  return false;
}

void AddHourCells(ControlSet& controls) {
  for (HourRow r : {HourRow::kWeekdays, HourRow::kWeekends}) {
    for (int h = 0; h < 24; ++h) controls.Add(HourCellId(r, h), ControlKind::kCheckBox, std::to_string(h));
  }
}

uint32_t RowMask(const ControlSet& controls, HourRow row) {
  uint32_t mask = 0;
  for (int h = 0; h < 24; ++h) {
    if (controls.Checked(HourCellId(row, h))) mask |= 1u << h;
  }
  return mask;
}

void SetRowMask(ControlSet& controls, HourRow row, uint32_t mask) {
  for (int h = 0; h < 24; ++h) controls.SetChecked(HourCellId(row, h), (mask >> h) & 1u);
}

void ToggleRow(ControlSet& controls, HourRow row) {
  constexpr uint32_t kAll = 0xffffff;
  // A partly filled row such as 0x00ff00 becomes full first; a second call empties it.
  SetRowMask(controls, row, RowMask(controls, row) == kAll ? 0 : kAll);
}

bool PressHourCell(ControlSet& controls, int id) {
  HourRow row;
  int hour;
  if (!HourCellOf(id, row, hour)) return false;
  const bool on = !controls.Checked(id);
  controls.SetChecked(id, on);
  drag_state = on ? 1 : 0;
  return true;
}

bool DragOverHourCell(ControlSet& controls, int id, bool left_button_down) {
  HourRow row;
  int hour;
  if (!left_button_down || !HourCellOf(id, row, hour)) return false;
  const bool on = drag_state != 0;
  // A cell already in the dragged state reports no change, which spares a repaint.
  if (controls.Checked(id) == on) return false;
  controls.SetChecked(id, on);
  return true;
}

}  // namespace devicepage
