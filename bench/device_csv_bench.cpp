// Time of the administration snap-in's "Export Devices..." and "Import Devices..." and of the
// utility's "qvnximpexp -E" and "-I" for 10,000 device contacts against a private slapd, each set
// against the OpenLDAP tools doing the same directory work:
//   export               vs  ldapsearch of the same entries and attributes (paged, 1000 a page);
//   import (new devices) vs  ldapadd of the same entries;
//   import (updates)     vs  ldapadd too (the import of an existing contact reads and rewrites it).
// Prints the seconds of each and the ratio ours / the tool's. A program to run by hand (see
// bench/CMakeLists.txt); it needs slapd and ldap-utils.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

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
const qvnxadmin::devices::ConnectorDeviceContext kConnector{"BEEP", "MYSERVER"};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

void Report(const char* what, double ours, const char* tool, double theirs) {
  std::printf("%-24s %8.2f s   %-12s %8.2f s   ratio %.2f\n", what, ours, tool, theirs, ours / theirs);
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
  const std::string ldif = (work / "devices.ldif").string();
  if (!qvnx::base::WriteFileAtomic(ldif, devicetest::DeviceContactsLdif("BEEP", 0, kDevices))) {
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

  const double ldapadd = Seconds([&] { Run(Tool("add") + "-f " + ldif + " > /dev/null"); });
  const double ldapsearch = Seconds([&] {
    Run(Tool("search") + "-LLL -E pr=1000/noprompt -b " + devicetest::kDomain +
        " '(targetAddress=BEEP:*)' objectClass targetAddress distinguishedName extensionData displayName "
        "mailNickname legacyExchangeDN extensionAttribute1 > " + (work / "search.ldif").string());
  });

  qvnx::console::ScriptedPrompter prompter;
  devicetest::ScriptedWindows windows;
  windows.file = (work / "devices.csv").string();
  const double exportTime = Seconds([&] { qvnxadmin::devices::ExportDevices(kConnector, windows, prompter); });
  const double updateTime = Seconds([&] { qvnxadmin::devices::ImportDevices(kConnector, windows, prompter); });
  Run(Tool("delete") + "-f " + (work / "devices.dns").string());
  const double createTime = Seconds([&] { qvnxadmin::devices::ImportDevices(kConnector, windows, prompter); });

  const std::string impexp = std::string(QVNX_PROGRAM_QVNXIMPEXP) + " -ABEEP -F" + (work / "utility.csv").string();
  const double utilityExport = Seconds([&] { Run(impexp + " -E"); });
  const double utilityUpdate = Seconds([&] { Run(impexp + " -I -SMYSERVER"); });
  Run(Tool("delete") + "-f " + (work / "devices.dns").string());
  const double utilityCreate = Seconds([&] { Run(impexp + " -I -SMYSERVER"); });

  if (prompter.boxes.size() != 3) {
    std::fprintf(stderr, "unexpected boxes: %zu, first: %s\n", prompter.boxes.size(), prompter.boxes[0].text.c_str());
    return 1;
  }
  std::printf("%d device contacts\n", kDevices);
  Report("export", exportTime, "ldapsearch", ldapsearch);
  Report("import (new devices)", createTime, "ldapadd", ldapadd);
  Report("import (updates)", updateTime, "ldapadd", ldapadd);
  Report("qvnximpexp -E", utilityExport, "ldapsearch", ldapsearch);
  Report("qvnximpexp -I (new)", utilityCreate, "ldapadd", ldapadd);
  Report("qvnximpexp -I (updates)", utilityUpdate, "ldapadd", ldapadd);
  return 0;
}
