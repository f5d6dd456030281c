#pragma once
// The "-C" command: converts a DeviceListCsv file into Pagers.dat in the current directory, one
// LegacyPagerRecord per line (legacy_pager_record.h). Needs no directory and no server.

#include <string>

#include "QVNXImpExp/console.h"
#include "common/csv/device_list_csv.h"
#include "QVNXImpExp/legacy_pager_record.h"

inline constexpr const char* kPagersDatFileName = "Pagers.dat";

// Converts `file`; Pagers.dat is replaced whole (an empty one for a list without devices). False
// when anything was reported: the file could not be opened or none of its device lines could be
// converted (Pagers.dat is then not touched), a line could not be converted (it is left out), the ids
// ran out, or Pagers.dat could not be written.
bool ConvertCsvToPagersDat(const std::string& file, ImpExpConsole& console);

// Fills a new record from one line's columns.
void FillLegacyPagerRecord(const csv::DeviceCsvRow& row, LegacyPagerRecord& record);
