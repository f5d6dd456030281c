// "Export Devices..." and "Import Devices..." of the snap-in against a private slapd: a thousand device
// contacts exported and imported back unchanged (compared with ldapsearch), an edited list (a new
// device, a changed PIN, a line that fails), and the commands' own failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "QVNXAdmin/devices/device_export_command.h"
#include "QVNXAdmin/devices/device_import_command.h"
#include "QVNXAdmin/devices/tests/device_fixture.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/csv/device_list_csv.h"
#include "common/device/device_record.h"
#include "platform/base/base64.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;
using devicetest::ScriptedWindows;
using qvnx::testing::TextLines;
using qvnxadmin::devices::ConnectorDeviceContext;

// The type is the one Seed writes and Dump filters on, and the server is the one SetUp writes the
// providers for, so a change here has to be made in those places too.
const ConnectorDeviceContext kConnector{"BEEP", "MYSERVER"};

// A test here seeds the directory, runs a command through Export, Import or directly, and judges
// it by the boxes the prompter kept, the progress texts and what the directory holds before and
// after. The files go below work_, and shown_ holds the progress texts of the latest Export or
// Import.
class DeviceCommandsTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    work_ = fs::path(std::getenv("QVNX_ROOT")) / "work";
    fs::create_directories(work_);
    devicetest::WriteProviders("MYSERVER");
  }

  // Devices are numbered from 0, so Seed(6) gives 00000 to 00005. Call it once per test: the LDIF
  // also carries the container CN=Field, and a second call would add that and the same devices
  // again.
  void Seed(int count) {
    AddEntries(devicetest::DeviceContactsLdif("BEEP", 0, count));
  }

  // Every contact of the address type with all its values, as ldapsearch prints them, one text per
  // entry, sorted; inside an entry the attributes are sorted by name (the server may reorder them when
  // an entry is modified), each attribute's values kept in their order.
  std::vector<std::string> Dump() {
    const std::string out = work_ / "dump.ldif";
    // ldif-wrap=no keeps a long value on one line, which the split into lines below relies on, and
    // -LLL leaves out the comments and the version line that would otherwise be taken for parts of
    // an entry. CN=Field has no targetAddress, so the filter passes it over and the number of
    // texts is the number of devices.
    const std::string command = "LDAPNOINIT=1 /usr/bin/ldapsearch -LLL -Q -o ldif-wrap=no -Y EXTERNAL -H '" +
                                slapd().ldapi_uri() + "' -b " + devicetest::kDomain +
                                " '(targetAddress=BEEP:*)' '*' > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string text;
    EXPECT_TRUE(qvnx::base::ReadWholeFile(out, text));
    std::vector<std::string> entries;
    for (size_t at = 0; at < text.size();) {
      // A blank line ends an entry. Where none is found the rest of the text is the last entry,
      // and end + 2 then lies past the text and stops the loop.
      size_t end = text.find("\n\n", at);
      if (end == std::string::npos) end = text.size();
      std::vector<std::string> lines = qvnx::base::Split(text.substr(at, end - at), '\n');
      // The sort starts at the second line so that the dn stays on top. Comparing only up to the
      // first colon treats "cn:" and the base64 form "cn::" as one name, and a stable sort leaves
      // the values of one attribute in the server's order.
      std::stable_sort(lines.begin() + 1, lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find(':')) < b.substr(0, b.find(':'));
      });
      std::string entry;
      for (const std::string& l : lines) entry += l + "\n";
      entries.push_back(entry);
      at = end + 2;
    }
    // As each text begins with its dn line, this orders by DN, and two dumps can be compared index
    // by index whatever order the server answered in.
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  // Runs the export into devices.csv and returns the file's text. Boxes are left for the caller to
  // check, in the prompter it passed; the window checks here hold for a finished command, which
  // must have closed its progress window and taken the wait cursor back.
  std::string Export(qvnx::console::ScriptedPrompter& prompter) {
    ScriptedWindows windows;
    windows.file = (work_ / "devices.csv").string();
    qvnxadmin::devices::ExportDevices(kConnector, windows, prompter);
    EXPECT_FALSE(windows.open);
    EXPECT_FALSE(windows.waiting);
    std::string text;
    EXPECT_TRUE(qvnx::base::ReadWholeFile(windows.file, text));
    shown_ = windows.shown;
    return text;
  }

  // Writes the list to a file, then imports it. The ASSERT lines return from this helper alone, so
  // after one of them fails the calling test goes on, with shown_ still holding the texts of an
  // earlier run.
  void Import(const std::string& contents, qvnx::console::ScriptedPrompter& prompter) {
    ScriptedWindows windows;
    windows.file = (work_ / "import.csv").string();
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(windows.file, contents));
    qvnxadmin::devices::ImportDevices(kConnector, windows, prompter);
    EXPECT_FALSE(windows.open);
    EXPECT_FALSE(windows.waiting);
    ASSERT_EQ(windows.dialogs.size(), 1u);
    EXPECT_EQ(windows.dialogs[0].Title, "Import Device List From");
    shown_ = windows.shown;
  }

  fs::path work_;
  std::vector<std::string> shown_;
};

// Whole entries are compared, so an attribute the import drops, adds or rewrites in another form
// fails the test, even where the list has no column for it.
TEST_F(DeviceCommandsTest, ThousandDevicesExportedAndImportedBackUnchanged) {
  constexpr int kDevices = 1000;
  Seed(kDevices);
  const std::vector<std::string> before = Dump();
  ASSERT_EQ(before.size(), static_cast<size_t>(kDevices));

  qvnx::console::ScriptedPrompter prompter;
  const std::string exported = Export(prompter);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].caption, "Quorvane/ex Administration");
  EXPECT_EQ(prompter.boxes[0].text, "The export of devices is complete.");
  EXPECT_EQ(prompter.boxes[0].style, MB_ICONINFORMATION | MB_OK);
  const std::vector<std::string> lines = TextLines(exported);
  ASSERT_EQ(lines.size(), kDevices + 1u);
  EXPECT_EQ(lines[0], csv::DeviceListCsvHeader());
  EXPECT_EQ(shown_.size(), static_cast<size_t>(kDevices));
  // Lines hold the container, the cut legacy DN and the record's fields as stored.
  const std::string three = "\"CN=Field,DC=quorvane,DC=test\",\"/o=First Organization/ou=First Administrative "
                            "Group\",\"Device, 00003\",\"dev00003\",Numeric,No,\"Gone Provider\","
                            "\"TAP:5550003:1200::0:80\",5500003,,No,80,0,3,a66d13,ffffff,N,\"\"";
  // Device 3 by the fixture's rules: 3 % 7 == 3 puts the comma in its name, an odd number puts it
  // in CN=Field, 3 % 3 == 0 makes it Numeric, and 3 % 4 == 3 names Gone Provider, which the
  // provider list lacks, so its own access list stands. The pin is "55" with 00003, and a66d13 is
  // the low 24 bits of 3 * 2654435761.
  EXPECT_NE(std::find(lines.begin(), lines.end(), three), lines.end());

  prompter.boxes.clear();
  Import(exported, prompter);
  ASSERT_EQ(prompter.boxes.size(), 1u) << prompter.boxes[0].text;
  EXPECT_EQ(prompter.boxes[0].text, "The import of devices is complete.");
  EXPECT_EQ(shown_.size(), static_cast<size_t>(kDevices));
  const std::vector<std::string> after = Dump();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
}

TEST_F(DeviceCommandsTest, ADeviceWhoseNameTheListCannotHoldIsLeftOutWithABoxAndTheRestIsWritten) {
  Seed(2);
  // The literal is broken before "d" because a hex escape takes in every hex digit after it:
  // "\xB3d" would be read as one number too large for a char.
  const std::string lodz = "\xC5\x81\xC3\xB3" "d\xC5\xBA Pager";  // "Łódź Pager": not in Windows-1252
  AddEntries("dn:: " + qvnx::base::Base64Encode("CN=" + lodz + ",CN=Users," + devicetest::kDomain) +
             "\nobjectClass: contact\ncn:: " + qvnx::base::Base64Encode(lodz) + "\ndisplayName:: " +
             qvnx::base::Base64Encode(lodz) +
             "\nmailNickname: lodz\ntargetAddress: BEEP:A/TAP:1/1///80/0/0/ffffff/ffffff\nextensionName: QVNX\n"
             "extensionData:: " +
             qvnx::base::Base64Encode("QVNXRD:1/TAP:1/0///80////Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/") + "\n\n");
  qvnx::console::ScriptedPrompter prompter;
  const std::vector<std::string> lines = TextLines(Export(prompter));
  EXPECT_EQ(lines.size(), 3u);  // the header and the two seeded devices
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_NE(prompter.boxes[0].text.find(".  Its names hold characters that the device list cannot hold"),
            std::string::npos)
      << prompter.boxes[0].text;
  EXPECT_EQ(prompter.boxes[0].style, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(prompter.boxes[1].text, "The export of devices is complete.");
}

TEST_F(DeviceCommandsTest, EditedListCreatesChangesAndReportsTheFailingLine) {
  Seed(6);
  qvnx::console::ScriptedPrompter prompter;
  std::vector<std::string> lines = TextLines(Export(prompter));
  ASSERT_EQ(lines.size(), 7u);
  const std::vector<std::string> before = Dump();

  // Device 00001 (in CN=Field, "Acme Paging") gets a new PIN.
  auto one = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("\"Device 00001\"") != std::string::npos; });
  ASSERT_NE(one, lines.end());
  const std::string oldPin = ",5500001,";
  ASSERT_NE(one->find(oldPin), std::string::npos) << *one;
  one->replace(one->find(oldPin), oldPin.size(), ",7777777,");
  // Device 00003's provider is not in the list: with its Access List column emptied it keeps its own.
  auto three = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("\"Device, 00003\"") != std::string::npos; });
  ASSERT_NE(three, lines.end());
  const std::string ownList = ",\"TAP:5550003:1200::0:80\",";
  ASSERT_NE(three->find(ownList), std::string::npos) << *three;
  three->replace(three->find(ownList), ownList.size(), ",\"\",");
  lines.push_back("\"CN=Users,DC=quorvane,DC=test\",\"/o=Org\",\"Brand New\",\"brandnew\",N,No,\"Beep Co\",\"\","
                  "4242,,No,,Y,0,ff00,0,N,\"\"");
  lines.push_back("\"CN=Nowhere,DC=quorvane,DC=test\",\"\",\"Lost Pager\",\"lost\",Alphanumeric,No,\"\","
                  "\"TAP:5551212\",1,,No,80,0,0,ffffff,ffffff,N,\"\"");
  std::string edited;
  for (const std::string& l : lines) edited += l + "\r\n";

  prompter.boxes.clear();
  Import(edited, prompter);
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[0].caption, qvnxadmin::kAdminCaption);
  EXPECT_EQ(prompter.boxes[0].style, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_TRUE(prompter.boxes[0].text.starts_with(
      "An error was encountered when attempting to create the device object Lost Pager.  A failure occurred when "
      "obtaining an interface for the directory object LDAP://CN=Nowhere,DC=quorvane,DC=test.  "))
      << prompter.boxes[0].text;
  EXPECT_TRUE(prompter.boxes[0].text.ends_with(
      "\r\n\r\nPlease be sure you have sufficient rights to the AD.  As a result of this error, the device cannot be "
      "created."))
      << prompter.boxes[0].text;
  EXPECT_EQ(prompter.boxes[1].text, "The import of devices is complete.");
  // The failing row is the last one, so its name here shows that the progress text is set whether
  // or not the device can be created.
  EXPECT_EQ(shown_.back(), "Lost Pager");

  // The changed PIN is in the record and the address; the provider's access list stays.
  const std::string oneDn = "CN=Device 00001," + std::string(devicetest::kFieldContainer);
  const std::vector<std::string> data = AttributeValues(oneDn, "extensionData");
  ASSERT_FALSE(data.empty());
  EXPECT_TRUE(data[0].starts_with("QVNXRD:7777777/TAP:5559999:2400::0:100;SNPP:snpp.example:444:1:0:::100/1/"))
      << data[0];
  EXPECT_EQ(AttributeValues(oneDn, "targetAddress"),
            std::vector<std::string>{"BEEP:T/TAP:5559999:2400::0:100;SNPP:snpp.example:444:1:0:::100/7777777///100/0/2/"
                                     "3779b1/ffffff"});
  // The new device, numeric, with the provider's access list.
  const std::string newDn = "CN=Brand New,CN=Users," + std::string(devicetest::kDomain);
  EXPECT_EQ(AttributeValues(newDn, "targetAddress"), std::vector<std::string>{"BEEP:N/DTMF:5550000:8:2:*/4242////1/ff00/0"});
  EXPECT_EQ(AttributeValues(newDn, "proxyAddresses"), std::vector<std::string>{"BEEP:N/DTMF:5550000:8:2:*/4242////1/ff00/0"});
  // The list holds "/o=Org" and the alias brandnew; the import adds "/cn=Recipients/cn=" and the
  // alias, which is the part the export cuts off.
  EXPECT_EQ(AttributeValues(newDn, "legacyExchangeDN"), std::vector<std::string>{"/o=Org/cn=Recipients/cn=brandnew"});
  EXPECT_EQ(AttributeValues(newDn, "extensionAttribute1"), std::vector<std::string>{"0,"});
  // Every other device is as it was.
  std::vector<std::string> after = Dump();
  ASSERT_EQ(after.size(), before.size() + 1);
  size_t unchanged = 0;
  // A dn occurs once, so each old entry adds 1 if it is found unchanged and 0 if not. Of the 6
  // seeded, only device 00001 differs, giving 5; device 00003 counts as unchanged although its
  // Access List column was emptied.
  for (const std::string& entry : before) unchanged += std::count(after.begin(), after.end(), entry);
  EXPECT_EQ(unchanged, before.size() - 1);
}

// The copied row keeps the alias dev00001, which device 00001 holds. The import must neither
// create a second contact with it nor take the row as a change to device 00001.
TEST_F(DeviceCommandsTest, ACopiedRowWithANewNameAndPinChangesNoDevice) {
  Seed(2);
  qvnx::console::ScriptedPrompter prompter;
  const std::string exported = Export(prompter);
  const std::vector<std::string> lines = TextLines(exported);
  ASSERT_EQ(lines.size(), 3u);
  auto one = std::find_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("\"Device 00001\"") != std::string::npos; });
  ASSERT_NE(one, lines.end());
  std::string copy = *one;
  copy.replace(copy.find("Device 00001"), 12, "Device Copy");
  copy.replace(copy.find(",5500001,"), 9, ",7777777,");
  const std::vector<std::string> before = Dump();

  prompter.boxes.clear();
  Import(exported + copy + "\r\n", prompter);
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_TRUE(prompter.boxes[0].text.starts_with(
      "An error was encountered when attempting to import line 4 of the import file (the device object Device "
      "Copy).  The device contact CN=Device 00001," + std::string(devicetest::kFieldContainer) +
      " holds its alias already; no device was created or changed from it."))
      << prompter.boxes[0].text;
  EXPECT_EQ(prompter.boxes[1].text, "The import of devices is complete.");
  EXPECT_EQ(Dump(), before);
}

// An empty path from the file dialog stands for a cancelled choice, which ends the command without
// a box. In all four cases the command stops before the progress window opens, and no completion
// box follows.
TEST_F(DeviceCommandsTest, CancelledUnreadableAndUnwritableFiles) {
  Seed(2);
  struct Case {
    const char* label;
    bool exporting;
    std::string file;
    std::string box;  // "" for none
  };
  const std::vector<Case> cases = {
      {"export cancelled", true, "", ""},
      {"import cancelled", false, "", ""},
      {"import file missing", false, (work_ / "missing.csv").string(), "Unable to open the import file."},
      {"export into a missing directory", true, (work_ / "no" / "devices.csv").string(),
       "Unable to create the export file " + (work_ / "no" / "devices.csv").string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    qvnx::console::ScriptedPrompter prompter;
    ScriptedWindows windows;
    windows.file = c.file;
    if (c.exporting) {
      qvnxadmin::devices::ExportDevices(kConnector, windows, prompter);
    } else {
      qvnxadmin::devices::ImportDevices(kConnector, windows, prompter);
    }
    ASSERT_EQ(windows.dialogs.size(), 1u) << c.label;
    EXPECT_EQ(windows.dialogs[0].Save, c.exporting) << c.label;
    EXPECT_TRUE(windows.progress.empty()) << c.label;
    EXPECT_FALSE(windows.waiting) << c.label;
    if (c.box.empty()) {
      EXPECT_TRUE(prompter.boxes.empty()) << c.label;
    } else {
      ASSERT_EQ(prompter.boxes.size(), 1u) << c.label;
      EXPECT_EQ(prompter.boxes[0].text, c.box) << c.label;
      EXPECT_EQ(prompter.boxes[0].style, MB_ICONEXCLAMATION | MB_OK) << c.label;
    }
  }
}

TEST_F(DeviceCommandsTest, AnotherTypeGivesTheHeaderAloneAndAFailedExportKeepsTheOldFile) {
  Seed(3);
  qvnx::console::ScriptedPrompter prompter;
  ScriptedWindows windows;
  windows.file = (work_ / "devices.csv").string();
  qvnxadmin::devices::ExportDevices({"beep", "MYSERVER"}, windows, prompter);  // the type is compared exactly
  std::string text;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(windows.file, text));
  EXPECT_EQ(text, csv::DeviceListCsvHeaderLine());
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(windows.progress.size(), 1u);
  EXPECT_EQ(windows.progress[0].Caption, "Export Text Message Device List");

  // The directory goes away: the export cannot start, says so, and the file is left as it was.
  slapd().Stop();
  prompter.boxes.clear();
  // The same windows object gives the same path, so the file of the first export is the one at
  // risk. An export that emptied its target before asking the directory would fail the comparison
  // after this.
  qvnxadmin::devices::ExportDevices(kConnector, windows, prompter);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].caption, qvnxadmin::kAdminCaption);
  EXPECT_NE(prompter.boxes[0].text.find("default naming context"), std::string::npos) << prompter.boxes[0].text;
  ASSERT_TRUE(qvnx::base::ReadWholeFile(windows.file, text));
  EXPECT_EQ(text, csv::DeviceListCsvHeaderLine());
}

}  // namespace
