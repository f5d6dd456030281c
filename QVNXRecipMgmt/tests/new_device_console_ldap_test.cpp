// The device snap-ins in the console, below the widgets, against a private slapd: both libraries
// registered with qvnx-regsvr; New > Text Messaging Device on an organizational unit creates the
// device contact and opens its sheet; the contact extension adds the device page to device contacts
// only; the trace is written only while a Shift key is held.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "QVNXConsole/core/console_core.h"
#include "QVNXConsole/tools/regsvr.h"
#include "platform/console/dialog.h"
#include "QVNXConsole/core/extension_manager.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnx::console;
namespace dir = qvnx::directory;

const char* kPagersPath = "Active Directory Users and Computers/quorvane.test/Pagers";
const std::string kPagersDn = "OU=Pagers,DC=quorvane,DC=test";

// Fills the new-device dialog as a user would and presses OK (or Cancel).
struct DialogScript {
  DialogScript(std::string n, std::string a, bool c = false) : name(std::move(n)), alias(std::move(a)), cancel(c) {}
  std::string name, alias;
  bool cancel;
  std::vector<std::string> groups, types;  // what the dialog offered
  int operator()(DialogBase& d) {
    if (!d.OnInitDialog()) return IDCANCEL;
    groups = d.controls().Get(1004).items;
    types = d.controls().Get(1002).items;
    d.controls().SetText(1000, name);
    d.OnControlChanged(1000);
    d.controls().SetText(1001, alias);
    d.OnControlChanged(1001);
    if (cancel || !d.controls().Enabled(IDOK)) {
      d.OnCancel();
    } else {
      d.OnOK();
    }
    return d.result();
  }
};

class DeviceSnapins : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    std::ostringstream out, err;
    ASSERT_EQ(RunRegsvr({QVNXRECIPMGMT_PLUGIN}, out, err), 0) << err.str();
    ASSERT_EQ(RunRegsvr({QVNXRECIPDATA_PLUGIN}, out, err), 0) << err.str();
    std::string error;
    ASSERT_TRUE(slapd().AddLdif("dn: " + kPagersDn + "\nobjectClass: organizationalUnit\nou: Pagers\n", &error)) << error;
    // The seed's connector names SRV1: its share holds an empty provider file, so the device page opens
    // without a box.
    const std::filesystem::path share = std::filesystem::path(std::getenv("QVNX_ROOT")) / "shares/SRV1/QuorvaneEX";
    std::filesystem::create_directories(share);
    std::ofstream(share / "Services.dat").flush();
  }
  void TearDown() override {
    SetDialogRunner(nullptr);
    SetKeyStateSource(nullptr);
    SlapdFixture::TearDown();
  }

  void AddContact(const std::string& cn, const std::string& extension_name) {
    std::string error;
    ASSERT_TRUE(slapd().AddLdif("dn: CN=" + cn + "," + kPagersDn + "\nobjectClass: contact\ncn: " + cn +
                                    "\ndisplayName: " + cn + "\n" +
                                    (extension_name.empty() ? "" : "extensionName: " + extension_name + "\n"),
                                &error))
        << error;
  }

  // The entries under the OU whose mailNickname is `alias`: DN and the named attributes' first values.
  std::vector<std::map<std::string, std::vector<std::string>>> Search(const std::string& alias) {
    std::vector<std::map<std::string, std::vector<std::string>>> found;
    std::unique_ptr<dir::DirectorySearch> search;
    EXPECT_EQ(dir::OpenSearch("LDAP://" + kPagersDn, search), S_OK);
    if (!search) return found;
    std::unique_ptr<dir::SearchResult> rows;
    const std::vector<std::string> names = {"distinguishedName", "objectClass",    "displayName",   "mailNickname",
                                            "targetAddress",     "proxyAddresses", "extensionName", "legacyExchangeDN"};
    EXPECT_EQ(search->ExecuteSearch("(mailNickname=" + dir::EscapeFilterValue(alias) + ")", names, rows), S_OK);
    while (rows && rows->GetNextRow() == S_OK) {
      std::map<std::string, std::vector<std::string>> entry;
      for (const std::string& n : names) {
        std::vector<dir::Value> values;
        if (rows->GetColumn(n, values) == S_OK) {
          for (const dir::Value& v : values) entry[n].push_back(v.text);
        }
      }
      found.push_back(entry);
    }
    return found;
  }

  // The texts of the trace events (id 1000 of the source QVNXRecipMgmt) in the event log file, which the
  // plugin writes with its own copy of the event log code.
  static std::vector<std::string> TraceEvents() {
    std::ifstream log(std::filesystem::path(std::getenv("QVNX_ROOT")) / "eventlog/Application.log");
    std::vector<std::string> texts;
    for (std::string line; std::getline(log, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
      if (fields.size() >= 6 && fields[1] == "QVNXRecipMgmt" && fields[4] == "1000") texts.push_back(fields[5]);
    }
    return texts;
  }

  static const MenuEntry* NewDeviceItem(const std::vector<MenuEntry>& menu) {
    for (const MenuEntry& e : menu) {
      if (e.text == "Text Messaging Device") return &e;
    }
    return nullptr;
  }
};

// One test for the whole command: once a plugin has used the directory it stays loaded in the process
// (dlclose does not unload it), with its directory session to this test's server.
TEST_F(DeviceSnapins, NewDeviceOnAnOrganizationalUnitCreatesTheContactAndOpensItsSheet) {
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  core.AddRoots();
  const HSCOPEITEM ou = core.FindPath(kPagersPath);
  ASSERT_NE(ou, 0) << core.last_error();
  const std::vector<MenuEntry> menu = core.ContextMenu(ou);
  const MenuEntry* item = NewDeviceItem(menu);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->status, "Create a new text messaging recipient for the Quorvane/ex Connector");
  EXPECT_EQ(item->command, 2);
  EXPECT_EQ(item->insertion_point, CCM_INSERTIONPOINTID_PRIMARY_NEW);

  DialogScript script{"Night, #1 Desk", "night1"};
  SetDialogRunner([&](DialogBase& d) { return script(d); });
  SetKeyStateSource([](int key) { return key == VK_RSHIFT; });
  std::vector<PropertySheetModel*> opened;
  core.on_sheet_opened = [&](PropertySheetModel* sheet) { opened.push_back(sheet); };
  core.Select(ou);
  ASSERT_TRUE(core.result().rows.empty());
  core.RunMenuCommand(ou, *item);
  ASSERT_EQ(core.result().rows.size(), 1u) << "the console refreshed the container's list";
  EXPECT_EQ(core.result().rows[0].texts.at(0), "Night, #1 Desk");

  EXPECT_EQ(script.groups, (std::vector<std::string>{"First Organization/First Administrative Group"}));
  EXPECT_EQ(script.types, (std::vector<std::string>{"PAGE"})) << "no template is marked: PAGE stands in";
  const auto found = Search("night1");
  ASSERT_EQ(found.size(), 1u);
  const auto& contact = found[0];
  // The name is escaped as a DN value: the comma cannot split the name.
  EXPECT_EQ(contact.at("distinguishedName"), (std::vector<std::string>{"CN=Night\\, #1 Desk," + kPagersDn}));
  EXPECT_EQ(contact.at("objectClass").back(), "contact");
  EXPECT_EQ(contact.at("displayName"), (std::vector<std::string>{"Night, #1 Desk"}));
  EXPECT_EQ(contact.at("targetAddress"), (std::vector<std::string>{"PAGE:new"}));
  EXPECT_EQ(contact.at("proxyAddresses"), (std::vector<std::string>{"PAGE:new"}));
  EXPECT_EQ(contact.at("extensionName"), (std::vector<std::string>{"QVNX"}));
  EXPECT_EQ(contact.at("legacyExchangeDN"),
            (std::vector<std::string>{"/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=night1"}));

  ASSERT_EQ(opened.size(), 1u) << "the sheet of the new contact opens";
  ASSERT_EQ(opened[0]->page_count(), 1u) << "the device page, once: no page for the container itself";
  EXPECT_EQ(opened[0]->page(0).Title(), "Text Messaging Device");
  EXPECT_EQ(opened[0]->title(), "Night, #1 Desk");

  std::vector<std::string> trace = TraceEvents();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "Opening container LDAP://" + kPagersDn);
  EXPECT_EQ(trace[1], "Creating object Night, #1 Desk");

  // Without Shift nothing is traced; a leading "#" is escaped too.
  SetKeyStateSource(nullptr);
  script = DialogScript{"#2", "two"};
  core.RunMenuCommand(ou, *item);
  EXPECT_EQ(TraceEvents().size(), trace.size()) << "no further trace event";
  const auto second = Search("two");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].at("distinguishedName"), (std::vector<std::string>{"CN=\\#2," + kPagersDn}));
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text;

  const size_t sheets_before = opened.size();

  // Cancel creates nothing; a name that exists already is reported and opens no sheet.
  script = DialogScript{"Day Desk", "day", true};
  core.RunMenuCommand(ou, *item);
  EXPECT_TRUE(Search("day").empty());
  EXPECT_EQ(opened.size(), sheets_before);

  AddContact("Day Desk", "");
  script.cancel = false;
  core.RunMenuCommand(ou, *item);
  EXPECT_EQ(opened.size(), sheets_before);
  ASSERT_EQ(prompter.boxes.size(), 1u) << prompter.boxes.back().caption << ": " << prompter.boxes.back().text;
  EXPECT_EQ(prompter.boxes[0].caption, "Quorvane/ex Pager Manangement");
  EXPECT_EQ(prompter.boxes[0].style, static_cast<uint32_t>(MB_ICONEXCLAMATION | MB_OK));
  EXPECT_EQ(prompter.boxes[0].text.rfind(
                "An error was encountered when attempting to create the pager object Day Desk.  Object creation failed. ",
                0),
            0u)
      << prompter.boxes[0].text;
  for (PropertySheetModel* sheet : opened) core.CloseSheet(sheet);
  core.Shutdown();
  EXPECT_GE(manager.UnloadUnused(), 1);
}

TEST_F(DeviceSnapins, DevicePageOnlyOnDeviceContactsAndNoMenuItemOnTheDomain) {
  AddContact("Plain", "");
  AddContact("Lower", "qvnx");
  AddContact("Other", "QVNX2");
  AddContact("Device", "QVNX");
  ExtensionManager manager;
  ConsoleCore core(manager);
  core.AddRoots();
  const HSCOPEITEM domain = core.FindPath("Active Directory Users and Computers/quorvane.test");
  ASSERT_NE(domain, 0) << core.last_error();
  EXPECT_EQ(NewDeviceItem(core.ContextMenu(domain)), nullptr) << "a domain is neither container nor OU";
  EXPECT_NE(NewDeviceItem(core.ContextMenu(core.FindPath("Active Directory Users and Computers/quorvane.test/Users"))),
            nullptr)
      << "a container offers it";

  const HSCOPEITEM ou = core.FindPath(kPagersPath);
  core.Select(ou);
  const ResultPane& pane = core.result();
  EXPECT_EQ(core.OpenProperties(ou), nullptr) << "no contact is pending: the OU's sheet has no device page";
  int with_page = 0;
  for (size_t i = 0; i < pane.rows.size(); ++i) {
    const std::string name = pane.rows[i].texts.at(0);
    PropertySheetModel* sheet = core.OpenRowProperties(i);
    if (name == "Device") {
      ASSERT_NE(sheet, nullptr);
      ASSERT_EQ(sheet->page_count(), 1u);
      EXPECT_EQ(sheet->page(0).Title(), "Text Messaging Device");
      ++with_page;
      core.CloseSheet(sheet);
    } else {
      EXPECT_EQ(sheet, nullptr) << name << " is no device contact";
    }
  }
  EXPECT_EQ(with_page, 1);
  core.Shutdown();
  EXPECT_GE(manager.UnloadUnused(), 1);
}

}  // namespace
