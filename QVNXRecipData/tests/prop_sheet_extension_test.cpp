// The contact extension's page insertion, in process against an in-memory directory: which objects get
// the device page, and what the page is made with.

#include "QVNXRecipData/prop_sheet_extension.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/devicepage/device_page.h"
#include "common/snapin/testing/ds_data_object.h"
#include "platform/console/ds_object_names.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/directory/memory_directory.h"

namespace {

using namespace qvnxrecipdata;
using qvnx::directory::MemoryDirectory;
using qvnx::directory::ScopedProvider;

using snapin::testing::DsDataObject;

// Plays the console's side of the sheet and collects the pages it is given. The reference counts
// are fixed because each instance lives on a test's stack and must not be deleted by Release.
class Pages : public IPropertySheetCallback {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddPage(HPROPSHEETPAGE page) override {
    // Takes ownership of the raw pointer, so the page is destroyed together with this object.
    pages.emplace_back(page);
    return S_OK;
  }
  HRESULT RemovePage(HPROPSHEETPAGE) override { return E_NOTIMPL; }
  std::vector<std::unique_ptr<PropertyPage>> pages;
};

class Extension : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_shared<MemoryDirectory>();
    std::string error;
    // Each contact differs from Device in its mark alone: another case, a longer text, a second
    // value or no value. User carries the right mark but has the wrong class.
    ASSERT_TRUE(dir_->LoadLdif("dn: DC=quorvane,DC=test\nobjectClass: domain\ndc: quorvane\n\n"
                               "dn: CN=Device,DC=quorvane,DC=test\nobjectClass: contact\ncn: Device\nextensionName: QVNX\n\n"
                               "dn: CN=Lower,DC=quorvane,DC=test\nobjectClass: contact\ncn: Lower\nextensionName: qvnx\n\n"
                               "dn: CN=Other,DC=quorvane,DC=test\nobjectClass: contact\ncn: Other\nextensionName: QVNX2\n\n"
                               "dn: CN=Two,DC=quorvane,DC=test\nobjectClass: contact\ncn: Two\nextensionName: QVNX\n"
                               "extensionName: X\n\n"
                               "dn: CN=Plain,DC=quorvane,DC=test\nobjectClass: contact\ncn: Plain\n\n"
                               "dn: CN=User,DC=quorvane,DC=test\nobjectClass: user\ncn: User\nextensionName: QVNX\n",
                               &error))
        << error;
    use_ = std::make_unique<ScopedProvider>(dir_);
    extension_ = new CPropSheetExtension;
    // The object starts with a count of zero, so this makes it one and the Release in TearDown
    // destroys it.
    extension_->AddRef();
  }
  void TearDown() override {
    extension_->Release();
    use_.reset();
    // The key source outlives a fixture, so it is reset here to keep one test's Shift state out of
    // the next.
    qvnx::console::SetKeyStateSource(nullptr);
  }

  // The class comes from the caller and not from the directory entry, so a row can pair an
  // existing object with another spelling of its class. With answers false the data object does
  // not supply DsObjectNames.
  HRESULT Offer(const std::string& cn, const std::string& cls, Pages& pages, bool answers = true) {
    DsDataObject data("LDAP://CN=" + cn + ",DC=quorvane,DC=test", cls, answers);
    return extension_->CreatePropertyPages(&pages, 0, &data);
  }

  std::shared_ptr<MemoryDirectory> dir_;
  std::unique_ptr<ScopedProvider> use_;
  CPropSheetExtension* extension_ = nullptr;
};

TEST_F(Extension, OnlyContactsMarkedExactlyQvnxGetThePage) {
  // Missing has no entry, so opening it fails, and that counts as no device contact. The last row
  // names the real Device as "Contact" and gets no page, because the class comparison is
  // case-sensitive.
  struct Row {
    const char* cn;
    const char* cls;
    bool page;
  } rows[] = {
      {"Device", "contact", true},  {"Lower", "contact", false}, {"Other", "contact", false},
      {"Two", "contact", false},    {"Plain", "contact", false}, {"User", "user", false},
      {"Missing", "contact", false}, {"Device", "Contact", false},
  };
  for (const Row& r : rows) {
    Pages pages;
    EXPECT_EQ(Offer(r.cn, r.cls, pages), r.page ? S_OK : S_FALSE) << r.cn << " " << r.cls;
    EXPECT_EQ(pages.pages.size(), r.page ? 1u : 0u) << r.cn << " " << r.cls;
  }
  Pages none;
  EXPECT_EQ(Offer("Device", "contact", none, false), S_FALSE) << "a data object without DsObjectNames";
  EXPECT_TRUE(none.pages.empty());
}

TEST_F(Extension, ThePageGetsThePathAndTheShiftState) {
  for (bool shift : {false, true}) {
    // Only the left Shift key is ever reported as down, and that alone must turn the trace flag to
    // 1.
    qvnx::console::SetKeyStateSource([shift](int key) { return shift && key == VK_LSHIFT; });
    Pages pages;
    ASSERT_EQ(Offer("Device", "contact", pages), S_OK);
    // The access is checked with at(0), so a missing page ends the test with an exception instead
    // of reading past the vector.
    auto* page = dynamic_cast<devicepage::CProp*>(pages.pages.at(0).get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Title(), "Text Messaging Device");
    EXPECT_EQ(page->path(), "LDAP://CN=Device,DC=quorvane,DC=test");
    EXPECT_EQ(page->trace(), shift ? 1 : 0);
  }
}

}  // namespace
