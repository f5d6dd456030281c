/*
 * Turns command-line arguments into registry calls and their results into text. RunRegTool has the
 * arguments parsed into a Command and hands it to Query, Add or Delete, which open the key through
 * OpenKey and then work on it. Problems travel as exceptions, UsageError for bad syntax and
 * Failure for the rest, and RunRegTool turns both into a message and exit status 1. Arguments and
 * output are UTF-8 while the registry holds Windows-1252, so names and texts are converted on the
 * way in and out.
 */
#include "platform/registry/tools/reg_tool.h"

#include <istream>
#include <optional>
#include <ostream>

#include "platform/base/cp1252.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace qvnx::registry {

namespace {

using qvnx::base::HexDigit;

using base::EqualsNoCase;

constexpr const char* kUsage =
    "Usage:\n"
    "  qvnx-reg query  KEY [/v NAME | /ve]\n"
    "  qvnx-reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]\n"
    "  qvnx-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "\n"
    "  KEY   HKLM\\path or HKCR\\path (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT)\n"
    "  /v    value name; /ve the default (empty) value name; /va all values of the key\n"
    "  /t    REG_SZ (default), REG_EXPAND_SZ, REG_DWORD, REG_MULTI_SZ, REG_BINARY\n"
    "  /s    separator of REG_MULTI_SZ strings (default the two characters \\0)\n"
    "  /d    data: REG_DWORD decimal or 0x hex, REG_BINARY hex digits\n"
    "  /f    overwrite or delete without asking\n"
    "The store is $QVNX_ROOT/registry.\n";

// Carries no text, because the handler prints the same line and the usage for each syntax error.
class UsageError {};

// The optional members tell "not given" from "given but empty". Add relies on this: a REG_DWORD
// without /d becomes 0, while an empty /d is refused.
struct Command {
  std::string verb;
  std::string key;
  std::optional<std::string> value;  // /v NAME or /ve ("")
  bool all_values = false;           // /va
  std::optional<std::string> type;
  std::optional<std::string> separator;
  std::optional<std::string> data;
  bool force = false;
};

// `name` comes without its prefix. Both / and - are accepted and case is ignored, so -V is the
// same as /v.
bool IsSwitch(const std::string& arg, const char* name) {
  return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && EqualsNoCase(arg.substr(1), name);
}

Command ParseCommand(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError{};
  Command cmd;
  cmd.verb = base::ToLower(args[0]);
  cmd.key = args[1];
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` past the operand, so the loop does not read it as a switch. The operand is taken
    // as it stands: "/v /f" names a value "/f" and does not set `force`.
    auto next = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError{};
      return args[++i];
    };
    // Refuses a second use of a switch. /v and /ve fill the same slot, so giving both is an error
    // as well.
    auto once = [](std::optional<std::string>& slot, std::string v) {
      if (slot) throw UsageError{};
      slot = std::move(v);
    };
    if (IsSwitch(a, "v")) once(cmd.value, next());
    else if (IsSwitch(a, "ve")) once(cmd.value, "");
    else if (IsSwitch(a, "va")) cmd.all_values = true;
    else if (IsSwitch(a, "t")) once(cmd.type, next());
    else if (IsSwitch(a, "s")) once(cmd.separator, next());
    else if (IsSwitch(a, "d")) once(cmd.data, next());
    else if (IsSwitch(a, "f")) cmd.force = true;
    else throw UsageError{};
  }
  // One value and all values exclude each other; because /ve fills `value` too, this covers both
  // ways to name one.
  if (cmd.all_values && cmd.value) throw UsageError{};
  return cmd;
}

// A key that was deleted after it was opened is reported like one that was not found, since the
// user can do nothing different about it.
std::string ErrorText(uint32_t err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_KEY_DELETED:
      return "The system was unable to find the specified registry key or value.";
    case ERROR_ACCESS_DENIED:
      return "Access is denied (" + (base::RootDirectory() / "registry").string() + ").";
    case ERROR_CANTREAD:
      return "The registry store " + (base::RootDirectory() / "registry").string() +
             " could not be read (damaged file?).";
    case ERROR_CANTWRITE:
      return "The registry store " + (base::RootDirectory() / "registry").string() + " could not be written.";
    case ERROR_INVALID_PARAMETER:
      return "Invalid key or value name.";
    default:
      return "Registry error " + std::to_string(err) + ".";
  }
}

// Returns null for a type without a name here, so callers must check, as PrintValue does.
// ParseType can skip the check because it passes only types that are listed.
const char* TypeName(uint32_t type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return nullptr;
  }
}

// The counterpart of ParseData: for the types that add accepts, the text of a well-formed value
// can be given back to /d with the default separator.
std::string DataText(const RegValue& v) {
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return base::AnsiToUtf8(v.data);
    case REG_DWORD:
      if (v.data.size() == 4) {
        uint32_t n = 0;
        // The four bytes are stored lowest first, so the loop starts at the last one. Bytes 00 02
        // 00 00 give 0, 0, 2 and then 0x200. The cast to unsigned char keeps bytes from 0x80 up
        // from being sign-extended into the higher bits.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
        return base::Format("0x%x", n);
      }
      // Data of another length has no number to show, so its bytes are printed in stored order
      // without 0x.
      return base::HexEncode(v.data, /*upper=*/true);
    case REG_MULTI_SZ: {
      std::string out;
      for (const auto& s : SplitMultiString(v.data)) {
        // The two characters \0 go between strings and not after the last: "a" and "bc" print as
        // a\0bc.
        if (!out.empty()) out += "\\0";
        out += base::AnsiToUtf8(s);
      }
      return out;
    }
    default:
      return base::HexEncode(v.data, /*upper=*/true);
  }
}

// The columns are set apart by four spaces. A type without a name is shown by number, so type 11
// prints as REG_0xb.
void PrintValue(std::ostream& out, const std::string& name, const RegValue& v) {
  const char* type = TypeName(v.type);
  out << "    " << (name.empty() ? "(Default)" : base::AnsiToUtf8(name)) << "    "
      << (type ? std::string(type) : base::Format("REG_0x%x", v.type)) << "    " << DataText(v) << "\n";
}

std::string FullKeyName(const RegKey& key) {
  std::string root = key.hive() == Hive::kClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
  // The root of a hive is printed without a trailing backslash.
  return key.path().empty() ? root : root + "\\" + base::AnsiToUtf8(key.path());
}

// Asks a yes/no question; true for yes. Without a terminal the caller must give /f.
bool Confirm(const std::string& question, std::ostream& out, std::istream* in) {
  // Nothing is printed in this case; NotConfirmed tests the same null pointer to choose the
  // message that asks for /f.
  if (in == nullptr) return false;
  out << question << " (Yes/No)? " << std::flush;
  std::string answer;
  // End of input without a line counts as no, so a closed terminal deletes or overwrites nothing.
  if (!std::getline(*in, answer)) return false;
  std::string_view a = base::Trim(answer);
  return EqualsNoCase(a, "y") || EqualsNoCase(a, "yes");
}

struct Failure {
  std::string text;
};

// Throws on an error code, so a sequence of calls stops at the first one that fails and the steps
// after it are skipped.
void Check(uint32_t err) {
  if (err != ERROR_SUCCESS) throw Failure{ErrorText(err)};
}

// Does not return, so the callers need no exit of their own between a refused question and the
// change it guards.
void NotConfirmed(std::istream* in) {
  throw Failure{in == nullptr ? "Confirmation needed: give /f to run without asking."
                              : "The operation was cancelled."};
}

// These five types are the ones that can be written. Others, such as REG_NONE, can be shown by
// query but are refused here.
uint32_t ParseType(const std::string& name) {
  for (uint32_t t : {REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_MULTI_SZ, REG_BINARY}) {
    if (EqualsNoCase(name, TypeName(t))) return t;
  }
  throw Failure{"Invalid type \"" + name + "\"."};
}

// Works on the text alone and does not touch the registry, which lets Add run it before the key is
// created.
RegValue ParseData(uint32_t type, const std::string& data, const std::optional<std::string>& separator) {
  switch (type) {
    case REG_DWORD: {
      // An empty /d is a mistake, not a 0 (a value given without /d is 0, as reg.exe stores it).
      if (data.empty()) throw Failure{"Invalid value for REG_DWORD: \"\"."};
      std::string_view d = data;
      uint64_t base = 10;
      // More than two characters are required, so a bare "0x" stays decimal and is then refused at
      // its x.
      if (d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) {
        d.remove_prefix(2);
        base = 16;
      }
      uint64_t n = 0;
      for (char c : d) {
        int digit = HexDigit(c);
        // The comparison with `base` is needed because HexDigit also accepts a to f, which are not
        // digits of a decimal number.
        if (digit < 0 || static_cast<uint64_t>(digit) >= base) {
          throw Failure{"Invalid value for REG_DWORD: \"" + data + "\"."};
        }
        n = n * base + static_cast<uint64_t>(digit);
        // Testing after each digit keeps `n` far below the 64-bit limit, however long the input
        // is. For 4294967296 the first nine digits give 429496729, and the last makes the value
        // one more than the largest REG_DWORD.
        if (n > 0xFFFFFFFFu) throw Failure{"REG_DWORD value out of range: \"" + data + "\"."};
      }
      return DwordValue(static_cast<uint32_t>(n));
    }
    case REG_BINARY: {
      // Tested before decoding so that "abc" gets a message about pairs, while "0g" gets the one
      // about bad digits.
      if (data.size() % 2 != 0) throw Failure{"REG_BINARY data needs pairs of hex digits."};
      std::string bytes;
      if (!qvnx::base::HexDecode(data, bytes)) throw Failure{"Invalid hex digits in REG_BINARY data."};
      return RegValue{REG_BINARY, bytes};
    }
    case REG_MULTI_SZ: {
      // The default is a backslash followed by the digit 0, as typed on a command line, and not a
      // NUL byte.
      std::string sep = separator ? *separator : "\\0";
      // The size is counted in bytes of UTF-8, so a separator outside ASCII has more than one and
      // is refused.
      if (separator && separator->size() != 1) throw Failure{"The separator (/s) must be one character."};
      std::vector<std::string> parts;
      std::string ansi = base::Utf8ToAnsi(data);
      size_t start = 0;
      // The loop ends once `start` reaches the end, so a trailing separator adds no empty string:
      // "a\0" gives just a. Two separators in a row do leave an empty part, as in "a\0\0b". Empty
      // data gives an empty list.
      while (start < ansi.size()) {
        size_t end = ansi.find(sep, start);
        if (end == std::string::npos) end = ansi.size();
        parts.push_back(ansi.substr(start, end - start));
        start = end + sep.size();
      }
      for (const auto& p : parts) {
        // An empty string marks the end of the list in REG_MULTI_SZ data, so the strings after it
        // would be lost on reading.
        if (p.empty()) throw Failure{"REG_MULTI_SZ data cannot hold an empty string."};
      }
      return MultiStringValue(parts);
    }
    default:
      return RegValue{type, base::Utf8ToAnsi(data)};
  }
}

// Only add creates a missing key; query and delete fail on it, so a mistyped path leaves no key
// behind. `hive` has no value until ParseKeyPath succeeds, hence the throw before its first use.
void OpenKey(const Command& cmd, RegKey& key) {
  Hive hive;
  std::string path;
  if (!ParseKeyPath(base::Utf8ToAnsi(cmd.key), hive, path)) {
    throw Failure{"Invalid key name \"" + cmd.key + "\": it must start with HKLM\\ or HKCR\\."};
  }
  if (cmd.verb == "add") Check(key.Create(hive, path));
  else Check(key.Open(hive, path));
}

void Query(const Command& cmd, std::ostream& out) {
  if (cmd.type || cmd.data || cmd.separator || cmd.all_values || cmd.force) throw UsageError{};
  RegKey key;
  OpenKey(cmd, key);
  // Printed before the value is looked up, so a missing value still leaves this heading on `out`
  // while the error goes to `err`. The name has the stored spelling, not the typed one.
  out << "\n" << FullKeyName(key) << "\n";
  if (cmd.value) {
    RegValue v;
    std::string name = base::Utf8ToAnsi(*cmd.value);
    Check(key.QueryValue(name, v));
    PrintValue(out, name, v);
    out << "\n";
    return;
  }
  std::vector<std::pair<std::string, RegValue>> values;
  Check(key.EnumValues(values));
  for (const auto& [name, v] : values) PrintValue(out, name, v);
  std::vector<std::string> subkeys;
  Check(key.EnumSubKeys(subkeys));
  out << "\n";
  // EnumSubKeys returns bare names, so the full name of the parent is put in front of each.
  for (const auto& s : subkeys) out << FullKeyName(key) << "\\" << base::AnsiToUtf8(s) << "\n";
}

// Checks the switches and the data first, then opens or creates the key, and asks about an
// existing value last.
void Add(const Command& cmd, std::ostream& out, std::istream* in) {
  if (cmd.all_values) throw UsageError{};
  uint32_t type = cmd.type ? ParseType(*cmd.type) : REG_SZ;
  if (cmd.separator && type != REG_MULTI_SZ) throw UsageError{};
  // With a key alone, add just creates it. Any of /v, /ve, /t or /d means a value is to be
  // written, and without a name that is the default value.
  bool sets_value = cmd.value || cmd.type || cmd.data;
  // Bad data is refused before anything is created.
  RegValue value = ParseData(type, cmd.data.value_or(type == REG_DWORD ? "0" : ""), cmd.separator);
  std::string name = base::Utf8ToAnsi(cmd.value.value_or(""));
  RegKey key;
  OpenKey(cmd, key);
  if (!sets_value) return;
  RegValue existing;
  // With /f the old value is not even looked up. Otherwise the question is asked only if one was
  // found, and the order of the conditions keeps a new value from causing a prompt.
  if (!cmd.force && key.QueryValue(name, existing) == ERROR_SUCCESS &&
      !Confirm("Value " + (name.empty() ? std::string("(Default)") : *cmd.value) + " exists, overwrite", out, in)) {
    NotConfirmed(in);
  }
  Check(key.SetValue(name, value));
}

// Deletes one value, the values of the key, or the key itself, depending on the switches. Each
// branch asks its question before its first change.
void Delete(const Command& cmd, std::ostream& out, std::istream* in) {
  if (cmd.type || cmd.data || cmd.separator) throw UsageError{};
  RegKey key;
  OpenKey(cmd, key);
  if (cmd.value) {
    std::string name = base::Utf8ToAnsi(*cmd.value);
    RegValue existing;
    // Looked up before asking, so the user is told that the value is missing and is not asked
    // about something that does not exist.
    Check(key.QueryValue(name, existing));
    if (!cmd.force && !Confirm("Delete the registry value " + (name.empty() ? std::string("(Default)") : *cmd.value),
                               out, in)) {
      NotConfirmed(in);
    }
    Check(key.DeleteValue(name));
  } else if (cmd.all_values) {
    if (!cmd.force && !Confirm("Delete all values under the registry key " + FullKeyName(key), out, in)) {
      NotConfirmed(in);
    }
    // The list is read after the answer, so it includes values added while the question was open.
    // Deleting works from this copy and not from the key being changed. If one deletion fails,
    // those before it stay done.
    std::vector<std::pair<std::string, RegValue>> values;
    Check(key.EnumValues(values));
    for (const auto& entry : values) Check(key.DeleteValue(entry.first));
  } else {
    // A path like "HKLM" is valid and opens, so the root has to be refused here, before the
    // question and even with /f.
    if (key.path().empty()) throw Failure{"The root of a hive cannot be deleted."};
    if (!cmd.force && !Confirm("Permanently delete the registry key " + FullKeyName(key), out, in)) {
      NotConfirmed(in);
    }
    // Removes the key together with the subkeys below it.
    Check(DeleteTree(key.hive(), key.path()));
  }
}

}  // namespace

// Returns 0 on success and 1 after a reported error. `in` may be null, which means that no
// question can be asked.
int RunRegTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream* in) {
  // Handled before ParseCommand, which would refuse a single argument as bad syntax. Help goes to
  // `out` with status 0, whereas the usage after an error goes to `err`.
  if (args.size() == 1 && (args[0] == "/?" || args[0] == "-?" || args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  try {
    Command cmd = ParseCommand(args);
    if (cmd.verb == "query") {
      Query(cmd, out);
      // Returns here so that the success line printed after add and delete is not mixed into the
      // listing.
      return 0;
    }
    if (cmd.verb == "add") Add(cmd, out, in);
    else if (cmd.verb == "delete") Delete(cmd, out, in);
    else throw UsageError{};
    out << "The operation completed successfully.\n";
    return 0;
  } catch (const UsageError&) {
    err << "ERROR: Invalid syntax.\n" << kUsage;
  } catch (const Failure& f) {
    err << "ERROR: " << f.text << "\n";
  }
  return 1;
}

}  // namespace qvnx::registry
