// The Service Providers page's widget, offscreen: the sorted list, the buttons following the page, a
// double-click that edits a provider and carries the edit through the progress window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "QVNXAdmin/pages/page_list.h"
#include "QVNXAdmin/pages/page_service.h"
#include "QVNXConsole/core/property_sheet.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace qvnxadmin;

// Creates the one QApplication of the process at the first call and returns the same one
// afterwards; it is not deleted. argc and argv are static because Qt keeps referring to them for
// as long as the application lives. The environment has to be set before the constructor runs,
// since that is where Qt picks its platform plugin, and the runtime directory is limited to its
// owner, as Qt expects.
QApplication& App() {
  static int argc = 1;
  static char name[] = "service-page-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static const fs::path runtime = qvnx::testing::MakeTempDir("xdg");
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

class ServicePageWidgetTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    // Qt needs the application object before a widget can be made, so it is created here, ahead of
    // Open.
    App();
    fs::create_directories(fs::path(std::getenv("QVNX_ROOT")) / "shares" / "srv1" / "QuorvaneEX");
    CServiceList seed;
    seed.SetServer("SRV1");
    for (const char* name : {"Zulu", "Acme"}) seed.AddNewEntry()->Name = name;
    ASSERT_EQ(seed.WriteServiceFile(), 0u);
    std::string error;
    ASSERT_TRUE(slapd().AddLdif("dn: CN=Widget Pager,CN=Users,DC=quorvane,DC=test\nobjectClass: contact\n"
                                "cn: Widget Pager\ntargetAddress: PAGE:A/x/1///0/0/0/ffffff/ffffff\n"
                                "extensionData: QVNXRD:1/x/1/300//0/8/2/*/Alphanumeric/Acme/0/0/ffffff/ffffff/0/0/\n",
                                &error))
        << error;
    config_.Config = config::DefaultConnectorConfig("/opt/quorvane");
    config_.Space.AddressType = "PAGE";
  }

  // Kept apart from SetUp so that each test picks its server before the sheet starts. The widget
  // is made before page 1 is activated, so it has to follow what the first read changes in the
  // list and the buttons.
  void Open(const std::string& server) {
    config_.Config.ServerName = server;
    sheet_ = std::make_unique<qvnx::console::PropertySheetModel>("Connector", [](LPARAM) {});
    const PageContext context{std::make_shared<SheetLink>(), sheet_->notify_handle(), 5};
    for (PageFactory make : ConnectorPageFactories()) sheet_->AddPage(make(context, config_));
    sheet_->Start();
    widget_.reset(Page().CreateWidget(nullptr));
    ASSERT_TRUE(sheet_->SetActive(1));
    widget_->show();
  }

  CPropPageService& Page() { return static_cast<CPropPageService&>(sheet_->page(1)); }
  template <typename T>
  T* Child(int id) {
    // The widgets carry their control id in decimal as object name, for example "1020" for the
    // list.
    T* c = widget_->findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }

  qvnx::console::ScriptedPrompter prompter_;
  GatewayConfig config_;
  std::unique_ptr<qvnx::console::PropertySheetModel> sheet_;
  // Created without a parent, so this pointer owns it. Declared after sheet_, it is destroyed
  // before the page it shows.
  std::unique_ptr<QWidget> widget_;
};

TEST_F(ServicePageWidgetTest, DoubleClickEditsAndPropagatesThroughTheProgressWindow) {
  Open("SRV1");
  auto* list = Child<QListWidget>(1020);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "Acme");
  EXPECT_TRUE(Child<QPushButton>(1021)->isEnabled());

  // The runner writes the access list straight into the entry and returns OK, so this test covers
  // the widget and the propagation but not the dialog model.
  Page().SetDialogRunner([](ServiceProviderEntry& entry) {
    entry.AccessList = "TAP:5550000:300::0:80";
    return true;
  });
  list->setCurrentRow(0);
  // The signal is emitted directly instead of sending mouse events. The row is made current first,
  // as a real double-click would do.
  emit list->itemDoubleClicked(list->item(0));

  std::unique_ptr<qvnx::directory::DirectoryObject> device;
  qvnx::directory::Value target;
  ASSERT_EQ(qvnx::directory::OpenObject("LDAP://CN=Widget Pager,CN=Users,DC=quorvane,DC=test", device), S_OK);
  ASSERT_EQ(device->Get("targetAddress", target), S_OK);
  // The `x` of the seeded address has been replaced by the provider's new access list; the number
  // 1 and the fields after it are unchanged.
  EXPECT_EQ(target.text, "PAGE:A/TAP:5550000:300::0:80/1///0/0/0/ffffff/ffffff");
  // topLevelWidgets also lists hidden windows, so a progress window that still exists is accepted
  // as long as it is not visible.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Service Provider List Change") << "the window is closed";
  }
  // Refilling the list after the edit must not lose the selection.
  EXPECT_EQ(Child<QListWidget>(1020)->currentRow(), 0);
}

TEST_F(ServicePageWidgetTest, AnUnreadableShareDisablesAddAndRemove) {
  // No share was made for SRV9, so the read fails.
  Open("SRV9");
  EXPECT_EQ(Child<QListWidget>(1020)->count(), 0);
  EXPECT_FALSE(Child<QPushButton>(1021)->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(1022)->isEnabled());
  // Exactly one box: the failure is reported once, though the sheet was both started and switched
  // to the page.
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].caption, "Quorvane/ex Administrator");
}

}  // namespace
