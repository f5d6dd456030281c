// The Exchange connector answering envelopes, set up as scripts/run-exchange sets it up (its private
// slapd, indexed as the README advises, with the monitor database) and delivering through a relay on
// loopback (aiosmtpd, as the tests run it), so every page is accepted and answered with a delivery report.
// For each count of extra device contacts given (added to the directory before the measure, on top of
// those of the counts before it), N envelopes (default 200) for the device contact "SMS Four" are dropped
// into MTS-OUT one after the other. Prints, for each count, the delivery and non-delivery reports written,
// the directory requests per envelope (operations slapd's monitor counted while they were answered) and
// the median and 90th percentile of the time from an envelope's drop to its report in the transfer
// agent's spool: the report file's write time less the time the drop began, so neither the pace of the
// drops nor the polling of the spool adds to it.
// A program to run by hand (see bench/CMakeLists.txt):
//   qvnx_exchange_reports_bench [-n ENVELOPES] [CONTACTS ...]     (contacts: default 10000 50000)
// It needs slapd, ldap-utils and python3-aiosmtpd; the programs come from the build tree it was built in.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/files.h"
#include "tests/support/program_runner.h"
#include "tests/support/smtp_test_server.h"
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
const std::string kUsers = "CN=Users,DC=quorvane,DC=test";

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

// Device contacts `from` to `to` - 1, as the snap-in makes them: each with its device address as target
// and proxy address, in mixed case as typed.
bool AddContacts(const std::string& uri, const fs::path& file, int from, int to) {
  std::string ldif;
  for (int i = from; i < to; ++i) {
    const std::string n = std::to_string(i);
    const std::string device = "PAGE:A/SMTP:%p@sms.example/6" + std::string(7 - std::min<size_t>(7, n.size()), '0') + n +
                               "///80/0/0/ffffff/ffffff";
    ldif += "dn: CN=Bench Pager " + n + "," + kUsers + "\nobjectClass: contact\ncn: Bench Pager " + n +
            "\ndisplayName: Bench Pager " + n + "\nmailNickname: bench" + n + "\ntargetAddress: " + device +
            "\nproxyAddresses: " + device + "\nlegacyExchangeDN: " + kRecipients + "bench" + n + "\n\n";
  }
  if (!qvnx::base::WriteFileAtomic(file, ldif)) return false;
  const qvnx::testing::ProgramResult added =
      RunProgram("/usr/bin/ldapmodify", {"-a", "-Q", "-H", uri, "-Y", "EXTERNAL", "-f", file.string()});
  if (added.exit_code != 0) std::fprintf(stderr, "ldapmodify: %s\n", added.output.c_str());
  return added.exit_code == 0;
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

struct Measure {
  int reported = 0;
  int delivered = 0;  // of those, delivery reports
  double dropping = 0;
  std::vector<double> times;
};

// Drops `count` envelopes whose subjects begin with `prefix` and waits for their reports.
Measure DropAndWait(const fs::path& root, const std::string& prefix, int count) {
  std::map<std::string, Clock::time_point> dropped;
  std::map<std::string, double> latency;
  Measure m;
  const fs::path file = root / "envelope.txt";
  const fs::path spool = root / "mapi" / "store" / "submitted";
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::string subject = prefix + std::to_string(i);
    if (!qvnx::base::WriteFileAtomic(file, Envelope(subject))) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return m;
    }
    dropped[subject] = Clock::now();
    RunProgram(kMta, {"drop", file.string()});
  }
  m.dropping = std::chrono::duration<double>(Clock::now() - start).count();
  // A list line: the message id first, then the class, the subject quoted last.
  qvnx::testing::WaitUntil(600000, [&] {
    std::istringstream lines(RunProgram(kMta, {"list", "submitted"}).output);
    for (std::string line; std::getline(lines, line);) {
      const size_t open = line.rfind("\"" + prefix);
      if (open == std::string::npos) continue;
      const std::string subject = line.substr(open + 1, line.size() - open - 2);
      std::error_code ec;
      const fs::file_time_type written = fs::last_write_time(spool / (line.substr(0, line.find(' ')) + ".msg"), ec);
      if (ec || dropped.count(subject) == 0 || latency.count(subject) != 0) continue;
      latency[subject] = std::chrono::duration<double>(written - dropped[subject]).count();
      m.delivered += line.find("REPORT.IPM.NOTE.DR") != std::string::npos ? 1 : 0;
    }
    if (latency.size() != static_cast<size_t>(count)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return latency.size() == static_cast<size_t>(count);
  });
  m.reported = static_cast<int>(latency.size());
  for (const auto& [subject, seconds] : latency) m.times.push_back(seconds);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int envelopes = 200;
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
      envelopes = std::max(1, std::atoi(argv[++i]));
    } else {
      counts.push_back(std::max(0, std::atoi(argv[i])));
    }
  }
  if (counts.empty()) counts = {10000, 50000};
  std::sort(counts.begin(), counts.end());

  qvnx::testing::TempRoot root;
  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  qvnx::testing::SmtpTestServer relay;
  if (!relay.started()) return 1;
  RunProgram(kReg, {"add", "HKLM\\SOFTWARE\\Quorvane\\Mail", "/v", "RelayHost", "/t", "REG_SZ", "/d", "127.0.0.1", "/f"});
  RunProgram(kReg, {"add", "HKLM\\SOFTWARE\\Quorvane\\Mail", "/v", "RelayPort", "/t", "REG_DWORD", "/d",
                    std::to_string(relay.port()), "/f"});
  ::setenv("QVNX_BUILD", fs::path(kMta).parent_path().parent_path().parent_path().c_str(), 1);
  BackgroundProgram script("/usr/bin/setsid", {std::string(QVNX_BENCH_SOURCE_ROOT) + "/scripts/run-exchange"});
  if (!qvnx::testing::WaitUntil(120000, [&] { return EventLog(root.path()).find("\t1034\t") != std::string::npos; })) {
    std::fprintf(stderr, "the connector did not start\n%s", EventLog(root.path()).c_str());
    return 1;
  }
  const std::string uri = DirectoryUri();
  if (uri.empty() || Operations(uri).count("") == 0) {
    std::fprintf(stderr, "no monitor counts from %s\n", uri.c_str());
    return 1;
  }

  bool complete = true;
  int added = 0;
  for (int contacts : counts) {
    const auto adding = std::chrono::steady_clock::now();
    if (contacts > added && !AddContacts(uri, root.path() / "contacts.ldif", added, contacts)) return 1;
    const double addSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - adding).count();
    added = std::max(added, contacts);
    const std::map<std::string, long> first = Operations(uri), before = Operations(uri);
    const Measure m = DropAndWait(root.path(), "Bench " + std::to_string(contacts) + "-", envelopes);
    const std::map<std::string, long> after = Operations(uri);

    std::printf("extra contacts %d (added in %.1f s): envelopes %d, reported %d (%d delivery reports), dropped in %.1f s\n",
                contacts, addSeconds, envelopes, m.reported, m.delivered, m.dropping);
    // Each count costs what the second one before the drops cost (before - first); it is taken off.
    for (const auto& [kind, total] : after) {
      const long spent = total - before.at(kind) - (before.at(kind) - first.at(kind));
      std::printf("  directory requests per envelope%s%s: %.1f\n", kind.empty() ? "" : ", ", kind.c_str(),
                  static_cast<double>(spent) / static_cast<double>(envelopes));
    }
    std::printf("  drop to report: p50 %.3f s, p90 %.3f s\n", Percentile(m.times, 0.5), Percentile(m.times, 0.9));
    std::fflush(stdout);
    complete = complete && m.reported == envelopes && m.delivered == envelopes;
  }
  ::kill(-script.pid(), SIGINT);
  qvnx::testing::ProgramResult ended;
  script.Wait(120000, ended);
  fs::current_path(previous);
  return complete ? 0 : 1;
}
