// The Exchange connector answering envelopes, set up as scripts/run-exchange sets it up (its private
// slapd, indexed as the README advises, with the monitor database): N envelopes (default 500) for the
// device contact "SMS Four" dropped into MTS-OUT one after the other. Prints the directory requests per
// envelope (operations slapd's monitor counted while they were answered) and the median and 90th
// percentile of the time from an envelope's drop to its report in the transfer agent's spool: the report
// file's write time less the time the drop began, so neither the pace of the drops nor the polling of the
// spool adds to it.
// A program to run by hand (see bench/CMakeLists.txt): qvnx_exchange_reports_bench [N]. It needs slapd
// and ldap-utils; the programs come from the build tree it was built in.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/files.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
// The clock of file write times, so that a drop time and a report file's time compare.
using Clock = fs::file_time_type::clock;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::RunProgram;

const std::string kMta = QVNX_BENCH_MTA;
const std::string kReg = QVNX_BENCH_REG;
const std::string kRecipients = "/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=";

std::string EventLog(const fs::path& root) {
  std::string text;
  (void)qvnx::base::ReadWholeFile(root / "eventlog" / "Application.log", text);  // no log yet: no events
  return text;
}

// The ldapi URI of the script's slapd, as the directory settings hold it.
std::string DirectoryUri() {
  const std::string out =
      RunProgram(kReg, {"query", "HKLM\\SOFTWARE\\Quorvane\\Directory", "/v", "ServerURI"}).output;
  const size_t at = out.find("ldapi://");
  return at == std::string::npos ? std::string() : out.substr(at, out.find_first_of(" \t\r\n", at) - at);
}

// Operations slapd has taken on so far, by kind ("Bind", "Search" ...) and in all ("").
std::map<std::string, long> Operations(const std::string& uri) {
  std::istringstream lines(RunProgram("/usr/bin/ldapsearch", {"-LLL", "-Q", "-H", uri, "-Y", "EXTERNAL", "-b",
                                                               "cn=Operations,cn=Monitor", "(objectClass=*)",
                                                               "monitorOpInitiated"})
                               .output);
  std::map<std::string, long> counts;
  std::string kind;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("dn: cn=", 0) == 0) kind = line.substr(7, line.find(',') - 7);
    if (line.rfind("monitorOpInitiated: ", 0) == 0) counts[kind == "Operations" ? "" : kind] = std::atol(line.c_str() + 20);
  }
  return counts;
}

std::string Envelope(const std::string& subject) {
  const std::string sender = "sender = Alice Admin <EX:" + kRecipients + "alice>\n";
  return "[envelope]\n[recipient]\nname = SMS Four\naddress = EX:" + kRecipients +
         "sms4\nPR_RESPONSIBILITY = yes\nPR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = yes\n[content]\n" + sender +
         "subject = " + subject + "\nbody = " + subject + "\n";
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  qvnx::testing::TempRoot root;
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  ::setenv("QVNX_BUILD", fs::path(kMta).parent_path().parent_path().parent_path().c_str(), 1);
  BackgroundProgram script("/usr/bin/setsid", {std::string(QVNX_BENCH_SOURCE_ROOT) + "/scripts/run-exchange"});
  if (!qvnx::testing::WaitUntil(120000, [&] { return EventLog(root.path()).find("\t1034\t") != std::string::npos; })) {
    std::fprintf(stderr, "the connector did not start\n%s", EventLog(root.path()).c_str());
    return 1;
  }
  const std::string uri = DirectoryUri();
  const std::map<std::string, long> first = Operations(uri), before = Operations(uri);
  if (first.count("") == 0 || uri.empty()) {
    std::fprintf(stderr, "no monitor counts from %s\n", uri.c_str());
    return 1;
  }

  std::map<std::string, Clock::time_point> dropped;
  std::map<std::string, double> latency;
  const fs::path file = root.path() / "envelope.txt";
  const fs::path spool = root.path() / "mapi" / "store" / "submitted";
  for (int i = 0; i < count; ++i) {
    const std::string subject = "Bench " + std::to_string(i);
    if (!qvnx::base::WriteFileAtomic(file, Envelope(subject))) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    dropped[subject] = Clock::now();
    RunProgram(kMta, {"drop", file.string()});
  }
  const double dropping = std::chrono::duration<double>(Clock::now() - dropped.begin()->second).count();
  // A list line: the message id first, the subject quoted last.
  qvnx::testing::WaitUntil(600000, [&] {
    std::istringstream lines(RunProgram(kMta, {"list", "submitted"}).output);
    for (std::string line; std::getline(lines, line);) {
      const size_t open = line.rfind("\"Bench ");
      if (open == std::string::npos) continue;
      const std::string subject = line.substr(open + 1, line.size() - open - 2);
      std::error_code ec;
      const fs::file_time_type written = fs::last_write_time(spool / (line.substr(0, line.find(' ')) + ".msg"), ec);
      if (!ec && dropped.count(subject) != 0 && latency.count(subject) == 0)
        latency[subject] = std::chrono::duration<double>(written - dropped[subject]).count();
    }
    if (latency.size() != static_cast<size_t>(count)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return latency.size() == static_cast<size_t>(count);
  });
  const std::map<std::string, long> after = Operations(uri);
  std::vector<double> times;
  for (const auto& [subject, seconds] : latency) times.push_back(seconds);

  std::printf("envelopes %d, reported %zu, dropped in %.1f s\n", count, latency.size(), dropping);
  // Each count costs what the second one before the drops cost (before - first); it is taken off.
  for (const auto& [kind, total] : after) {
    const long spent = total - before.at(kind) - (before.at(kind) - first.at(kind));
    std::printf("directory requests per envelope%s%s: %.1f\n", kind.empty() ? "" : ", ", kind.c_str(),
                static_cast<double>(spent) / static_cast<double>(count));
  }
  std::printf("drop to report: p50 %.3f s, p90 %.3f s\n", Percentile(times, 0.5), Percentile(times, 0.9));
  ::kill(-script.pid(), SIGINT);
  qvnx::testing::ProgramResult ended;
  script.Wait(120000, ended);
  fs::current_path(previous);
  return latency.size() == static_cast<size_t>(count) ? 0 : 1;
}
