// The console objects of the library in-process: data objects and their formats, the node lookup by
// id, the component data's and the component's delegation, the task enumerator, the help path and
// the directory error box.

#include <gtest/gtest.h>

#include "QVNXAdmin/clipboard_formats.h"
#include "QVNXAdmin/component.h"
#include "QVNXAdmin/component_data.h"
#include "QVNXAdmin/delegation_base.h"
#include "QVNXAdmin/directory_error.h"
#include "QVNXAdmin/enum_task.h"
#include "QVNXAdmin/snapin_data_object.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/registration/registry_keys.h"
#include "platform/base/strings.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/wide_text.h"
#include "platform/directory/directory_errors.h"
#include "tests/support/temp_root.h"

namespace {

using namespace qvnxadmin;
using qvnx::console::NewWideString;
using qvnx::console::WideToAnsi;
using qvnx::console::WideView;

// A node with fixed answers, so a test can tell from the text which call reached it: only kind 2
// of the admin text gives "MAPI", any other kind gives "SRV1". Its cookie comes from
// CDelegationBase, and the tests pass that cookie, not the pointer, to the code they call.
class TestNode : public CDelegationBase {
 public:
  // The %s is part of the name. Code that used the name as a format string would change it, and
  // the comparisons with "Node %s" would fail.
  const char* GetDisplayName(int) override { return "Node %s"; }
  const char* GetAdminText(int kind) override { return kind == 2 ? "MAPI" : "SRV1"; }
  GUID GetNodeType() override { return NODETYPE_GatewayNode; }
  int GetBitmapIndex() override { return 0; }
  void OnPropertyChange() override { ++property_changes; }
  // The text is allocated for the caller, who frees it with CoTaskMemFree, as the taskpad test
  // does.
  HRESULT GetTaskpadTitle(LPOLESTR* title) override {
    *title = NewWideString(std::string_view("Connection Queue"));
    return S_OK;
  }
  // The array comes from new[] and its texts from NewWideString, so the two are released in
  // different ways. The count must match the array, since the receiver has no other way to know
  // its length.
  MMC_TASK* GetTasks(LPOLESTR, LONG* count) override {
    auto* tasks = new MMC_TASK[1];
    tasks[0].szText = NewWideString(std::string_view("Refresh Queue"));
    tasks[0].szHelpString = NewWideString(std::string_view("Click here to refresh the queue"));
    tasks[0].eActionType = MMC_ACTION_ID;
    *count = 1;
    return tasks;
  }
  // Counts the calls of OnPropertyChange, because the result of Notify alone does not show that
  // the node was reached.
  int property_changes = 0;
};

// Asks for one format in a block of the given size and returns the bytes the block holds
// afterwards, so the size of the result also shows whether the block grew. The bytes come back
// after a refusal too; only hr tells whether they mean anything.
std::vector<uint8_t> Read(IDataObject* data, CLIPFORMAT format, HRESULT* hr, size_t size = 4) {
  HGLOBAL block = GlobalAlloc(size);
  FORMATETC f;
  f.cfFormat = format;
  STGMEDIUM m;
  m.hGlobal = block;
  *hr = data->GetDataHere(&f, &m);
  // Copied before the block is freed, since the bytes belong to the block.
  std::vector<uint8_t> out = block->bytes;
  GlobalFree(block);
  return out;
}

// A data object of another library that answers the internal format with a made-up id.
class ForeignDataObject : public IDataObject {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so the reference count is fixed and Release deletes
  // nothing.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Succeeds for whatever format is asked and writes the words 1 and 2. A lookup that took a
  // successful answer as proof of an own object would accept them as an id.
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM* m) override {
    const uint32_t words[2] = {1, 2};
    return HGlobalWriter(m->hGlobal).Write(words, sizeof words);
  }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, void**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(void**) override { return E_NOTIMPL; }
};

// Holds one reference and gives it back at the end of the scope, also when an ASSERT leaves the
// test early. The pointer stays null when a query fails, and then nothing is released.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

// Makes a data object and keeps only the reference that QueryInterface hands out; the pointer from
// new is not kept, so Held's single Release is the only one made here. The type decides whether
// the object stands for a scope item (the default) or a result row.
Held<IDataObject> DataFor(MMC_COOKIE cookie, DATA_OBJECT_TYPES type = CCT_SCOPE) {
  Held<IDataObject> d;
  (new CDataObject(cookie, type))->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&d.p));
  return d;
}

// Reads the formats one after another from a single data object; each answer is compared byte for
// byte or as UTF-16 text.
TEST(DataObject, FormatsOfANode) {
  TestNode node;
  Held<IDataObject> data = DataFor(node.GetCookie());
  const ClipboardFormats& f = Formats();
  HRESULT hr = E_FAIL;
  std::vector<uint8_t> b = Read(data.p, f.sz_node_type, &hr);
  EXPECT_EQ(hr, S_OK);
  // 38 characters and the terminator are 39 units of 2 bytes, 78 in all. Read starts with a block
  // of 4 bytes, so the block has to grow during the call.
  ASSERT_EQ(b.size(), 78u) << "38 characters and the terminator in UTF-16";
  EXPECT_EQ(WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(b.data()))),
            "{EFAD29F9-D238-4D17-B3E5-E41712EC1B69}");
  b = Read(data.p, f.node_type, &hr);
  // The binary form of a GUID takes 16 bytes, against 78 for its text form above.
  EXPECT_EQ(b.size(), 16u);
  EXPECT_EQ(std::string(b.begin(), b.end()), qvnx::com::GuidBytes(NODETYPE_GatewayNode));
  b = Read(data.p, f.snapin_classid, &hr);
  EXPECT_EQ(std::string(b.begin(), b.end()), qvnx::com::GuidBytes(CLSID_Snapin));
  b = Read(data.p, f.object_version, &hr);
  // 3000 is 0x0BB8, stored with its low byte first: B8 0B 00 00.
  EXPECT_EQ(b, (std::vector<uint8_t>{0xB8, 0x0B, 0, 0})) << "3000";
  b = Read(data.p, f.display_name, &hr);
  EXPECT_EQ(WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(b.data()))), "Node %s");
  b = Read(data.p, f.ism_service, &hr);
  // TestNode gives "MAPI" for kind 2 only, so this also shows which admin text the format asks the
  // node for.
  EXPECT_EQ(WideToAnsi(std::u16string(reinterpret_cast<const char16_t*>(b.data()))), "MAPI");
  // The returned bytes are dropped here, as only the refusal matters.
  Read(data.p, f.admin_dn, &hr);
  EXPECT_EQ(hr, DV_E_FORMATETC);
}

TEST(DataObject, OwnDataObjectsAreFoundByIdNeverByAddress) {
  // Held by pointer so that the node can be destroyed halfway while its data object lives on.
  auto node = std::make_unique<TestNode>();
  Held<IDataObject> data = DataFor(node->GetCookie());
  EXPECT_EQ(ExtractNode(data.p), node.get());
  ForeignDataObject foreign;
  EXPECT_EQ(ExtractOwnDataObject(&foreign), nullptr) << "another library's id";
  // MMC passes -1 as a marker (DOBJ_CUSTOMOCX) in place of a data object. It has to be recognised
  // before a method is called through it, as there is no object at that address.
  EXPECT_EQ(ExtractOwnDataObject(reinterpret_cast<IDataObject*>(static_cast<intptr_t>(-1))), nullptr);
  EXPECT_EQ(ExtractOwnDataObject(nullptr), nullptr);
  // The same cookie, but with the result type: the data object is still recognised as an own one,
  // while the node lookup must refuse it.
  Held<IDataObject> row = DataFor(node->GetCookie(), CCT_RESULT);
  EXPECT_NE(ExtractOwnDataObject(row.p), nullptr);
  EXPECT_EQ(ExtractNode(row.p), nullptr) << "a result item has no node";
  // Saved first, because the node cannot be asked for its cookie once it is gone.
  const MMC_COOKIE cookie = node->GetCookie();
  node.reset();
  EXPECT_EQ(ExtractNode(data.p), nullptr) << "a node that is gone is not found through its old cookie";
  EXPECT_EQ(CDelegationBase::FromCookie(cookie), nullptr);
  // Starts as S_OK, so the refusal expected below must come from the call itself.
  HRESULT hr = S_OK;
  Read(data.p, Formats().display_name, &hr);
  EXPECT_EQ(hr, DV_E_FORMATETC);
}

TEST(ComponentData, DelegatesToTheNodeOrAnswersSFalse) {
  TestNode node;
  Held<IComponentData> cd;
  ASSERT_EQ((new CComponentData)->QueryInterface(IID_IComponentData, reinterpret_cast<void**>(&cd.p)), S_OK);
  ForeignDataObject foreign;
  IExtendContextMenu* menu = nullptr;
  ASSERT_EQ(cd.p->QueryInterface(IID_IExtendContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
  // Task items are allowed here, so the S_FALSE comes from the data object having no node and not
  // from a forbidden insertion point.
  LONG allowed = CCM_INSERTIONALLOWED_TASK;
  EXPECT_EQ(menu->AddMenuItems(&foreign, nullptr, &allowed), S_FALSE);
  menu->Release();
  // The taskpad interface is offered by the component, not by the component data; the component
  // test below queries it there.
  EXPECT_EQ(cd.p->QueryInterface(IID_IExtendTaskPad, reinterpret_cast<void**>(&menu)), E_NOINTERFACE);
  EXPECT_EQ(cd.p->QueryInterface(IID_IComponentData, nullptr), E_FAIL);

  // With no data object the node is found through the cookie in the last argument. The result is
  // S_FALSE even though the node was told, which is why the counter is checked next.
  EXPECT_EQ(cd.p->Notify(nullptr, MMCN_PROPERTY_CHANGE, 0, node.GetCookie()), S_FALSE);
  EXPECT_EQ(node.property_changes, 1) << "the property change runs without a data object";
  EXPECT_EQ(cd.p->Notify(nullptr, MMCN_SELECT, 0, 0), S_FALSE);
  EXPECT_EQ(cd.p->Notify(&foreign, MMCN_EXPAND, 1, 0), S_FALSE) << "not the connectors container, no node";
  Held<IDataObject> data = DataFor(node.GetCookie());
  EXPECT_EQ(cd.p->Notify(data.p, MMCN_SELECT, 0, 0), S_OK);
  // A second object made from the same cookie. The two pointers differ, so equality cannot rest on
  // the address.
  Held<IDataObject> same = DataFor(node.GetCookie());
  EXPECT_EQ(cd.p->CompareObjects(data.p, same.p), S_OK);
  EXPECT_EQ(cd.p->CompareObjects(data.p, &foreign), S_FALSE);

  SCOPEDATAITEM item;
  item.mask = SDI_STR | SDI_IMAGE;
  // The console hands back the cookie in lParam, and the node is found through it.
  item.lParam = node.GetCookie();
  // S_FALSE does not mean that nothing was done: the display name is filled in all the same.
  EXPECT_EQ(cd.p->GetDisplayInfo(&item), S_FALSE);
  EXPECT_EQ(WideToAnsi(WideView(item.displayname)), "Node %s") << "a % in a name is shown as it is";
  EXPECT_EQ(cd.p->Destroy(), S_OK);
}

// Initialize has to pass on the failed query for the console's interfaces instead of going on
// without them.
TEST(ComponentData, RefusesAConsoleWithoutItsInterfaces) {
  struct NoInterfaces : IUnknown {
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
  } console;
  Held<IComponentData> cd;
  ASSERT_EQ((new CComponentData)->QueryInterface(IID_IComponentData, reinterpret_cast<void**>(&cd.p)), S_OK);
  EXPECT_EQ(cd.p->Initialize(&console), E_NOINTERFACE);
}

TEST(Component, TaskpadCallsFindTheNodeFromTheGroupText) {
  TestNode node;
  Held<IComponentData> cd;
  (new CComponentData)->QueryInterface(IID_IComponentData, reinterpret_cast<void**>(&cd.p));
  Held<IComponent> c;
  ASSERT_EQ(cd.p->CreateComponent(&c.p), S_OK);
  IExtendTaskPad* pad = nullptr;
  ASSERT_EQ(c.p->QueryInterface(IID_IExtendTaskPad, reinterpret_cast<void**>(&pad)), S_OK);
  // The group text is the node's cookie in hexadecimal. Text that is no number, zero, empty text
  // and an unused id must each give S_FALSE.
  struct Row {
    std::string group;
    HRESULT want;
  } rows[] = {
      {qvnx::base::HexLower(static_cast<uint32_t>(node.GetCookie())), S_OK},
      {"zz", S_FALSE},
      {"0", S_FALSE},
      {"", S_FALSE},
      {"ffffff", S_FALSE},  // no live node with that id
  };
  for (const Row& r : rows) {
    // GetTitle takes a writable pointer, so each row gets its own wide copy, which lives until the
    // end of the pass.
    std::u16string group = qvnx::console::AnsiToWide(r.group);
    LPOLESTR title = nullptr;
    EXPECT_EQ(pad->GetTitle(group.data(), &title), r.want) << r.group;
    // Only a title that was set is compared and freed; a refused row may leave the pointer null.
    if (title != nullptr) {
      EXPECT_EQ(WideToAnsi(WideView(title)), "Connection Queue");
      CoTaskMemFree(title);
    }
  }

  Held<IDataObject> data = DataFor(node.GetCookie());
  IEnumTASK* tasks = nullptr;
  ASSERT_EQ(pad->EnumTasks(data.p, nullptr, &tasks), S_OK);
  ASSERT_NE(tasks, nullptr);
  // The second pass shows that Reset starts again and that Next gives out fresh copies. The first
  // pass has freed its texts, so shared pointers would be stale by now.
  for (int pass = 0; pass < 2; ++pass) {
    MMC_TASK task[5];
    // Starts at 9, a value no call should give, so both the 1 and the later 0 must have been
    // written by Next.
    ULONG fetched = 9;
    // S_OK although one task of the five asked for is delivered; the end is signalled by the next
    // call with S_FALSE and a count of 0.
    EXPECT_EQ(tasks->Next(5, task, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u) << "one task per call, whatever the count";
    EXPECT_EQ(WideToAnsi(WideView(task[0].szText)), "Refresh Queue");
    FreeTaskTexts(task[0]);  // the console frees what it got, on every pass
    EXPECT_EQ(tasks->Next(5, task, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(tasks->Reset(), S_OK);
  }
  EXPECT_EQ(tasks->Skip(1), E_NOTIMPL);
  tasks->Release();
  pad->Release();
  Held<IDataObject> row = DataFor(node.GetCookie(), CCT_RESULT);
  EXPECT_EQ(c.p->Notify(row.p, MMCN_SELECT, 0, 0), S_FALSE);
  EXPECT_EQ(c.p->Destroy(0), S_OK);
  EXPECT_EQ(cd.p->Destroy(), S_OK);
}

TEST(HelpFile, BesideTheRegisteredLibrary) {
  qvnx::testing::TempRoot root;
  EXPECT_EQ(HelpFilePath(), "/QuorvaneEX.chm") << "not registered: no directory";
  // The help file takes the directory of the registered path: /opt/q/lib/libqvnxadmin.so without
  // its file name leaves /opt/q/lib, and /QuorvaneEX.chm is added.
  SetClassesRootKey("CLSID\\" + CLSIDToString(CLSID_Snapin), "InprocServer32", "/opt/q/lib/libqvnxadmin.so");
  EXPECT_EQ(HelpFilePath(), "/opt/q/lib/QuorvaneEX.chm");
  // Replaces the path just set. A file name that does not match gives the same answer as no
  // registration at all.
  SetClassesRootKey("CLSID\\" + CLSIDToString(CLSID_Snapin), "InprocServer32", "/opt/q/lib/LIBQVNXADMIN.SO");
  EXPECT_EQ(HelpFilePath(), "/QuorvaneEX.chm") << "the file name is matched with its case";
}

// A console that records its message boxes.
class BoxConsole : public IConsole {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetHeader(IHeaderCtrl*) override { return S_OK; }
  HRESULT QueryScopeImageList(IImageList**) override { return E_NOTIMPL; }
  HRESULT QueryResultImageList(IImageList**) override { return E_NOTIMPL; }
  HRESULT UpdateAllViews(IDataObject*, LPARAM, LONG_PTR) override { return S_OK; }
  // The parameters hide the members of the same names, so the members need this->. The IDOK put in
  // the result is what ShowDirectoryError is then expected to return.
  HRESULT MessageBox(LPCOLESTR text, LPCOLESTR title, UINT style, int* result) override {
    this->text = WideToAnsi(WideView(text));
    this->title = WideToAnsi(WideView(title));
    this->style = style;
    *result = IDOK;
    return S_OK;
  }
  HRESULT QueryConsoleVerb(IConsoleVerb**) override { return E_NOTIMPL; }
  HRESULT SelectScopeItem(HSCOPEITEM) override { return S_OK; }
  std::string text, title;
  UINT style = 0;
};

TEST(DirectoryError, ShownInTheConsolesBoxOrThePrompter) {
  // The box text is compared whole below, so no extended error may be left from an earlier
  // directory call.
  qvnx::directory::ClearExtendedError();
  BoxConsole console;
  SetReportConsole(&console);
  // 0x80070005 is Win32 error 5, access denied, as an HRESULT. The box joins the given text, two
  // spaces, the system's text with its line end, the code in brackets, a blank line and the
  // advice.
  EXPECT_EQ(ShowDirectoryError(0x80070005, "An error was encountered when attempting to get the gateway object X.",
                               "Advice."),
            IDOK);
  EXPECT_EQ(console.title, "Quorvane/ex Administrator");
  EXPECT_EQ(console.style, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(console.text,
            "An error was encountered when attempting to get the gateway object X.  Access is denied.\r\n "
            "(0x80070005)\r\n\r\nAdvice.");
  // Has to come before the console leaves its scope, as only its address was registered. Without a
  // console the next box goes to the prompter.
  SetReportConsole(nullptr);
  qvnx::console::ScriptedPrompter prompter;
  // Code 0 and no advice leave the bare text. "% d" is a valid printf conversion, so the text
  // would come out changed if it were used as a format.
  ShowDirectoryError(0, "100% done", nullptr);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, "100% done");
  EXPECT_EQ(prompter.boxes[0].caption, "Quorvane/ex Administrator");
}

}  // namespace
