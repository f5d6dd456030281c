#pragma once
// How the snap-in shows a directory failure (ShowDirectoryError): the report form of
// common/errors/error_text.h in a box captioned "Quorvane/ex Administrator", exclamation icon, OK
// button, through the console the snap-in received at initialisation (or the console's prompter when
// there is none yet). Returns the box's result.

#include <cstdint>
#include <string>

class IConsole;

namespace qvnxadmin {

int ShowDirectoryError(uint32_t code, const std::string& operation, const char* advice);

// The console the reports go through (set by CComponentData::Initialize, cleared by its Destroy).
void SetReportConsole(IConsole* console);
IConsole* ReportConsole();

}  // namespace qvnxadmin
