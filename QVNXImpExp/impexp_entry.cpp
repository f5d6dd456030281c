/*
 * Turns the argument list into an exit code: the arguments are parsed, a help request is answered,
 * the options are checked, and only then does RunCommand pass them to the command their mode
 * selects. One console is shared by all steps, and its failure state counts towards the exit code.
 */
#include "QVNXImpExp/impexp_entry.h"

#include "QVNXImpExp/client_export.h"
#include "QVNXImpExp/command_line.h"
#include "QVNXImpExp/console.h"
#include "QVNXImpExp/csv_export.h"
#include "QVNXImpExp/csv_import.h"
#include "QVNXImpExp/pagers_conversion.h"

namespace {

bool RunCommand(const ImpExpOptions& o, ImpExpConsole& console) {
  switch (o.Mode) {
    case CommandMode::kExport: return ExportDevicesToCsv(o.AddressTypeOption, o.FileOption, console);
    case CommandMode::kImport: return ImportDevicesFromCsv(o.AddressTypeOption, o.FileOption, o.ServerOption, console);
    case CommandMode::kConvert: return ConvertCsvToPagersDat(o.FileOption, console);
    // The server comes before the address type here, the reverse of their order in the import
    // call.
    case CommandMode::kClientExport: return ExportClientData(o.ServerOption, o.AddressTypeOption, console);
    case CommandMode::kNone: break;
  }
  return false;
}

}  // namespace

int RunImpExp(const std::vector<std::string>& args, std::FILE* out) {
  ImpExpConsole console(out);
  const ImpExpOptions options = ParseImpExpOptions(args);
  if (options.Help) {
    console.Print(ImpExpHelpText());
    return kImpExpExitOk;
  }
  if (std::string message = CheckImpExpOptions(options); !message.empty()) {
    console.Print(message);
    return kImpExpExitUsage;
  }
  bool ok = RunCommand(options, console);
  // A command that returned true still gives kImpExpExitFailed if the console has noted a failure.
  return ok && !console.failed() ? kImpExpExitOk : kImpExpExitFailed;
}
