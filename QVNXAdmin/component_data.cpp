/*
 * Builds the connector part of the scope tree and serves the calls that belong to no single view.
 * Initialize takes the console's two interfaces, which the later calls use until Destroy gives
 * them up. An expand notification either searches a connectors container and adds a node per
 * connector found, or goes to the node being expanded. The console holds nodes by cookie only,
 * while this object owns them. The console used for reports is shared state outside the object,
 * set in Initialize and cleared in Destroy.
 */
#include "QVNXAdmin/component_data.h"

#include "QVNXAdmin/clipboard_formats.h"
#include "QVNXAdmin/component.h"
#include "QVNXAdmin/directory_error.h"
#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/resources.h"
#include "QVNXAdmin/snapin_data_object.h"
#include "QVNXAdmin/snapin_ids.h"
#include "common/registration/registry_keys.h"
#include "common/snapin/com_object.h"
#include "platform/base/win32_error.h"
#include "platform/console/wide_text.h"

namespace qvnxadmin {

namespace {

// A UTF-16 text read from a clipboard block (up to its terminator), in the ANSI code page.
std::string BlockText(const std::vector<uint8_t>& block) {
  std::u16string w;
  // Bytes are joined low byte first: 41 00 42 00 00 00 gives "AB". The bound i + 1 leaves out an
  // odd last byte, and a block without a terminator is read to its end.
  for (size_t i = 0; i + 1 < block.size(); i += 2) {
    char16_t c = static_cast<char16_t>(block[i] | (block[i + 1] << 8));
    if (c == 0) break;
    w += c;
  }
  return qvnx::console::WideToAnsi(w);
}

}  // namespace

CComponentData::~CComponentData() = default;

HRESULT CComponentData::Initialize(IUnknown* console) {
  if (console == nullptr) return E_POINTER;
  // Without both interfaces the snap-in can neither add nodes nor show messages: refuse the console.
  HRESULT hr = console->QueryInterface(IID_IConsoleNameSpace, reinterpret_cast<void**>(&name_space_));
  if (SUCCEEDED(hr)) hr = console->QueryInterface(IID_IConsole, reinterpret_cast<void**>(&console_));
  if (FAILED(hr)) {
    // The first interface may already be held when the second is refused, so it is given back
    // before failing.
    SafeRelease(name_space_);
    return hr;
  }
  if (console_ != nullptr) {
    IImageList* images = nullptr;
    if (SUCCEEDED(console_->QueryScopeImageList(&images)) && images != nullptr) {
      // Strips the console cannot take leave its own images: nothing to tell the user.
      (void)SetImageStrips(images);
      images->Release();
    }
    SetReportConsole(console_);
  }
  return S_OK;
}

HRESULT CComponentData::CreateComponent(IComponent** out) {
  return snapin::CreateObject<CComponent>(IID_IComponent, reinterpret_cast<void**>(out), this);
}

HRESULT CComponentData::Notify(IDataObject* data, MMC_NOTIFY_TYPE event, LPARAM, LPARAM param) {
  // This event names its node by the cookie in param, not by a data object, so it has to come
  // before the null check on data.
  if (event == MMCN_PROPERTY_CHANGE) {
    if (CDelegationBase* node = CDelegationBase::FromCookie(param)) node->OnPropertyChange();
    return S_FALSE;
  }
  if (data == nullptr) return S_FALSE;
  switch (event) {
    case MMCN_EXPAND: return ExpandConnectors(data, static_cast<HSCOPEITEM>(param));
    case MMCN_SELECT: return S_OK;
    default: return S_FALSE;
  }
}

// Tells the two kinds of expanded item apart by node type. The connectors container belongs to
// another snap-in and has no node here, so the search needs the server name and distinguished name
// from its clipboard data; if either cannot be read, nothing is inserted. Other items are expanded
// by their own node.
HRESULT CComponentData::ExpandConnectors(IDataObject* data, HSCOPEITEM parent) {
  std::vector<uint8_t> block;
  // 16 is the size of a GUID in bytes.
  HRESULT hr = ExtractClipboardData(data, Formats().node_type, 16, block);
  GUID node_type{};
  if (SUCCEEDED(hr) && qvnx::com::GuidFromBytes(std::string(block.begin(), block.end()), node_type) &&
      node_type == NODETYPE_ConnectorsContainer) {
    std::vector<uint8_t> dc, dn;
    if (SUCCEEDED(ExtractClipboardData(data, Formats().admin_dc_name, 2048, dc)) &&
        SUCCEEDED(ExtractClipboardData(data, Formats().admin_dn, 2048, dn))) {
      FindGateways(BlockText(dc), BlockText(dn),
                   [&](const std::string& path) { InsertGatewayNode(path, parent); });
    }
    return hr;
  }
  CDelegationBase* node = ExtractNode(data);
  if (node == nullptr) return S_FALSE;
  return node->OnExpand(name_space_, console_, parent);
}

void CComponentData::InsertGatewayNode(const std::string& ads_path, HSCOPEITEM parent) {
  auto node = std::make_unique<CGWNode>(ads_path);
  SCOPEDATAITEM item;
  item.mask = SDI_STR | SDI_IMAGE | SDI_OPENIMAGE | SDI_PARAM | SDI_PARENT | SDI_CHILDREN;
  // The name is not stored with the item: the console asks for it through GetDisplayInfo when it
  // draws the node.
  item.displayname = MMC_CALLBACK;
  item.nImage = 0;
  item.nOpenImage = 0;
  // A nonzero child count lets the console offer the node for expansion before anything below it
  // exists.
  item.cChildren = 1;
  item.lParam = node->GetCookie();
  item.relativeID = parent;
  // Ownership moves to nodes_ before the insertion, so the cookie already in lParam names a node
  // that stays alive after this method returns.
  nodes_.push_back(std::move(node));
  // A node the console refuses is just not shown; it is freed with the others.
  if (name_space_ != nullptr) (void)name_space_->InsertItem(&item);
}

HRESULT CComponentData::Destroy() {
  // The report console is cleared only if it is still this one, since another instance may have
  // set its own meanwhile. The comparison needs console_ before it is released below.
  if (ReportConsole() == console_) SetReportConsole(nullptr);
  SafeRelease(name_space_);
  SafeRelease(console_);
  return S_OK;
}

HRESULT CComponentData::QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, IDataObject** out) {
  return snapin::CreateObject<CDataObject>(IID_IDataObject, reinterpret_cast<void**>(out), cookie, type);
}

HRESULT CComponentData::GetDisplayInfo(SCOPEDATAITEM* item) {
  if (item == nullptr) return S_FALSE;
  CDelegationBase* node = CDelegationBase::FromCookie(item->lParam);
  if (node == nullptr) return S_FALSE;
  if (item->mask & SDI_STR) {
    // The converted text is kept in the member because the item receives only a pointer to it.
    display_text_ = qvnx::console::AnsiToWide(node->GetDisplayName(0));
    item->displayname = display_text_.data();
  }
  if (item->mask & SDI_IMAGE) item->nImage = node->GetBitmapIndex();
  return S_FALSE;
}

HRESULT CComponentData::CompareObjects(IDataObject* a, IDataObject* b) {
  return snapin::CompareCookies(ExtractOwnDataObject(a), ExtractOwnDataObject(b));
}

HRESULT CComponentData::AddMenuItems(IDataObject* data, IContextMenuCallback* callback, LONG* insertion_allowed) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->OnAddMenuItems(callback, insertion_allowed);
}

HRESULT CComponentData::Command(LONG command_id, IDataObject* data) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->OnMenuCommand(console_, command_id);
}

HRESULT CComponentData::CreatePropertyPages(IPropertySheetCallback* callback, LONG_PTR handle, IDataObject* data) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->CreatePropertyPages(callback, handle, data);
}

HRESULT CComponentData::QueryPagesFor(IDataObject* data) {
  CDelegationBase* node = ExtractNode(data);
  return node == nullptr ? S_FALSE : node->HasPropertyPages();
}

// The library's registered path is cut at its file name: "/opt/q/libqvnxadmin.so" gives
// "/opt/q/QuorvaneEX.chm". If the key or value cannot be read, or the name is not found, the
// directory stays empty and the result is "/QuorvaneEX.chm".
std::string HelpFilePath() {
  qvnx::registry::RegKey key;
  std::string registered;
  std::string dir;
  if (key.Open(qvnx::registry::Hive::kClassesRoot,
               "CLSID\\" + CLSIDToString(CLSID_Snapin) + "\\InprocServer32") == ERROR_SUCCESS &&
      key.QueryString("", registered) == ERROR_SUCCESS) {
    const size_t at = registered.find("/libqvnxadmin.so", 1);
    if (at != std::string::npos) dir = registered.substr(0, at);
  }
  return dir + "/QuorvaneEX.chm";
}

HRESULT CComponentData::GetHelpTopic(LPOLESTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = qvnx::console::NewWideString(std::string_view(HelpFilePath()));
  return *path == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace qvnxadmin
