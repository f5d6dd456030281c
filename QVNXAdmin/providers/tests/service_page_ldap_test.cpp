// The Service Providers page in the connector's sheet: the list it shows, an edit carried into a device,
// the file written on apply, and a switch of server made on the General page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "QVNXAdmin/pages/page_list.h"
#include "QVNXAdmin/pages/page_service.h"
#include "common/access_ui/provider_dialog_model.h"
#include "QVNXConsole/core/property_sheet.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;
using namespace qvnxadmin;

// The cookie goes into the page context and comes back in each save notification, where the apply
// test compares it.
constexpr MMC_COOKIE kNode = 41;
const std::string kDevice = "CN=Pager,CN=Users,DC=quorvane,DC=test";

// Answers the access dialogs without a user: a change of an existing access entry puts a new host
// into control 1152 and returns OK, while the choice of a protocol for a new entry is cancelled.
class EditSnppHost : public access_ui::AccessDialogHost {
 public:
  std::optional<access_ui::Protocol> SelectProtocol(int) override { return std::nullopt; }
  bool EditAccess(access_ui::ProtocolForm& form) override {
    form.Set(1152, "snpp2.example");
    return true;
  }
  bool Confirm(const std::string&, const std::string&) override { return true; }
};

class ServicePageTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    // The directories are in lower case while the server names in the tests are in upper case, so
    // the tests also need the share to be found without regard to case.
    const fs::path shares = fs::path(std::getenv("QVNX_ROOT")) / "shares";
    fs::create_directories(shares / "srv1" / "QuorvaneEX");
    fs::create_directories(shares / "srv2" / "QuorvaneEX");
    { std::ofstream(shares / "srv2" / "QuorvaneEX" / "Services.dat"); }
    // The entries are added as Zulu, then acme, so the order in the file differs from the sorted
    // order in the list box. A test that takes an index from the list box must not use it on the
    // file.
    CServiceList seed;
    seed.SetServer("SRV1");
    for (const char* name : {"Zulu", "acme"}) {
      ServiceProviderEntry* e = seed.AddNewEntry();
      e->Name = name;
      e->AccessList = "SNPP:snpp1.example:444:0:0:::230";
    }
    ASSERT_EQ(seed.WriteServiceFile(), 0u);
    std::string error;
    // The contact's record names `acme` and carries the same access list as that provider. No
    // contact added here names Zulu, so Zulu can be removed without a change to this device.
    ASSERT_TRUE(slapd().AddLdif("dn: " + kDevice + "\nobjectClass: contact\ncn: Pager\nextensionName: QVNX\n"
                                "targetAddress: PAGE:A/SNPP:snpp1.example:444:0:0:::230/42///0/0/0/ffffff/ffffff\n"
                                "extensionData: QVNXRD:42/SNPP:snpp1.example:444:0:0:::230/1/300//0/8/2/*/"
                                "Alphanumeric/acme/0/0/ffffff/ffffff/0/0/\n",
                                &error))
        << error;

    config_.Config = config::DefaultConnectorConfig("/opt/quorvane");
    config_.Config.ServerName = "SRV1";
    config_.Space.AddressType = "PAGE";
    sheet_ = std::make_unique<qvnx::console::PropertySheetModel>("Connector", [this](LPARAM p) { saves_.push_back(p); });
    const PageContext context{std::make_shared<SheetLink>(), sheet_->notify_handle(), kNode};
    // The pages go on working with config_ itself: the tests change its server name later and
    // expect the page to see it at the next activation.
    for (PageFactory make : ConnectorPageFactories()) sheet_->AddPage(make(context, config_));
    sheet_->Start();
    // Index 1 is the Service Providers page and 0 the General page. Page() relies on that order
    // for its static_cast, which checks nothing at run time.
    ASSERT_TRUE(sheet_->SetActive(1));
  }

  CPropPageService& Page() { return static_cast<CPropPageService&>(sheet_->page(1)); }
  qvnx::console::ControlSet& Controls() { return Page().controls(); }

  // Opens the object anew on each call, so the value comes from the directory and not from
  // anything the page holds.
  std::string TargetAddress() {
    std::unique_ptr<dir::DirectoryObject> o;
    dir::Value v;
    EXPECT_EQ(dir::OpenObject("LDAP://" + kDevice, o), S_OK);
    EXPECT_EQ(o->Get("targetAddress", v), S_OK);
    return v.text;
  }

  // The order of these members matters: sheet_ comes last and is destroyed first, while the
  // prompter, the configuration and the vector its callback writes to still exist.
  qvnx::console::ScriptedPrompter prompter_;
  GatewayConfig config_;
  std::vector<LPARAM> saves_;
  std::unique_ptr<qvnx::console::PropertySheetModel> sheet_;
};

TEST_F(ServicePageTest, EditAppliesToTheDeviceAndTheFileIsWrittenOnApply) {
  EXPECT_EQ(Controls().Get(1020).items, (std::vector<std::string>{"acme", "Zulu"}));  // sorted, any case
  EXPECT_TRUE(Controls().Enabled(1021));

  EditSnppHost host;
  // The runner puts the real dialog model on the entry, opens its first access entry, which
  // EditSnppHost changes, and accepts. The entry is rewritten by the model and not by the test.
  Page().SetDialogRunner([&host](ServiceProviderEntry& entry) {
    access_ui::ProviderDialogModel model(entry, host);
    model.Edit(0);
    return model.Accept();
  });
  // Row 0 is acme because of the sorting, although it was seeded second. OnEdit works on the
  // selected row, so the selection has to come first.
  Controls().Select(1020, 0);
  Page().OnEdit();
  // Only the host inside the access list changes, from snpp1.example to snpp2.example; the pager
  // number 42 and the fields after it stay as seeded. This holds before Apply, since an edit
  // reaches the devices at once.
  EXPECT_EQ(TargetAddress(), "PAGE:A/SNPP:snpp2.example:444:0:0:::230/42///0/0/0/ffffff/ffffff");
  EXPECT_TRUE(sheet_->cancel_is_close());  // the directory changes cannot be cancelled

  ASSERT_TRUE(sheet_->Apply());
  ASSERT_FALSE(saves_.empty());  // the node is asked to save
  for (LPARAM p : saves_) EXPECT_EQ(p, kNode);
  // A change of the provider list alone must not bring up the restart warning, even though the
  // node is asked to save.
  for (const auto& box : prompter_.boxes) EXPECT_NE(box.text, kRestartWarning);
  CServiceList readBack;
  readBack.SetServer("SRV1");
  ASSERT_EQ(readBack.ReadServiceFile(), 0u);
  ASSERT_EQ(readBack.GetCount(), 2u);
  EXPECT_EQ(readBack.FindByName("acme")->AccessList, "SNPP:snpp2.example:444:0:0:::230");
  // Compares the whole entry, so a field lost or altered on the way through the file would show
  // even for the provider that was not edited.
  EXPECT_EQ(*readBack.FindByName("Zulu"), *Page().logic().List().FindByName("Zulu"));
}

TEST_F(ServicePageTest, ASwitchOfServerOnTheGeneralPageReadsTheNewShare) {
  Controls().Select(1020, 1);
  // No answer is scripted for the removal's question; the list expected next shows that the
  // removal goes ahead.
  Page().OnRemove();  // Zulu: no device uses it
  ASSERT_EQ(Controls().Get(1020).items, std::vector<std::string>{"acme"});
  // The page compares server names when it is activated, so the test leaves it, changes the name
  // and comes back. Changing the name alone would read nothing.
  ASSERT_TRUE(sheet_->SetActive(0));
  config_.Config.ServerName = "SRV2";
  ASSERT_TRUE(sheet_->SetActive(1));
  EXPECT_TRUE(Controls().Get(1020).items.empty());
  CServiceList old;
  old.SetServer("SRV1");
  ASSERT_EQ(old.ReadServiceFile(), 0u);
  // One entry, acme, is left. The sheet was never applied here, so the file can have lost Zulu
  // only through the write made by the switch.
  EXPECT_EQ(old.GetCount(), 1u);  // the old server's list was saved before the switch
}

TEST_F(ServicePageTest, AnUnreadableShareLeavesThePageLookOnly) {
  // No share exists for SRV3. The page had read SRV1 successfully in SetUp, so this also shows
  // that a later failed read takes the editing away again.
  config_.Config.ServerName = "SRV3";
  ASSERT_TRUE(sheet_->SetActive(0));
  ASSERT_TRUE(sheet_->SetActive(1));
  EXPECT_FALSE(Controls().Enabled(1021));
  EXPECT_FALSE(Controls().Enabled(1022));
  // The last box is the one examined, because the failed read is the last thing that happened.
  ASSERT_FALSE(prompter_.boxes.empty());
  EXPECT_TRUE(prompter_.boxes.back().text.starts_with("Unable to read the services data file from "
                                                      "\\\\SRV3\\QuorvaneEX\\Services.dat."));
}

}  // namespace

namespace {

// Reads the file through a list of its own and returns the names in file order, not sorted as in
// the list box. Calling it before and after an action therefore shows whether the file was
// written.
std::vector<std::string> StoredNames() {
  CServiceList stored;
  stored.SetServer("SRV1");
  EXPECT_EQ(stored.ReadServiceFile(), 0u);
  std::vector<std::string> names;
  for (size_t i = 0; i < stored.GetCount(); ++i) names.push_back(stored.GetAt(i)->Name);
  return names;
}

}  // namespace

// A new provider waits for the sheet's apply: Apply is enabled, and the apply writes the file without
// the restart warning.
TEST_F(ServicePageTest, AnAddedProviderEnablesApplyWhichWritesIt) {
  // Apply must be disabled at first, or the check after OnAdd would prove nothing.
  ASSERT_FALSE(sheet_->apply_enabled());
  Page().SetDialogRunner([](ServiceProviderEntry& entry) {
    entry.Name = "Newco";
    return true;
  });
  Page().OnAdd();
  EXPECT_TRUE(sheet_->apply_enabled()) << "Close would lose the new provider";
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Zulu", "acme"})) << "written only on apply";
  ASSERT_TRUE(sheet_->Apply());
  EXPECT_FALSE(sheet_->apply_enabled());
  // The new provider is appended: the file keeps the order in which entries were added, so Newco
  // follows acme here although it would stand between acme and Zulu in the list box.
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Zulu", "acme", "Newco"}));
  for (const auto& box : prompter_.boxes) EXPECT_NE(box.text, kRestartWarning);
}

// A removal is carried into the device at once; a Cancel afterwards asks whether the list that still
// holds the provider is to be written, and does as answered.
class ServicePageCancel : public ServicePageTest, public ::testing::WithParamInterface<int> {};

TEST_P(ServicePageCancel, AfterARemovalAsksWhetherToWriteTheList) {
  // The answers are used up in the order of the questions, so the removal is confirmed in both
  // runs and only the reply to the Cancel varies.
  prompter_.answers = {IDYES, GetParam()};  // the removal's question, then the Cancel's
  Controls().Select(1020, 0);
  Page().OnRemove();  // acme, the provider of the device
  ASSERT_EQ(Controls().Get(1020).items, std::vector<std::string>{"Zulu"});
  // The removal has already changed the device, but the file still names acme, which is why there
  // is something left to apply.
  EXPECT_TRUE(sheet_->apply_enabled());
  sheet_->Cancel();
  ASSERT_FALSE(prompter_.boxes.empty());
  EXPECT_NE(prompter_.boxes.back().text.find("the service provider list has not been saved"), std::string::npos)
      << prompter_.boxes.back().text;
  // With Yes the file is written and holds Zulu alone; with No it keeps the seeded Zulu and acme,
  // although acme is gone from the page.
  const std::vector<std::string> want =
      GetParam() == IDYES ? std::vector<std::string>{"Zulu"} : std::vector<std::string>{"Zulu", "acme"};
  EXPECT_EQ(StoredNames(), want);
}

// Both replies run as separate tests, and SetUp seeds the file again for each, so the result of
// one cannot leak into the other.
INSTANTIATE_TEST_SUITE_P(Answers, ServicePageCancel, ::testing::Values(IDYES, IDNO));
