// The console with the administration snap-in, end to end below the widgets: the library registered
// with qvnx-regsvr, found through its keys, loaded when a connectors container read from a real
// directory expands, and unloadable once the console released it.

#include <sstream>

#include <gtest/gtest.h>

#include "QVNXConsole/core/console_core.h"
#include "QVNXConsole/tools/regsvr.h"
#include "platform/base/win32_error.h"
#include "QVNXConsole/core/extension_manager.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/registry/registry.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnx::console;

// Class under which the library registers its snap-in. The test uses it to ask the manager for the
// server path and the unload state, and to check who owns the inserted items.
constexpr CLSID kAdminSnapin = {0xF4980923, 0xCAB7, 0x43AE, {0x9E, 0xC5, 0x8F, 0x36, 0xF6, 0xA5, 0x4D, 0x96}};
constexpr GUID kConnectorNode = {0xEFAD29F9, 0xD238, 0x4D17, {0xB3, 0xE5, 0xE4, 0x17, 0x12, 0xEC, 0x1B, 0x69}};
// Path of display names from the console root down to the container whose expansion brings in the
// snap-in. Its last steps mirror the directory branch in kConnectionsDn, where the same container
// is called Connections.
const char* kConnectors =
    "Exchange System Manager/First Organization/Administrative Groups/First Administrative Group/"
    "Routing Groups/First Routing Group/Connectors";
const char* kConnectionsDn =
    "CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative Group,CN=Administrative "
    "Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test";

// Fixture that registers the plugin library before each test, through the same RunRegsvr call the
// command line tool uses, so that the manager finds it by its registry keys and not by a path
// given in the test.
class ConsolePlugin : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    std::ostringstream out, err;
    // Any status but 0 is fatal here, and gtest then skips the test body. The tool's error text
    // goes into the failure message.
    ASSERT_EQ(RunRegsvr({QVNXADMIN_PLUGIN}, out, err), 0) << err.str();
  }

  // Adds one mailGateway entry below kConnectionsDn. The entry gets no displayName, which is why a
  // connector made from it is labelled "(Unknown)" in the tree.
  void AddGateway(const std::string& cn) {
    std::string error;
    ASSERT_TRUE(slapd().AddLdif("dn: CN=" + cn + "," + kConnectionsDn + "\nobjectClass: mailGateway\ncn: " + cn +
                                    "\ncomputerName: SRV2\n",
                                &error))
        << error;
  }
};

// Follows the library through its whole life: registered, loaded by the first expand, held while
// the console has its objects, free after Shutdown, and at last unloaded.
TEST_F(ConsolePlugin, ConnectorsContainerLoadsThePluginAndInsertsQualifyingConnectors) {
  // Not connectors of this kind: the service name alone, or another case.
  AddGateway("QuorvaneEX");
  AddGateway("quorvaneEXSRV3");
  AddGateway("QuorvaneEXSRV2");
  ScriptedPrompter prompter;
  // Manager and prompter are declared outside the block so that they outlive the core. The unload
  // and the recorded message boxes are checked after the console is gone.
  ExtensionManager manager;
  {
    ConsoleCore core(manager);
    core.AddRoots();
    const HSCOPEITEM connectors = core.FindPath(kConnectors);
    ASSERT_NE(connectors, 0) << core.last_error();
    EXPECT_TRUE(manager.Libraries().empty()) << "nothing loaded before the container expands";
    ASSERT_EQ(core.Expand(connectors), S_OK);
    ASSERT_EQ(manager.Libraries().size(), 1u);
    EXPECT_EQ(manager.Libraries()[0].path, manager.ServerPath(kAdminSnapin));

    const std::vector<HSCOPEITEM> nodes = core.Children(connectors);
    // One node comes from the SRV1 connector already in the directory and one from QuorvaneEXSRV2.
    // The bare name and the lower-case name added above yield nothing.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(core.ItemName(nodes[0]), "Quorvane/ex Text Messaging Connector (SRV1)");
    EXPECT_EQ(core.ItemName(nodes[1]), "Quorvane/ex Text Messaging Connector (Unknown)") << "no display name";
    EXPECT_EQ(core.ItemNodeType(nodes[0]), kConnectorNode);
    const Bitmap* image = core.Image(core.ItemImage(nodes[0]));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(core.Item(nodes[0])->owner->clsid, kAdminSnapin);

    ASSERT_EQ(core.Expand(connectors), S_OK);
    EXPECT_EQ(core.Children(connectors).size(), 2u) << "a second expand inserts nothing again";

    // The answer must be queued before Select, because selecting the node is what raises the
    // question. One answer is enough: the test ends by checking that exactly one box was shown.
    prompter.answers = {IDNO};  // the state of the service on SRV1 is unknown: do not read its queue
    core.Select(nodes[0]);
    EXPECT_EQ(core.result().mode, ResultPane::Mode::kTaskpad);
    EXPECT_EQ(core.result().title, "Connection Queue");
    EXPECT_EQ(core.ContextMenu(nodes[0]).size(), 6u);
    EXPECT_NE(core.OpenProperties(nodes[0]), nullptr);
    const std::string help = core.HelpTopic(nodes[0]);
    // The help file is expected beside the plugin: a library at /opt/x/plugin.so gives
    // /opt/x/QuorvaneEX.chm.
    EXPECT_EQ(help, std::filesystem::path(QVNXADMIN_PLUGIN).parent_path().string() + "/QuorvaneEX.chm");

    EXPECT_EQ(manager.CanUnloadNow(kAdminSnapin), S_FALSE) << "the console holds the snap-in";
    // Shutdown, not the destructor of the core, must drop the snap-in's objects, since the manager
    // is asked again while the core still exists.
    core.Shutdown();
    EXPECT_EQ(manager.CanUnloadNow(kAdminSnapin), S_OK) << "every object of the library is gone";
    EXPECT_TRUE(core.Children(connectors).empty()) << "the snap-in's items went with it";
  }
  // The result counts the libraries unloaded by this call. The record stays in the list afterwards
  // with its state changed, so index 0 is still valid on the next line.
  EXPECT_EQ(manager.UnloadUnused(), 1);
  EXPECT_EQ(manager.Libraries()[0].state, "unloaded");
  ASSERT_EQ(prompter.boxes.size(), 1u);
  // rfind with position 0 tests for a prefix, so whatever text follows the two spaces is left
  // open.
  EXPECT_EQ(prompter.boxes[0].text.rfind("Unable to determine state of the QuorvaneEX service on SRV1.  ", 0), 0u);
}

TEST_F(ConsolePlugin, DirectoryTreeShowsContainersAndContacts) {
  std::string error;
  // The blank line separates two LDIF records. The organizational unit has to come first, because
  // a directory refuses an entry whose parent does not exist.
  ASSERT_TRUE(slapd().AddLdif("dn: OU=Pagers,DC=quorvane,DC=test\nobjectClass: organizationalUnit\nou: Pagers\n\n"
                              "dn: CN=Night Desk,OU=Pagers,DC=quorvane,DC=test\nobjectClass: contact\n"
                              "cn: Night Desk\ndisplayName: Night Desk\n",
                              &error))
      << error;
  ExtensionManager manager;
  ConsoleCore core(manager);
  core.AddRoots();
  // The domain DC=quorvane,DC=test appears in the path as the single step "quorvane.test".
  const HSCOPEITEM ou = core.FindPath("Active Directory Users and Computers/quorvane.test/Pagers");
  ASSERT_NE(ou, 0) << core.last_error();
  core.Select(ou);
  ASSERT_EQ(core.result().rows.size(), 1u);
  // One row with two columns, the name and the kind of object.
  EXPECT_EQ(core.result().rows[0].texts, (std::vector<std::string>{"Night Desk", "Contact"}));
  EXPECT_NE(core.FindPath("Active Directory Users and Computers/quorvane.test/Users"), 0);
}

}  // namespace
