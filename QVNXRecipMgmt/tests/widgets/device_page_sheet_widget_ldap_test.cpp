// The device page in the console window (offscreen) against a private slapd: a device contact's sheet,
// opened from the result list, carries the page the contact extension inserts; another contact opens
// no sheet. The sheet is saved as a screenshot (device-contact-sheet.png in the build tree).

#include <sstream>

#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "QVNXConsole/host/console_window.h"
#include "QVNXConsole/host/property_sheet_dialog.h"
#include "QVNXConsole/tools/regsvr.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnx::console;

class DevicePageWidget : public qvnx::testing::SlapdFixture {};

TEST_F(DevicePageWidget, DeviceContactSheetShowsTheDevicePage) {
  qvnx::console::testing::App();
  std::ostringstream out, err;
  ASSERT_EQ(RunRegsvr({QVNXRECIPDATA_PLUGIN}, out, err), 0) << err.str();
  std::string error;
  ASSERT_TRUE(slapd().AddLdif("dn: OU=Pagers,DC=quorvane,DC=test\nobjectClass: organizationalUnit\nou: Pagers\n\n"
                              "dn: CN=Night Desk,OU=Pagers,DC=quorvane,DC=test\nobjectClass: contact\ncn: Night Desk\n"
                              "displayName: Night Desk\nextensionName: QVNX\ntargetAddress: PAGE:new\n\n"
                              "dn: CN=Plain,OU=Pagers,DC=quorvane,DC=test\nobjectClass: contact\ncn: Plain\n"
                              "displayName: Plain\n",
                              &error))
      << error;
  ScriptedPrompter prompter;  // the page's lookup finds no provider file on the share and says so
  ExtensionManager manager;
  {
    ConsoleCore core(manager);
    ConsoleWindow window(core);
    core.AddRoots();
    window.show();
    ASSERT_TRUE(window.ShowPath("Active Directory Users and Computers/quorvane.test/Pagers")) << core.last_error();
    QTreeWidget* list = window.result_list();
    int device = -1, plain = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(0) == "Night Desk") device = i;
      if (list->topLevelItem(i)->text(0) == "Plain") plain = i;
    }
    ASSERT_GE(device, 0);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(window.ShowRowProperties(plain), nullptr) << "no device page, no sheet";
    emit list->itemDoubleClicked(list->topLevelItem(device), 0);
    PropertySheetDialog* sheet = window.ShowRowProperties(device);  // the open one, brought to the front
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->tabs()->count(), 1);
    EXPECT_EQ(sheet->tabs()->tabText(0), "Text Messaging Device");
    EXPECT_TRUE(sheet->grab().save(QString(QVNX_BINARY_ROOT) + "/device-contact-sheet.png", "PNG"));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Quorvane/ex Text Messaging Device Management");
    EXPECT_NE(prompter.boxes[0].text.find("\\\\SRV1\\QuorvaneEX\\SERVICES.DAT"), std::string::npos)
        << prompter.boxes[0].text;
    static_cast<QDialog*>(sheet)->reject();
    core.Shutdown();
  }
  manager.UnloadUnused();
}

}  // namespace
