/*
 * Turns the argument texts into an options value and, as a separate step, checks that value for
 * completeness. Parsing itself reports no errors: unknown pieces are dropped and gaps are left to
 * the check, which hands back a message instead of printing it. The check does not look at Help,
 * so a caller has to test that first; otherwise "-H" alone would yield the address type error.
 */
#include "QVNXImpExp/command_line.h"

#include "platform/base/strings.h"

ImpExpOptions ParseImpExpOptions(const std::vector<std::string>& args) {
  ImpExpOptions options;
  for (const std::string& arg : args) {
    // The length test also protects the two accesses below: "-F" has size 2, so substr(2) gives an
    // empty value instead of throwing.
    if (arg.size() < 2 || arg[0] != '-') continue;
    const std::string value = arg.substr(2);
    switch (qvnx::base::ToUpperAscii(arg[1])) {
      case 'F': options.FileOption = value; break;
      case 'A': options.AddressTypeOption = value; break;
      case 'S': options.ServerOption = value; break;
      case 'E': options.Mode = CommandMode::kExport; break;
      case 'I': options.Mode = CommandMode::kImport; break;
      case 'C': options.Mode = CommandMode::kConvert; break;
      case 'X': options.Mode = CommandMode::kClientExport; break;
      // What was read before stays set: "-E -H -Fx" gives kExport and Help with an empty
      // FileOption.
      case 'H': options.Help = true; return options;
      default: break;
    }
  }
  return options;
}

std::string CheckImpExpOptions(const ImpExpOptions& options) {
  if (options.AddressTypeOption.empty() && options.Mode != CommandMode::kConvert) {
    return "ERROR: No address type specified.  Use -H for help.\n";
  }
  if (options.FileOption.empty() && options.Mode != CommandMode::kClientExport) {
    return "ERROR: No file name specified.  Use -H for help.\n";
  }
  if (options.ServerOption.empty() && options.Mode == CommandMode::kImport) {
    return "ERROR: No primary server name specified.  Use -H for help.\n";
  }
  // Reached only with an address type and a file name, since kNone is exempt from neither test
  // above.
  if (options.Mode == CommandMode::kNone) {
    return "ERROR: Import or Export flag was not specified.  Use -H for help.\n";
  }
  return {};
}

const std::string& ImpExpHelpText() {
  static const std::string text =
      "-Aname  Address name\n"
      "-C      Convert Devices from CSV file to Quorvane 3 client DAT file\n"
      "-E      Export Devices from AD to CSV file\n"
      "-X      Export Devices from AD to Quorvane 4 client DAT file\n"
      "-Fname  Filename to use for import or export\n"
      "-H      Help\n"
      "-I      Import from CSV file to AD\n"
      "-Sname  Name of primary Quorvane/ex server (required only for -I import\n"
      "        command and -X Quorvane 4 export command\n"
      "\n"
      "Import to AD example: QVNXImpExp -I -Fmyfile.csv -APAGE -SMYSERVER\n"
      "Export from AD to CSV example: QVNXImpExp -E -Fmyfile.csv -APAGE\n"
      "Convert from CSV to Quorvane 3 Client DAT example: QVNXImpExp -C -Fmyfile.csv\n"
      "\n";
  return text;
}
