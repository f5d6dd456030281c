// The library's exports, called as the console calls them: through dlopen of the built plugin.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "QVNXAdmin/snapin_ids.h"
#include "platform/console/mmc.h"
#include "platform/console/wide_text.h"

namespace {

using namespace qvnxadmin;

// The standard id of IDispatch, used as a real interface that neither the class factory nor the
// about object answers.
constexpr IID kIDispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Loads the library for each test and looks up its two entry points by name, so a test can reach
// the code only through what is exported.
class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves all symbols at once, so an undefined one fails here with a dlerror text
    // and not in the middle of a test. RTLD_LOCAL keeps the plugin's symbols out of the lookup of
    // libraries loaded later.
    handle_ = dlopen(QVNXADMIN_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    get_ = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle_, "DllGetClassObject"));
    can_unload_ = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(can_unload_, nullptr);
  }
  void TearDown() override {
    // googletest runs TearDown even after a failed ASSERT in SetUp, so the handle may be null.
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle_ = nullptr;
  DllGetClassObjectFn get_ = nullptr;
  DllCanUnloadNowFn can_unload_ = nullptr;
};

TEST_F(Plugin, ClassObjectsAndTheirRefusals) {
  // Not null at the start, so the null expected after the refused interface must have been written
  // by the call.
  void* out = reinterpret_cast<void*>(1);
  const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(get_(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(get_(CLSID_SnapinAbout, IID_IClassFactory, nullptr), E_FAIL);
  EXPECT_EQ(get_(CLSID_SnapinAbout, kIDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(can_unload_(), S_OK) << "a refused interface makes nothing";

  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_(CLSID_SnapinAbout, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(can_unload_(), S_FALSE);
  ISnapinAbout* about = nullptr;
  // Any outer object that is not null asks for aggregation; the factory itself serves as one here.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_ISnapinAbout,
                                    reinterpret_cast<void**>(&about)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, kIDispatch, reinterpret_cast<void**>(&about)), E_NOINTERFACE);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISnapinAbout, reinterpret_cast<void**>(&about)), S_OK);
  // From here the about object alone keeps the library loaded, which the check before its release
  // confirms.
  factory->Release();

  LPOLESTR text = nullptr;
  ASSERT_EQ(about->GetSnapinDescription(&text), S_OK);
  EXPECT_EQ(qvnx::console::WideToAnsi(qvnx::console::WideView(text)),
            "Allow management of the Quorvane/ex Text Messaging Connector for Microsoft Exchange Server.");
  CoTaskMemFree(text);
  ASSERT_EQ(about->GetSnapinVersion(&text), S_OK);
  EXPECT_EQ(qvnx::console::WideToAnsi(qvnx::console::WideView(text)), "7.0 Build 001");
  CoTaskMemFree(text);
  HBITMAP small = nullptr, open = nullptr, large = nullptr;
  COLORREF mask = 0;
  ASSERT_EQ(about->GetStaticFolderImage(&small, &open, &large, &mask), S_OK);
  // A COLORREF is 0x00BBGGRR, so this is blue 0x80, green 0x80 and red 0.
  EXPECT_EQ(mask, 0x808000u);
  EXPECT_EQ(small->width, 16);
  EXPECT_EQ(large->width, 32);
  EXPECT_EQ(can_unload_(), S_FALSE);
  about->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

TEST_F(Plugin, ServerLockKeepsTheLibraryWithoutObjects) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_(CLSID_Snapin, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
  ASSERT_EQ(factory->LockServer(1), S_OK);
  factory->Release();
  // The factory was released just before, so only the lock can be the reason for S_FALSE.
  EXPECT_EQ(can_unload_(), S_FALSE) << "a server lock is held";
  // The lock belongs to the library and not to one factory, so it can be given back through a
  // newly made one.
  ASSERT_EQ(get_(CLSID_Snapin, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  ASSERT_EQ(factory->LockServer(0), S_OK);
  IComponentData* data = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IComponentData, reinterpret_cast<void**>(&data)), S_OK);
  factory->Release();
  EXPECT_EQ(can_unload_(), S_FALSE);
  data->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

}  // namespace
