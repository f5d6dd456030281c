/*
 * Runs the page's logic without widgets against a test directory and a Services.dat on a temporary
 * share. SetUp writes two providers and four contacts whose records name them; each test then
 * builds a logic object, calls Initialize, and scripts the provider dialog through the site. Edits
 * and removals must reach the contacts at once, while the file changes only on Apply or on a
 * switch of server. Results are therefore read back from outside the logic, by a new LDAP search
 * or a second CServiceList, and failures are seen as boxes in the scripted prompter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "QVNXAdmin/providers/service_providers_logic.h"
#include "common/access_ui/provider_dialog_model.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "tests/support/provider_share.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace dir = qvnx::directory;
namespace fs = std::filesystem;
using access_ui::ProtocolForm;

const std::string kUsers = "CN=Users,DC=quorvane,DC=test";

// The protocol dialogs answered by a script: each protocol dialog gets `edit` applied and OK.
class ScriptedDialogs : public access_ui::AccessDialogHost {
 public:
  // With `protocol` left empty this counts as a cancelled choice, so a test that wants a new
  // access entry has to set it first.
  std::optional<access_ui::Protocol> SelectProtocol(int) override { return protocol; }
  bool EditAccess(ProtocolForm& form) override {
    // Without a script the form stays as it is and the result is false, which is Cancel.
    if (edit) edit(form);
    return static_cast<bool>(edit);
  }
  bool Confirm(const std::string&, const std::string&) override { return true; }

  std::optional<access_ui::Protocol> protocol;
  std::function<void(ProtocolForm&)> edit;
};

// Keeps the calls in one sequence, so a test can check that the window opens first and closes
// last, and that an untouched vector means no propagation was started.
class RecordingProgress : public providers::PropagationProgress {
 public:
  void Open() override { events.push_back("open"); }
  void ShowDevice(const std::string& dn) override { events.push_back(dn); }
  void Close() override { events.push_back("close"); }
  std::vector<std::string> events;
};

// The page's site: the provider dialog runs on the real model with scripted protocol dialogs.
class TestSite : public providers::ServiceProvidersSite {
 public:
  bool RunProviderDialog(ServiceProviderEntry& entry) override {
    access_ui::ProviderDialogModel model(entry, dialogs);
    // No script means Cancel: the method returns before Accept, so the entry is not rewritten. A
    // script that does nothing is different, since it accepts the entry unchanged and the edit is
    // still carried into the devices.
    if (!dialog) return false;
    dialog(model);
    return model.Accept();
  }
  providers::PropagationProgress& Progress() override { return progress; }
  void CancelToClose() override { ++cancelToClose; }

  ScriptedDialogs dialogs;
  std::function<void(access_ui::ProviderDialogModel&)> dialog;
  RecordingProgress progress;
  // Counted rather than kept as a flag, so a test can tell one call from several.
  int cancelToClose = 0;
};

class ServiceProvidersTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    share_ = fs::path(std::getenv("QVNX_ROOT")) / "shares" / "SRV1" / "QuorvaneEX";
    ASSERT_EQ(qvnx::testing::WriteProviderList("SRV1",
                                               [](CServiceList& seed) {
                                                 // Acme's maximum length 150, page limit 3 and
                                                 // setting 1200 differ from the 0, 0 and 300 in the
                                                 // records of D1 and D2. An edit that changes just
                                                 // the host therefore also shows whether these values
                                                 // are carried.
                                                 ServiceProviderEntry* acme = seed.AddNewEntry();
                                                 acme->Name = "Acme";
                                                 acme->AccessList = "SNPP:old:444:0:0:::230";
                                                 acme->DefaultMaxLength = 150;
                                                 acme->MaxPages = 3;
                                                 acme->CommSettings = "1200";
                                                 ServiceProviderEntry* other = seed.AddNewEntry();
                                                 other->Name = "Other";
                                                 other->AccessList = "TAP:555:300::0:80";
                                               }),
              0u);

    // D1 is alphanumeric, names Acme, and has an outdated PAGE proxy address and a foreign
    // extensionData value. The first must be replaced by an edit and the second must survive it.
    AddEntries(Device("D1", "PAGE:T/SNPP:old:444:0:0:::230/123///0/9/0/ffffff/ff",
               "QVNXRD:123/SNPP:old:444:0:0:::230/7/300//0/8/2/*/Alphanumeric/Acme/9/0/ffffff/ff/1/0/",
               {"SMTP:d1@x.test", "PAGE:A/older"}, "OTHER:1"));
    // D2 is a numeric device of Acme. It has no PAGE proxy address yet, so an edit has to add one.
    AddEntries(Device("D2", "PAGE:N/SNPP:old:444:0:0:::230/456////0/ff/0",
               "QVNXRD:456/SNPP:old:444:0:0:::230/1/300//0/8/2/*/Numeric/Acme/0/0/ff/0/0/0/", {"SMTP:d2@x.test"}, ""));
    // D3 belongs to the provider Other and must stay unchanged when Acme is edited or removed.
    AddEntries(Device("D3", "PAGE:A/TAP:555:300::0:80/789///0/0/0/ffffff/ffffff",
               "QVNXRD:789/TAP:555:300::0:80/1/300//0/8/2/*/Alphanumeric/Other/0/0/ffffff/ffffff/0/0/", {}, ""));
    // D4 names `acme` in lower case, which no provider of the list is called. It shows that
    // devices are matched with regard to case.
    AddEntries(Device("D4", "PAGE:A/x/1///0/0/0/ffffff/ffffff",
               "QVNXRD:1/x/1/300//0/8/2/*/Alphanumeric/acme/0/0/ffffff/ffffff/0/0/", {}, ""));
  }

  // Builds the LDIF of one contact. The foreign extensionData value is written ahead of the
  // record, so the code cannot count on the record being the first value; an empty `otherData`
  // leaves that line out.
  static std::string Device(const std::string& cn, const std::string& target, const std::string& record,
                            const std::vector<std::string>& proxies, const std::string& otherData) {
    std::string ldif = "dn: CN=" + cn + "," + kUsers + "\nobjectClass: contact\ncn: " + cn +
                       "\nextensionName: QVNX\ntargetAddress: " + target + "\n";
    for (const std::string& p : proxies) ldif += "proxyAddresses: " + p + "\n";
    if (!otherData.empty()) ldif += "extensionData: " + otherData + "\n";
    return ldif + "extensionData: " + record + "\n";
  }

  // The values of an attribute, read by a fresh LDAP search of the device.
  std::vector<std::string> Values(const std::string& cn, const char* attribute) {
    std::unique_ptr<dir::DirectorySearch> search;
    std::unique_ptr<dir::SearchResult> rows;
    std::vector<std::string> out;
    EXPECT_EQ(dir::OpenSearch("LDAP://CN=" + cn + "," + kUsers, search), S_OK);
    // Base scope limits the search to the device itself, so there is one row at most.
    search->SetSearchPreferences({dir::SearchScope::kBase, 0});
    EXPECT_EQ(search->ExecuteSearch("(objectClass=contact)", {attribute}, rows), S_OK);
    // The search starts ahead of the first row; GetColumn can deliver values only after this step.
    EXPECT_EQ(rows->GetNextRow(), S_OK);
    std::vector<dir::Value> values;
    // An attribute that the device lacks is no failure here and gives an empty vector.
    if (SUCCEEDED(rows->GetColumn(attribute, values))) {
      for (const dir::Value& v : values) out.push_back(v.text);
    }
    return out;
  }

  // Returns the entry inside the logic's own list, which is what Edit and Remove expect. The
  // pointer must not be used once that entry has been removed.
  ServiceProviderEntry* Named(providers::ServiceProvidersLogic& logic, const std::string& name) {
    return logic.List().FindByName(name);
  }

  fs::path share_;
  // The logic keeps references to this string and to the address type instead of copies. As
  // members of the fixture they outlive the logic objects, which are local to the tests.
  std::string server_ = "SRV1";
  std::string addressType_ = "PAGE";
  TestSite site_;
  qvnx::console::ScriptedPrompter prompter_;
};

TEST_F(ServiceProvidersTest, EditingAProviderRewritesExactlyItsDevices) {
  providers::ServiceProvidersLogic logic(server_, addressType_, site_);
  logic.Initialize();
  ASSERT_TRUE(logic.Editable());
  ASSERT_TRUE(prompter_.boxes.empty());
  // Read before the edit, so the later comparison covers the complete values of the devices that
  // must not change.
  const std::vector<std::string> d3Before = Values("D3", "extensionData");
  const std::vector<std::string> d4Before = Values("D4", "extensionData");

  // Control 1152 holds the host, so the access list goes from `SNPP:old:444...` to
  // `SNPP:newhost:444...`. The script runs when the dialog script on the next line opens access
  // entry 0.
  site_.dialogs.edit = [](ProtocolForm& f) { f.Set(1152, "newhost"); };
  site_.dialog = [](access_ui::ProviderDialogModel& m) { m.Edit(0); };
  logic.Edit(Named(logic, "Acme"));

  const std::string list = "SNPP:newhost:444:0:0:::230";
  // The record takes the provider's access list and values: 300 becomes 1200, the first 0 becomes
  // 150 and the 0 after the 9 becomes 3. What belongs to the device stays, such as the 7 and the
  // 9. The comparison goes by position and expects the record ahead of OTHER:1.
  EXPECT_EQ(Values("D1", "extensionData"),
            (std::vector<std::string>{
                "QVNXRD:123/" + list + "/7/1200//150/8/2/*/Alphanumeric/Acme/9/3/ffffff/ff/1/0/", "OTHER:1"}));
  // The address has its own layout but takes the same values: 0/9/0 becomes 150/9/3.
  EXPECT_EQ(Values("D1", "targetAddress"), std::vector<std::string>{"PAGE:T/" + list + "/123///150/9/3/ffffff/ff"});
  // The old `PAGE:A/older` is replaced by the new target address, not kept beside it, and the SMTP
  // address is left alone.
  EXPECT_EQ(Values("D1", "proxyAddresses"),
            (std::vector<std::string>{"SMTP:d1@x.test", "PAGE:T/" + list + "/123///150/9/3/ffffff/ff"}));
  EXPECT_EQ(Values("D2", "extensionData"),
            std::vector<std::string>{"QVNXRD:456/" + list + "/1/1200//150/8/2/*/Numeric/Acme/0/3/ff/0/0/0/"});
  // In a numeric address only the access list changes. The 150 and the 3 go into the record of D2
  // but not into this form of the address.
  EXPECT_EQ(Values("D2", "targetAddress"), std::vector<std::string>{"PAGE:N/" + list + "/456////0/ff/0"});
  EXPECT_EQ(Values("D2", "proxyAddresses"),
            (std::vector<std::string>{"SMTP:d2@x.test", "PAGE:N/" + list + "/456////0/ff/0"}));
  EXPECT_EQ(Values("D3", "extensionData"), d3Before);
  EXPECT_EQ(Values("D4", "extensionData"), d4Before);  // "acme" is another provider
  EXPECT_TRUE(prompter_.boxes.empty());
  // Every device of the address type with a record is shown (the seed's two devices too).
  const std::vector<std::string>& events = site_.progress.events;
  // Open, Close and six devices: the four of this test and two from the seed. Devices of other
  // providers are shown too, because the pass has to look at a record to learn whose it is.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events.front(), "open");
  EXPECT_EQ(events.back(), "close");
  for (const char* cn : {"CN=D1,", "CN=D2,", "CN=D3,", "CN=D4,"}) {
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [cn](const std::string& e) { return e.starts_with(cn); }), 1)
        << cn;
  }
  // Checked ahead of Apply, which turns Cancel into Close as well and would raise the count.
  EXPECT_EQ(site_.cancelToClose, 1);

  // Apply writes what the page shows.
  logic.Apply();
  CServiceList readBack;
  readBack.SetServer("SRV1");
  ASSERT_EQ(readBack.ReadServiceFile(), 0u);
  std::vector<ServiceProviderEntry*> shown = logic.Items();
  ASSERT_EQ(readBack.GetCount(), shown.size());
  // Equal counts together with a match for each shown entry mean that the file holds neither more
  // nor less than the page.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(*readBack.FindByName(shown[i]->Name), *shown[i]);
  EXPECT_EQ(readBack.FindByName("Acme")->AccessList, list);
}

TEST_F(ServiceProvidersTest, AValueThatWouldShiftTheRecordIsReportedAndThePassGoesOn) {
  providers::ServiceProvidersLogic logic(server_, addressType_, site_);
  logic.Initialize();
  const std::vector<std::string> d1 = Values("D1", "extensionData");
  const std::vector<std::string> d2 = Values("D2", "targetAddress");
  // The slash separates the fields of the record, so `a/b` would become two fields and push all
  // later ones along by one. The value is set directly on the entry and reaches the pass because
  // the dialog accepts it unchanged.
  Named(logic, "Acme")->Password = "a/b";  // a carried value with the record's separator
  site_.dialog = [](access_ui::ProviderDialogModel&) {};
  logic.Edit(Named(logic, "Acme"));
  // The second box is for D2, which shows that the failure on D1 did not end the pass.
  ASSERT_EQ(prompter_.boxes.size(), 2u);  // one per device of the provider
  EXPECT_EQ(prompter_.boxes[0].caption, "Quorvane/ex Administrator");
  EXPECT_TRUE(prompter_.boxes[1].text.starts_with("An error was encountered when attempting to put the Extension Data "
                                                  "for the object LDAP://CN=D2,"))
      << prompter_.boxes[1].text;
  EXPECT_TRUE(prompter_.boxes[1].text.ends_with("will not be reflected in the device's properties."));
  EXPECT_EQ(Values("D1", "extensionData"), d1);
  // The address is left alone too when the record is refused, so the two cannot end up describing
  // different settings.
  EXPECT_EQ(Values("D2", "targetAddress"), d2);
}

TEST_F(ServiceProvidersTest, RemovingAProviderSetsNoneInTheRecordOnly) {
  providers::ServiceProvidersLogic logic(server_, addressType_, site_);
  logic.Initialize();
  const std::vector<std::string> d1Target = Values("D1", "targetAddress");
  const std::vector<std::string> d1Proxies = Values("D1", "proxyAddresses");
  // The question gets no scripted answer, and the removal goes ahead.
  logic.Remove(Named(logic, "Acme"));
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Delete Service");
  EXPECT_EQ(prompter_.boxes[0].text, "Are you sure you want to delete \"Acme\" from the list?");
  // Only the provider's name becomes <None>. The record keeps 300, 0 and 0, so a removal does not
  // carry the provider's 1200, 150 and 3 as an edit would.
  EXPECT_EQ(Values("D1", "extensionData"),
            (std::vector<std::string>{
                "QVNXRD:123/SNPP:old:444:0:0:::230/7/300//0/8/2/*/Alphanumeric/<None>/9/0/ffffff/ff/1/0/", "OTHER:1"}));
  // The device keeps its working address, so it can still be paged through the same access list
  // after its provider is gone from the list.
  EXPECT_EQ(Values("D1", "targetAddress"), d1Target);
  EXPECT_EQ(Values("D1", "proxyAddresses"), d1Proxies);
  EXPECT_EQ(Values("D2", "extensionData"),
            std::vector<std::string>{"QVNXRD:456/SNPP:old:444:0:0:::230/1/300//0/8/2/*/Numeric/<None>/0/0/ff/0/0/0/"});
  EXPECT_EQ(Values("D3", "extensionData")[0].find("/Other/") != std::string::npos, true);
  EXPECT_EQ(logic.List().FindByName("Acme"), nullptr);
  // The devices were changed by Remove, but the file still holds Acme until this call.
  logic.Apply();
  CServiceList readBack;
  readBack.SetServer("SRV1");
  ASSERT_EQ(readBack.ReadServiceFile(), 0u);
  ASSERT_EQ(readBack.GetCount(), 1u);
  EXPECT_EQ(readBack.GetAt(0)->Name, "Other");
}

// A device names its provider by name: after a rename every device of the provider carries the new
// name (and the provider's values), those of the former name as those that already had the new one.
TEST_F(ServiceProvidersTest, RenamingCarriesTheNewNameToEveryDeviceOfTheProvider) {
  // D5 already names `Acme Two`, which no provider is called yet. After the rename it belongs to
  // the provider and must receive its access list and values in place of the `x`.
  AddEntries(Device("D5", "PAGE:A/x/5///0/0/0/ffffff/ffffff",
                    "QVNXRD:5/x/1/300//0/8/2/*/Alphanumeric/Acme Two/0/0/ffffff/ffffff/0/0/", {}, ""));
  providers::ServiceProvidersLogic logic(server_, addressType_, site_);
  logic.Initialize();
  const std::vector<std::string> d3 = Values("D3", "extensionData");
  const std::vector<std::string> d4 = Values("D4", "extensionData");
  // The dialog changes nothing but the name, yet the devices also receive the provider's other
  // values, as with any edit.
  site_.dialog = [](access_ui::ProviderDialogModel& m) { m.SetName("Acme Two"); };
  logic.Edit(Named(logic, "Acme"));
  const std::string list = "SNPP:old:444:0:0:::230";
  EXPECT_EQ(Values("D1", "extensionData"),
            (std::vector<std::string>{
                "QVNXRD:123/" + list + "/7/1200//150/8/2/*/Alphanumeric/Acme Two/9/3/ffffff/ff/1/0/", "OTHER:1"}));
  EXPECT_EQ(Values("D2", "extensionData"),
            std::vector<std::string>{"QVNXRD:456/" + list + "/1/1200//150/8/2/*/Numeric/Acme Two/0/3/ff/0/0/0/"});
  EXPECT_EQ(Values("D5", "extensionData"),
            std::vector<std::string>{"QVNXRD:5/" + list + "/1/1200//150/8/2/*/Alphanumeric/Acme Two/0/3/ffffff/ffffff/0/0/"});
  EXPECT_EQ(Values("D5", "targetAddress"), std::vector<std::string>{"PAGE:A/" + list + "/5///150/0/3/ffffff/ffffff"});
  EXPECT_EQ(Values("D3", "extensionData"), d3);
  EXPECT_EQ(Values("D4", "extensionData"), d4) << "\"acme\" is another name";
  EXPECT_TRUE(prompter_.boxes.empty());
  // Items is sorted when it is asked for, so the new name takes its place there, ahead of Other.
  EXPECT_EQ(logic.Items()[0]->Name, "Acme Two");
}

// While another provider of the list still goes by the former name, its devices stay its own.
TEST_F(ServiceProvidersTest, ARenameLeavesTheDevicesOfAProviderThatKeepsTheFormerName) {
  providers::ServiceProvidersLogic logic(server_, addressType_, site_);
  logic.Initialize();
  // The second Acme is put straight into the list. Whichever of the two the lookup below returns,
  // one provider named Acme remains after the rename.
  logic.List().AddNewEntry()->Name = "Acme";
  const std::vector<std::string> d1 = Values("D1", "extensionData");
  site_.dialog = [](access_ui::ProviderDialogModel& m) { m.SetName("Acme Two"); };
  logic.Edit(Named(logic, "Acme"));
  // D1 names only the former name, so it must be left to the provider that still has it. The
  // record keeps Acme and its old values.
  EXPECT_EQ(Values("D1", "extensionData"), d1);
}

TEST_F(ServiceProvidersTest, AddCancelledGivesItsIdBackAndTouchesNoDevice) {
  providers::ServiceProvidersLogic logic(server_, addressType_, site_);
  logic.Initialize();
  logic.Add();  // no dialog script: Cancel
  // The entry exists while the dialog is open and is taken out again on Cancel, which leaves the
  // two seeded ones.
  EXPECT_EQ(logic.List().GetCount(), 2u);
  site_.dialog = [](access_ui::ProviderDialogModel& m) { m.SetName("New One"); };
  logic.Add();
  ASSERT_EQ(logic.List().GetCount(), 3u);
  // The cancelled entry would have had id 3. The next one gets 3 and not 4, because the free id is
  // worked out from the entries in the list.
  EXPECT_EQ(logic.List().FindByName("New One")->Id, 3);
  // Not even the progress window was opened: a new provider cannot have devices that were assigned
  // to it on this page.
  EXPECT_TRUE(site_.progress.events.empty());
}

TEST_F(ServiceProvidersTest, AFailedReadWarnsAndKeepsTheFileUnwritten) {
  // A local string, because the logic refers to it and the test changes it later to play the part
  // of the General page.
  std::string server = "SRV2";  // no share of that server
  providers::ServiceProvidersLogic logic(server, addressType_, site_);
  logic.Initialize();
  EXPECT_FALSE(logic.Editable());
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Quorvane/ex Administrator");
  EXPECT_TRUE(prompter_.boxes[0].text.starts_with(
      "Unable to read the services data file from \\\\SRV2\\QuorvaneEX\\Services.dat.  "))
      << prompter_.boxes[0].text;
  EXPECT_TRUE(prompter_.boxes[0].text.ends_with(
      "\r\n\r\nAs a result of this error, the service provider list will be unavailable for editing."));
  // Both calls must do nothing to the list while it is not editable.
  logic.Add();
  logic.Apply();
  EXPECT_EQ(logic.List().GetCount(), 0u);
  // Apply still turns Cancel into Close although nothing was written.
  EXPECT_EQ(site_.cancelToClose, 1);

  // The General page names a server whose share exists: the next activation reads it.
  server = "SRV1";
  // The name now differs from the one of the last read, so the file is read again. As that read
  // had failed, there is no list to write to the old server first.
  logic.Activate();
  EXPECT_TRUE(logic.Editable());
  EXPECT_EQ(logic.List().GetCount(), 2u);
}

TEST_F(ServiceProvidersTest, ASwitchOfServerSavesTheOldListFirst) {
  // Two steps up from share_ is the directory of all shares. The new one is made in lower case
  // although the server is called SRV2.
  const fs::path share2 = share_.parent_path().parent_path() / "srv2" / "QuorvaneEX";
  fs::create_directories(share2);
  { std::ofstream(share2 / "Services.dat"); }  // an empty list
  std::string server = "SRV1";
  providers::ServiceProvidersLogic logic(server, addressType_, site_);
  logic.Initialize();
  // Changes the list without Remove, so there is no question and no pass over the devices. The
  // list now differs from the file, and nothing has applied it.
  logic.List().RemoveEntry(Named(logic, "Other"));
  server = "SRV2";
  // The order inside this call matters: the list has to go to SRV1 before the read of SRV2
  // replaces it, or the removal would be lost.
  logic.Activate();
  EXPECT_TRUE(logic.Editable());
  // An empty file is a successful read of no providers, so the page stays editable, unlike with a
  // share that cannot be read.
  EXPECT_EQ(logic.List().GetCount(), 0u);
  CServiceList old;
  old.SetServer("SRV1");
  ASSERT_EQ(old.ReadServiceFile(), 0u);
  // One entry is left, Acme. Without the write during the switch the file of SRV1 would still hold
  // both.
  EXPECT_EQ(old.GetCount(), 1u);
}

}  // namespace
