// Time of the administration snap-in's "Export Devices..." and "Import Devices..." and of the
// utility's "qvnximpexp -E" and "-I" for 10,000 device contacts against a private slapd, each set
// against the OpenLDAP tools doing the same directory work:
//   export               vs  ldapsearch of the same entries and attributes (paged, 1000 a page);
//   import (new devices) vs  ldapadd of the same entries;
//   import (updates)     vs  ldapadd too (the import of an existing contact reads and rewrites it).
// How a ratio is made: the programs of one group (the tool, the snap-in, the utility) run in turns,
// round after round, each from the same directory state (every export reads the entries as ldapadd
// left them; every import of new devices and every ldapadd starts from a directory emptied of them;
// every import of updates finds them present, as the tool's LDIF and the imports write them alike).
// For each program the bench prints the median and the fastest of its runs; the ratio is ours / the
// tool's, of the medians and of the fastest runs. Taking turns spreads a loaded machine's swings
// over every program alike; one run of each would not.
// A program to run by hand (see bench/CMakeLists.txt); it needs slapd and ldap-utils.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QVNXAdmin/devices/device_export_command.h"
#include "QVNXAdmin/devices/device_import_command.h"
#include "QVNXAdmin/devices/tests/device_fixture.h"
#include "platform/base/files.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "platform/directory/ldap_settings.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDevices = 10'000;
constexpr int kExportRounds = 11;
constexpr int kImportRounds = 5;
const qvnxadmin::devices::ConnectorDeviceContext kConnector{"BEEP", "MYSERVER"};

// One program of a group: `prepare` (not timed) sets the directory state it starts from, `work` is
// timed; `seconds` gathers one time per round.
struct Contender {
  const char* name;
  std::function<void()> prepare;
  std::function<void()> work;
  std::vector<double> seconds;

  double Median() const {
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
  double Fastest() const { return *std::min_element(seconds.begin(), seconds.end()); }
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs every contender once a round, in turns; odd rounds go in the reverse order so that no program
// always follows the same one.
void RunRounds(int rounds, const std::vector<Contender*>& group) {
  for (int round = 0; round < rounds; ++round) {
    std::vector<Contender*> order = group;
    if (round % 2 == 1) std::reverse(order.begin(), order.end());
    for (Contender* c : order) {
      if (c->prepare) c->prepare();
      c->seconds.push_back(Seconds(c->work));
    }
  }
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

void PrintHeader() {
  std::printf("%-24s %15s   %-12s %15s   %s\n", "", "median (min) s", "tool", "median (min) s",
              "ratio of medians (of mins)");
}

void Report(const char* what, const Contender& ours, const Contender& tool) {
  std::printf("%-24s %6.3f (%6.3f)   %-12s %6.3f (%6.3f)   %.2f (%.2f)\n", what, ours.Median(), ours.Fastest(),
              tool.name, tool.Median(), tool.Fastest(), ours.Median() / tool.Median(),
              ours.Fastest() / tool.Fastest());
}

}  // namespace

int main() {
  qvnx::testing::TempRoot root;
  qvnx::testing::SlapdServer slapd;
  std::string error;
  if (!slapd.Start(true, &error)) {
    std::fprintf(stderr, "slapd: %s\n", error.c_str());
    return 1;
  }
  if (qvnx::directory::WriteLdapSettings(slapd.ExternalSettings()) != 0) {
    std::fprintf(stderr, "device_csv_bench: the directory settings could not be written\n");
    return 1;
  }
  qvnx::directory::SetProvider(nullptr);
  devicetest::WriteProviders("MYSERVER");

  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  // The LDIF starts with CN=Field, added once; the timed adds load the devices alone.
  const std::string fullLdif = devicetest::DeviceContactsLdif("BEEP", 0, kDevices);
  const size_t firstDevice = fullLdif.find("\n\n") + 2;
  const std::string fieldLdif = (work / "field.ldif").string();
  const std::string ldif = (work / "devices.ldif").string();
  if (!qvnx::base::WriteFileAtomic(fieldLdif, fullLdif.substr(0, firstDevice)) ||
      !qvnx::base::WriteFileAtomic(ldif, fullLdif.substr(firstDevice))) {
    std::fprintf(stderr, "device_csv_bench: %s could not be written\n", ldif.c_str());
    return 1;
  }
  std::string dns;
  for (int i = 0; i < kDevices; ++i) {
    dns += "CN=" + qvnx::directory::EscapeDnValue(devicetest::DeviceName(i)) + "," + devicetest::DeviceContainer(i) + "\n";
  }
  if (!qvnx::base::WriteFileAtomic(work / "devices.dns", dns)) {
    std::fprintf(stderr, "device_csv_bench: devices.dns could not be written\n");
    return 1;
  }
  const std::string tool = "LDAPNOINIT=1 /usr/bin/ldap%s -Q -Y EXTERNAL -H '" + slapd.ldapi_uri() + "' ";
  auto Tool = [&tool](const char* name) {
    std::string t = tool;
    t.replace(t.find("%s"), 2, name);
    return t;
  };
  const auto addDevices = [&] { Run(Tool("add") + "-f " + ldif + " > /dev/null"); };
  const auto deleteDevices = [&] { Run(Tool("delete") + "-f " + (work / "devices.dns").string()); };
  Run(Tool("add") + "-f " + fieldLdif + " > /dev/null");
  addDevices();

  qvnx::console::ScriptedPrompter prompter;
  devicetest::ScriptedWindows windows;
  windows.file = (work / "devices.csv").string();
  const std::string impexp = std::string(QVNX_PROGRAM_QVNXIMPEXP) + " -ABEEP -F" + (work / "utility.csv").string();

  Contender ldapsearch{"ldapsearch", {}, [&] {
    Run(Tool("search") + "-LLL -E pr=1000/noprompt -b " + devicetest::kDomain +
        " '(targetAddress=BEEP:*)' objectClass targetAddress distinguishedName extensionData displayName "
        "mailNickname legacyExchangeDN extensionAttribute1 > " + (work / "search.ldif").string());
  }};
  Contender snapinExport{"export", {}, [&] { qvnxadmin::devices::ExportDevices(kConnector, windows, prompter); }};
  Contender utilityExport{"qvnximpexp -E", {}, [&] { Run(impexp + " -E"); }};
  RunRounds(kExportRounds, {&ldapsearch, &snapinExport, &utilityExport});

  Contender ldapadd{"ldapadd", deleteDevices, addDevices};
  Contender snapinUpdate{"import (updates)", {}, [&] { qvnxadmin::devices::ImportDevices(kConnector, windows, prompter); }};
  Contender snapinCreate{"import (new)", deleteDevices, snapinUpdate.work};
  Contender utilityUpdate{"qvnximpexp -I (updates)", {}, [&] { Run(impexp + " -I -SMYSERVER"); }};
  Contender utilityCreate{"qvnximpexp -I (new)", deleteDevices, utilityUpdate.work};
  RunRounds(kImportRounds, {&ldapadd, &snapinUpdate, &snapinCreate, &utilityUpdate, &utilityCreate});

  const size_t snapinRuns = kExportRounds + 2 * kImportRounds;
  if (prompter.boxes.size() != snapinRuns) {
    std::fprintf(stderr, "unexpected boxes: %zu, first: %s\n", prompter.boxes.size(),
                 prompter.boxes.empty() ? "" : prompter.boxes[0].text.c_str());
    return 1;
  }
  std::printf("%d device contacts; exports %d runs each, imports %d runs each, taken in turns\n", kDevices,
              kExportRounds, kImportRounds);
  PrintHeader();
  Report("export", snapinExport, ldapsearch);
  Report("import (new devices)", snapinCreate, ldapadd);
  Report("import (updates)", snapinUpdate, ldapadd);
  Report("qvnximpexp -E", utilityExport, ldapsearch);
  Report("qvnximpexp -I (new)", utilityCreate, ldapadd);
  Report("qvnximpexp -I (updates)", utilityUpdate, ldapadd);
  return 0;
}
