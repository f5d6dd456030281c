// Both device libraries' exports, called as the console calls them: through dlopen of the built plugins.

#include <dlfcn.h>

#include <sstream>

#include <gtest/gtest.h>

#include "QVNXConsole/tools/regsvr.h"
#include "QVNXRecipData/recipdata_ids.h"
#include "QVNXRecipMgmt/recipmgmt_ids.h"
#include "common/registration/registry_keys.h"
#include "platform/base/win32_error.h"
#include "platform/console/mmc.h"
#include "platform/console/wide_text.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace {

// What differs between the two plugins. Both tests loop over these rows, so one test body holds
// for each library, and SCOPED_TRACE names the row that failed.
struct Library {
  const char* path;
  CLSID snapin;
  CLSID about;
  IID snapin_interface;  // what the snap-in class's object answers
  const char* description;
  const char* extension_key;  // below the NodeTypes key, a row of the library's extension table
};

// The path is used twice: dlopen and regsvr load the plugin from it, and the registration must
// store the same text under InprocServer32. The extension key is one sample per library, a context
// menu row for the first and a property sheet row for the second.
const Library kLibraries[] = {
    {QVNXRECIPMGMT_PLUGIN, qvnxrecipmgmt::CLSID_Snapin, qvnxrecipmgmt::CLSID_SnapinAbout, IID_IComponentData,
     "Allow creation of the Quorvane/ex Text Messaging Recipients for Microsoft Exchange Server.",
     "{BF967AA5-0DE6-11D0-A285-00AA003049E2}\\Extensions\\ContextMenu"},
    {QVNXRECIPDATA_PLUGIN, qvnxrecipdata::CLSID_Snapin, qvnxrecipdata::CLSID_SnapinAbout, IID_IExtendPropertySheet2,
     "Allow management of the Quorvane/ex Text Messaging Recipients for Microsoft Exchange Server.",
     "{5CB41ED0-0E4C-11D0-A286-00AA003049E2}\\Extensions\\PropertySheet"},
};

// Takes over a string that an about object handed out. The text is converted into an own
// std::string before CoTaskMemFree, since WideView only refers to the caller's buffer; the pointer
// must not be used afterwards.
std::string Take(LPOLESTR text) {
  std::string out = qvnx::console::WideToAnsi(qvnx::console::WideView(text));
  CoTaskMemFree(text);
  return out;
}

TEST(DevicePlugins, ClassObjectsAboutObjectsAndUnloading) {
  for (const Library& lib : kLibraries) {
    SCOPED_TRACE(lib.path);
    // RTLD_NOW resolves the symbols at load, so an unresolved function fails here and not at its
    // first call. RTLD_LOCAL keeps the plugin's exports out of the global scope: both libraries
    // export the same four names, and dlsym on the handle finds each library's own.
    void* handle = dlopen(lib.path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_TRUE(get && can_unload && dlsym(handle, "DllRegisterServer") && dlsym(handle, "DllUnregisterServer"));
    void* out = nullptr;
    // A node type's GUID is well formed but names no class of either library, so the request for
    // its factory must be refused.
    EXPECT_EQ(get(qvnxrecipmgmt::NODETYPE_Container, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(lib.about, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ISnapinAbout* about = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISnapinAbout, reinterpret_cast<void**>(&about)), S_OK);
    // The factory goes as soon as the object exists. The S_FALSE expected from can_unload below is
    // then owed to the about object alone.
    factory->Release();
    LPOLESTR text = nullptr;
    ASSERT_EQ(about->GetSnapinDescription(&text), S_OK);
    EXPECT_EQ(Take(text), lib.description);
    ASSERT_EQ(about->GetSnapinVersion(&text), S_OK);
    EXPECT_EQ(Take(text), "7.0 Build 001");
    HBITMAP small = nullptr, open = nullptr, large = nullptr;
    COLORREF mask = 0;
    ASSERT_EQ(about->GetStaticFolderImage(&small, &open, &large, &mask), S_OK);
    EXPECT_EQ(small, open) << "bitmap 125 is the small and the small open image";
    EXPECT_EQ(small->width, 16);
    EXPECT_EQ(large->width, 32);
    HICON icon = nullptr;
    EXPECT_EQ(about->GetSnapinImage(&icon), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    // This is the last reference into the library, so the answer of can_unload must turn from
    // S_FALSE to S_OK.
    about->Release();
    EXPECT_EQ(can_unload(), S_OK);

    // The second round reuses the factory variable, whose old pointer was released above and is
    // overwritten by this call.
    ASSERT_EQ(get(lib.snapin, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, lib.snapin_interface, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    IUnknown* help = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_ISnapinHelp2, reinterpret_cast<void**>(&help)), S_OK);
    // The successful query added a reference. Without this release the object would outlive its
    // own Release below, and can_unload would still answer S_FALSE.
    help->Release();
    EXPECT_EQ(object->QueryInterface(IID_IExtendTaskPad, reinterpret_cast<void**>(&help)), E_NOINTERFACE);
    // A null out pointer is answered with E_FAIL, not with E_NOINTERFACE as for the unsupported
    // interface in the line above.
    EXPECT_EQ(object->QueryInterface(IID_IExtendTaskPad, nullptr), E_FAIL);
    object->Release();
    // Checked before dlclose, because an object still alive would have its code in the library
    // about to be closed.
    EXPECT_EQ(can_unload(), S_OK);
    dlclose(handle);
  }
}

TEST(DevicePlugins, RegsvrRegistersAndUnregistersEachLibrary) {
  // One root for both passes: the second library registers where the first has already registered
  // and unregistered.
  qvnx::testing::TempRoot root;
  for (const Library& lib : kLibraries) {
    SCOPED_TRACE(lib.path);
    std::ostringstream out, err;
    ASSERT_EQ(qvnx::console::RunRegsvr({"/s", lib.path}, out, err), 0) << err.str();
    const std::string snapin = CLSIDToString(lib.snapin);
    qvnx::registry::RegKey key;
    std::string value;
    ASSERT_EQ(key.Open(qvnx::registry::Hive::kClassesRoot, "CLSID\\" + snapin + "\\InprocServer32"), ERROR_SUCCESS);
    // The empty name addresses the key's default value, which holds the library path.
    ASSERT_EQ(key.QueryString("", value), ERROR_SUCCESS);
    EXPECT_EQ(value, lib.path);
    ASSERT_EQ(key.Open(qvnx::registry::Hive::kLocalMachine, std::string(kNodeTypesKey) + "\\" + lib.extension_key),
              ERROR_SUCCESS);
    // The extension row is a value named by the snap-in's CLSID. Only its presence matters here;
    // the text read is not compared.
    EXPECT_EQ(key.QueryString(snapin, value), ERROR_SUCCESS);

    ASSERT_EQ(qvnx::console::RunRegsvr({"/u", "/s", lib.path}, out, err), 0) << err.str();
    EXPECT_NE(key.Open(qvnx::registry::Hive::kClassesRoot, "CLSID\\" + snapin), ERROR_SUCCESS);
    // The node type's key can carry rows of other snap-ins, so unregistering takes away only the
    // value named by this CLSID. The key must therefore still open.
    ASSERT_EQ(key.Open(qvnx::registry::Hive::kLocalMachine, std::string(kNodeTypesKey) + "\\" + lib.extension_key),
              ERROR_SUCCESS);
    EXPECT_NE(key.QueryString(snapin, value), ERROR_SUCCESS) << "the row's value is gone, its key stays";
  }
}

}  // namespace
