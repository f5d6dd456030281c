/*
 * Turns a command line into calls on one remote object and prints what comes back. Options are
 * read first, then the interface name; PlanCalls then converts the remaining words, guided by the
 * method table, into a list of PlannedCall before the object is created, so a mistyped later
 * method stops the run before the first call is sent. The list is then run in order through
 * CallByTable on that single object, which is why a Snapshot can serve the GetCall after it. Texts
 * go from UTF-8 to Windows-1252 on the way in and back on the way out.
 */
#include "common/rpc/rpc_tool.h"

#include <charconv>
#include <memory>

#include "common/rpc/interface_proxies.h"
#include "common/rpc/interface_table.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"
#include "platform/rpc/client.h"

using qvnx::rpc::Values;

namespace {

constexpr const char* kUsage =
    "usage: qvnx-rpc [--service NAME] [--server HOST[:PORT]] INTERFACE METHOD [ARG...] [METHOD [ARG...]]...\n"
    "interfaces and methods:\n";

// Built from the method table, so a new entry shows up here without a change. Out-values are left
// out because the user does not type them.
void PrintUsage(std::ostream& s) {
  s << kUsage;
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    for (const MethodInfo& m : i.methods) {
      s << "  " << i.name << " " << m.name;
      for (const ParamInfo& p : m.in) s << " " << p.name;
      s << "\n";
    }
  }
}

struct PlannedCall {
  const MethodInfo* method;
  Values in;
};

// A decimal long: optional sign, digits, within 32 bits.
bool ParseLong(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over first.
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The test of ptr refuses trailing characters as in "12x"; ec refuses 2147483648, which does not
  // fit.
  return ec == std::errc() && ptr == end && begin != end;
}

// The calls of the command line after the interface name; false with a message on `err`.
bool PlanCalls(const InterfaceInfo& info, const std::vector<std::string>& words, size_t at,
               std::vector<PlannedCall>& calls, std::ostream& err) {
  while (at < words.size()) {
    const MethodInfo* m = FindMethod(info, words[at]);
    if (m == nullptr) {
      err << "qvnx-rpc: " << info.name << " has no method " << words[at] << "\n";
      return false;
    }
    ++at;
    // Here at is at most words.size(), so the unsigned subtraction cannot wrap. Only a shortage is
    // noticed; a surplus word is taken as the next method name.
    if (words.size() - at < m->in.size()) {
      err << "qvnx-rpc: " << m->name << " takes " << m->in.size() << " arguments:";
      for (const ParamInfo& p : m->in) err << " " << p.name;
      err << "\n";
      return false;
    }
    PlannedCall call{m, {}};
    for (const ParamInfo& p : m->in) {
      const std::string& word = words[at++];
      if (p.kind == ParamKind::kText) {
        call.in.emplace_back(qvnx::base::Utf8ToAnsi(word));
        continue;
      }
      int32_t n = 0;
      if (!ParseLong(word, n)) {
        err << "qvnx-rpc: " << m->name << ": " << p.name << " must be a decimal number, not \"" << word << "\"\n";
        return false;
      }
      call.in.emplace_back(n);
    }
    calls.push_back(std::move(call));
  }
  if (calls.empty()) {
    err << "qvnx-rpc: no method given for " << info.name << "\n";
    return false;
  }
  return true;
}

void PrintResult(HRESULT hr, std::ostream& err) {
  if (hr != S_OK) err << qvnx::base::Format("HRESULT 0x%08X", static_cast<uint32_t>(hr)) << "\n";
}

}  // namespace

int RunRpcTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  qvnx::rpc::Destination where;
  size_t at = 0;
  while (at < args.size() && args[at].rfind("--", 0) == 0) {
    const std::string& option = args[at];
    if (option == "--help") {
      PrintUsage(out);
      return 0;
    }
    // The word after an option is its value whatever it looks like, and a repeated option keeps
    // the last value.
    if ((option != "--service" && option != "--server") || at + 1 >= args.size()) {
      err << "qvnx-rpc: unknown or incomplete option " << option << "\n";
      PrintUsage(err);
      return 1;
    }
    (option == "--service" ? where.service : where.host) = args[at + 1];
    at += 2;
  }
  if (at >= args.size()) {
    PrintUsage(err);
    return 1;
  }
  const InterfaceInfo* info = FindInterface(args[at]);
  if (info == nullptr) {
    err << "qvnx-rpc: unknown interface " << args[at] << "\n";
    PrintUsage(err);
    return 1;
  }
  std::vector<PlannedCall> calls;
  if (!PlanCalls(*info, args, at + 1, calls, err)) return 1;

  std::unique_ptr<qvnx::rpc::RemoteObject> object;
  HRESULT hr = qvnx::rpc::CreateInstance(info->clsid, info->iid, where, object);
  if (FAILED(hr)) {
    err << "qvnx-rpc: cannot create " << info->class_name << "\n";
    PrintResult(hr, err);
    return 1;
  }
  for (const PlannedCall& call : calls) {
    Values results;
    hr = CallByTable(*object, *call.method, call.in, results);
    for (const auto& v : results) {
      if (qvnx::rpc::IsNumber(v)) {
        out << std::get<int32_t>(v) << "\n";
      } else {
        out << qvnx::base::AnsiToUtf8(std::get<std::string>(v)) << "\n";
      }
    }
    PrintResult(hr, err);
    // Success codes other than S_OK let the run go on: GetCall on an empty row prints HRESULT
    // 0x0000000E and the next call still goes out.
    if (FAILED(hr)) return 1;
  }
  out.flush();
  return 0;
}
