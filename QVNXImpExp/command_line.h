#pragma once
// The utility's command line: the options, their checks and the help text.
//
// Each argument is one option piece. Only "-" begins an option ("/" begins Linux paths); an argument
// that does not begin with "-" is ignored. The letter after "-" names the option without regard to
// case; the rest of the argument is its value, kept whole (a value may hold "-", "/" and blanks, so
// -F/tmp/my-devices.csv names that file). The program's own path is not an option piece.
//
//   -F<name> file, -A<name> address type, -S<name> server: a later one replaces an earlier one, also
//   with an empty value; -E, -I, -C, -X choose the command (the last one wins, a value after the
//   letter is ignored); -H stops the reading at once and asks for the help text; any other letter is
//   ignored.
//
// Plain functions on values; safe on any thread.

#include <string>
#include <vector>

enum class CommandMode : int {
  kNone = 0,
  kExport = 1,        // -E: directory to a DeviceListCsv file
  kImport = 2,        // -I: a DeviceListCsv file into the directory
  kConvert = 3,       // -C: a DeviceListCsv file to Pagers.dat
  kClientExport = 4,  // -X: ServiceProviders.dat and Devices.dat
};

struct ImpExpOptions {
  std::string FileOption;
  std::string AddressTypeOption;
  std::string ServerOption;
  CommandMode Mode = CommandMode::kNone;
  bool Help = false;
};

// Reads the arguments after the program's path.
ImpExpOptions ParseImpExpOptions(const std::vector<std::string>& args);

// The message of the first check that fails, in this order, or "" when the options are complete:
// no address type (except -C), no file name (except -X), no server name (-I), no command.
std::string CheckImpExpOptions(const ImpExpOptions& options);

// The help text, every line ended by "\n".
const std::string& ImpExpHelpText();
