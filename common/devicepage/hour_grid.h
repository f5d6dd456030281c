#pragma once
// The grid of allowable messaging times: two rows ("Weekdays", "Weekends") of 24 hour cells, cell n
// standing for hour n. Cells are check-box controls of the page's control set; this file maps them to
// their ids and to the HourMask values, toggles a whole row, and holds the drag rule of the cells
// (pressing flips a cell and remembers the state it gave; moving over a cell with the button held
// gives it that state). One page thread: the drag state is shared by every page of the process.

#include <cstdint>

#include "platform/console/control_set.h"

namespace devicepage {

enum class HourRow { kWeekdays, kWeekends };

// The control id of hour cell `hour` (0-23) of a row.
int HourCellId(HourRow row, int hour);
// The row and hour of a cell id; false for any other id.
bool HourCellOf(int id, HourRow& row, int& hour);

// Declares the 48 cells (all off).
void AddHourCells(qvnx::console::ControlSet& controls);
// Bit n set exactly when cell n of the row is on.
uint32_t RowMask(const qvnx::console::ControlSet& controls, HourRow row);
// Cell n on exactly when bit n is set.
void SetRowMask(qvnx::console::ControlSet& controls, HourRow row, uint32_t mask);
// Any cell off: all on; otherwise all off.
void ToggleRow(qvnx::console::ControlSet& controls, HourRow row);

// The mouse rule of a cell: a press flips it and remembers the new state; a move over a cell with the
// left button down gives it the remembered state. Both return whether the cell changed.
bool PressHourCell(qvnx::console::ControlSet& controls, int id);
bool DragOverHourCell(qvnx::console::ControlSet& controls, int id, bool left_button_down);

}  // namespace devicepage
