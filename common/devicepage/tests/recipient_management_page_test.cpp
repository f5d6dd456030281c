// The device page as the recipient management library shows it (through the console, on a contact it
// has just created): its boxes go to the console, the address becomes the only proxy address, a
// deletion always marks the page changed, and an SNPP entry without its own length opens with the
// dialog's default.

#include <gtest/gtest.h>

#include "common/devicepage/device_page.h"
#include "common/devicepage/page_ids.h"
#include "common/devicepage/tests/page_fixture.h"
#include "platform/console/wide_text.h"

namespace devicepage_test {
namespace {

namespace ids = devicepage::ids;
using qvnx::directory::Value;

class FakeConsole : public IConsole {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT SetHeader(IHeaderCtrl*) override { return S_OK; }
  HRESULT QueryScopeImageList(IImageList**) override { return E_NOTIMPL; }
  HRESULT QueryResultImageList(IImageList**) override { return E_NOTIMPL; }
  HRESULT UpdateAllViews(IDataObject*, LPARAM, LONG_PTR) override { return S_OK; }
  HRESULT MessageBox(LPCOLESTR text, LPCOLESTR title, UINT, int* result) override {
    boxes.push_back(qvnx::console::WideToAnsi(title) + ": " + qvnx::console::WideToAnsi(text));
    *result = answer;
    return S_OK;
  }
  HRESULT QueryConsoleVerb(IConsoleVerb**) override { return E_NOTIMPL; }
  HRESULT SelectScopeItem(HSCOPEITEM) override { return S_OK; }
  ULONG refs = 1;
  int answer = IDNO;
  std::vector<std::string> boxes;
};

TEST_F(PageTest, TheRecipientManagementPage) {
  Contact({{"targetAddress", {Value::String("PAGE:new")}},
           {"proxyAddresses", {Value::String("smtp:x@quorvane.test"), Value::String("PAGE:new")}},
           {"extensionData", {Value::Octets("QVNXRD:1/SNPP:h:444:0:0:::/1/300//120/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/")}}});
  FakeConsole console;
  {
    devicepage::CProp page(kPath, 0, devicepage::PageOwner{"QVNXRecipMgmt", "Quorvane/ex Device Manangement", &console});
    auto host = std::make_unique<ScriptedHost>();
    ScriptedHost* scripted = host.get();
    page.SetDialogHost(std::move(host));
    page.OnInitDialog();
    EXPECT_EQ(console.refs, 2u) << "the page holds the console";

    page.controls().Select(ids::kAccessList, 0);
    page.OnEditAddress();
    ASSERT_EQ(scripted->seen.size(), 1u);
    const std::string defaults = access_ui::BuildAccessEntry(access_ui::DefaultForm(access_ui::Protocol::kSnpp));
    EXPECT_EQ(access_ui::BuildAccessEntry(scripted->seen[0]), "SNPP:h:444:0:0:::" + defaults.substr(defaults.rfind(':') + 1))
        << "the dialog's default, not the page's 120";

    page.SetModified(false);
    page.OnDeleteAddress();
    EXPECT_TRUE(page.IsModified()) << "No still marks the page changed";
    ASSERT_EQ(console.boxes.size(), 1u);
    EXPECT_EQ(console.boxes[0], "Delete Address: Are you sure you want to delete the selected address?");

    page.OnApply();
    EXPECT_EQ(Values("proxyAddresses"), std::vector<std::string>{"PAGE:A/SNPP:h:444:0:0:::/1///120/0/0/ffffff/ffffff"});
    dir_->SetReadOnly(true);
    page.OnApply();
    ASSERT_EQ(console.boxes.size(), 2u);  // one report: nothing of the device was written
    EXPECT_TRUE(console.boxes[1].starts_with("Quorvane/ex Device Manangement: An error was encountered")) << console.boxes[1];
  }
  EXPECT_EQ(console.refs, 1u);
  EXPECT_TRUE(prompter_.boxes.empty());
}

}  // namespace
}  // namespace devicepage_test
