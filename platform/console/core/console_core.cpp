/*
 * Holds the console's model: a scope tree of host and snap-in nodes, the result pane of the
 * selected node, the loaded snap-ins and the open property sheets. Selecting a node expands it,
 * which lets its owner and the name space extensions insert children, and then fills the pane from
 * the host or from the owner's component. While a snap-in's pane is shown, result_owner_ decides
 * whose result calls are accepted. Nodes, rows and sheets refer to snap-ins by plain pointer, so
 * Shutdown clears those before it drops the snap-ins.
 */
#include "platform/console/core/console_core.h"

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/console/core/callbacks.h"
#include "platform/console/core/console_site.h"
#include "platform/console/core/host_data_object.h"
#include "platform/console/core/host_images.h"
#include "platform/console/core/sheet_provider.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

namespace {

constexpr LONG kAllInsertionPoints =
    CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK | CCM_INSERTIONALLOWED_VIEW;

// Takes a task-memory text: its content, and the memory freed.
std::string TakeText(LPOLESTR text) {
  // The text is copied before its memory goes; the caller must not use or free the pointer
  // afterwards.
  std::string out = WideToAnsi(WideView(text));
  CoTaskMemFree(text);
  return out;
}

// The pointer returned carries a reference that the caller has to release. A null object and a
// refused interface both give null.
template <class T>
T* Query(IUnknown* object, const IID& iid) {
  T* out = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out)))) return nullptr;
  return out;
}

}  // namespace

ConsoleCore::ConsoleCore(ExtensionManager& extensions) : extensions_(extensions) {
  SetNodeManagerMaker([this](const IID& iid, void** out) {
    auto* provider = new SheetProvider(this);
    // The temporary reference keeps the provider alive during QueryInterface. The Release takes
    // back just that one, so on success the reference handed to `out` remains.
    provider->AddRef();
    HRESULT hr = provider->QueryInterface(iid, out);
    provider->Release();
    return hr;
  });
}

ConsoleCore::~ConsoleCore() {
  // The maker captured `this`, so it is withdrawn before the core is taken apart.
  SetNodeManagerMaker(nullptr);
  Shutdown();
}

void ConsoleCore::Changed() {
  if (on_changed) on_changed();
}

void ConsoleCore::AddRoots() {
  for (const HostNode& n : HostRoots()) roots_.push_back(AddHostItem(0, n));
  Changed();
}

HSCOPEITEM ConsoleCore::AddHostItem(HSCOPEITEM parent, const HostNode& node) {
  auto item = std::make_unique<ScopeItem>();
  // Ids rise and are not reused, so a stale id finds nothing instead of some newer node. The value
  // 0 stands for "no item" and, as a parent, for the root level.
  item->id = ++last_id_;
  item->parent = parent;
  item->host = std::make_unique<HostNode>(node);
  item->name = node.name;
  item->image = HostImage(node.kind);
  // Read before the move, which leaves `item` null.
  const HSCOPEITEM id = item->id;
  items_[id] = std::move(item);
  if (parent != 0) items_[parent]->children.push_back(id);
  return id;
}

const ScopeItem* ConsoleCore::Item(HSCOPEITEM id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

std::vector<HSCOPEITEM> ConsoleCore::Children(HSCOPEITEM id) const {
  if (id == 0) return roots_;
  const ScopeItem* item = Item(id);
  return item == nullptr ? std::vector<HSCOPEITEM>{} : item->children;
}

// Walks the tree one name at a time: for "A/B" it finds A among the roots, expands it and looks
// for B among its children. Nodes on the way stay expanded, the last one is not expanded here, and
// the first of equal names wins. A missing name gives 0.
HSCOPEITEM ConsoleCore::FindPath(const std::string& path) {
  HSCOPEITEM current = 0;
  for (const std::string& name : base::Split(path, '/')) {
    // A failed expansion shows in the children found: a missing name ends the path below.
    if (current != 0) (void)Expand(current);
    HSCOPEITEM found = 0;
    for (HSCOPEITEM child : Children(current)) {
      if (ItemName(child) == name) {
        found = child;
        break;
      }
    }
    if (found == 0) return 0;
    current = found;
  }
  return current;
}

std::string ConsoleCore::ItemName(HSCOPEITEM id) {
  const ScopeItem* item = Item(id);
  if (item == nullptr) return "";
  // A callback name is asked for on each call and not stored, so the snap-in can change it without
  // telling the console.
  if (!item->name_callback || item->owner == nullptr) return item->name;
  SCOPEDATAITEM sdi;
  sdi.mask = SDI_STR;
  sdi.lParam = item->cookie;
  sdi.ID = id;
  // A snap-in that cannot answer leaves the name empty; the tree shows a blank label.
  (void)item->owner->data->GetDisplayInfo(&sdi);
  // The snap-in keeps the text; it is copied at once.
  return sdi.displayname == nullptr || sdi.displayname == MMC_CALLBACK ? "" : WideToAnsi(WideView(sdi.displayname));
}

ImageRef ConsoleCore::ItemImage(HSCOPEITEM id) const {
  const ScopeItem* item = Item(id);
  if (item == nullptr) return {};
  return ImageRef{item->owner, item->image};
}

// The index counts within the owner's images, or within the host's when the owner is null. A bad
// index or an image without pixels gives null. The pointer refers into the owner's list, so it
// must not be kept beyond a change of that list.
const Bitmap* ConsoleCore::Image(const ImageRef& ref) const {
  if (ref.owner == nullptr) return HostImageBitmap(ref.index);
  if (ref.index < 0 || ref.index >= static_cast<int>(ref.owner->images.size())) return nullptr;
  const Bitmap& b = ref.owner->images[ref.index];
  return b.pixels.empty() ? nullptr : &b;
}

HRESULT ConsoleCore::DataObjectOf(HSCOPEITEM id, IDataObject** out) {
  *out = nullptr;
  const ScopeItem* item = Item(id);
  if (item == nullptr) return E_INVALIDARG;
  if (item->host) return (new HostDataObject(*item->host))->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(out));
  if (item->owner == nullptr || !item->owner->data) return E_UNEXPECTED;
  // The cookie is the value the snap-in gave when it inserted the node, and CCT_SCOPE tells it
  // that a tree node is meant, not a result row.
  return item->owner->data->QueryDataObject(item->cookie, CCT_SCOPE, out);
}

namespace {

// The bytes a data object answers for a format ("" when it does not).
std::string FormatBytes(IDataObject* data, const char* format, size_t size) {
  if (data == nullptr) return "";
  HGLOBAL block = GlobalAlloc(size);
  FORMATETC f;
  f.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatA(format));
  STGMEDIUM m;
  m.hGlobal = block;
  std::string out;
  // Takes whatever the block holds after the call, not `size` bytes. That lets a data object
  // resize the block, which the display name relies on: it is asked for with a size of 0.
  if (SUCCEEDED(data->GetDataHere(&f, &m))) out.assign(block->bytes.begin(), block->bytes.end());
  GlobalFree(block);
  return out;
}

// Two data objects count as the same item when node type and display name both agree.
std::string Identity(IDataObject* data) {
  return FormatBytes(data, "CCF_NODETYPE", 16) + "|" + FormatBytes(data, "CCF_DISPLAY_NAME", 0);
}

}  // namespace

GUID NodeTypeOf(IDataObject* data) {
  GUID type = GUID_NULL;
  if (!com::GuidFromBytes(FormatBytes(data, "CCF_NODETYPE", 16), type)) return GUID_NULL;
  return type;
}

// The type is the key for finding extensions. A host node has it from its kind, while a snap-in
// node is asked through its data object; GUID_NULL means that no type could be had.
GUID ConsoleCore::ItemNodeType(HSCOPEITEM id) {
  const ScopeItem* item = Item(id);
  if (item == nullptr) return GUID_NULL;
  if (item->host) return HostNodeType(item->host->kind);
  ComPtr<IDataObject> data;
  if (FAILED(DataObjectOf(id, data.put())) || !data) return GUID_NULL;
  return NodeTypeOf(data.get());
}

// Keeps one instance for each class id. The list holds unique_ptrs, so the SnapIn pointers stored
// in nodes and rows stay valid when it grows.
SnapIn* ConsoleCore::SnapInFor(const CLSID& clsid) {
  for (auto& s : snapins_) {
    if (s->clsid == clsid) return s.get();
  }
  auto snapin = std::make_unique<SnapIn>();
  snapin->clsid = clsid;
  HRESULT hr = extensions_.CreateInstance(clsid, IID_IComponentData, snapin->data.put_void());
  if (FAILED(hr) || !snapin->data) {
    last_error_ = "The snap-in " + com::GuidToString(clsid) +
                  base::Format(" could not be created (0x%08x).", static_cast<uint32_t>(hr));
    // Nothing is stored for a class that can't be created, so the next request tries again.
    return nullptr;
  }
  // The site must exist before either Initialize call, as both the data and the component object
  // receive it. The reference taken here is given back in Shutdown.
  snapin->site = new ConsoleSite(this, snapin.get());
  snapin->site->AddRef();
  // A snap-in that cannot take the console is kept (its nodes may still show) and the failure is said.
  hr = snapin->data->Initialize(static_cast<IConsole*>(snapin->site));
  if (SUCCEEDED(hr) && SUCCEEDED(snapin->data->CreateComponent(snapin->component.put())) && snapin->component) {
    hr = snapin->component->Initialize(static_cast<IConsole*>(snapin->site));
    // Images are offered; a snap-in without any keeps the console's.
    (void)snapin->component->Notify(nullptr, MMCN_ADD_IMAGES,
                                    reinterpret_cast<LPARAM>(static_cast<IImageList*>(snapin->site)), 0);
  }
  if (FAILED(hr)) {
    last_error_ = "The snap-in " + com::GuidToString(clsid) +
                  base::Format(" could not be initialized (0x%08x).", static_cast<uint32_t>(hr));
  }
  snapins_.push_back(std::move(snapin));
  return snapins_.back().get();
}

HRESULT ConsoleCore::Expand(HSCOPEITEM id) {
  ScopeItem* item = items_.count(id) ? items_[id].get() : nullptr;
  if (item == nullptr) return E_INVALIDARG;
  if (item->expanded) return S_OK;
  // Set before anyone is asked for children, so a nested call for this node returns at once and
  // nothing is inserted twice. It also stays set after a failure, which means a failed expansion
  // is not repeated.
  item->expanded = true;
  HRESULT last = S_OK;
  if (item->host) {
    std::string error;
    const HostNode node = *item->host;
    for (const HostNode& child : LoadHostChildren(node, &error)) {
      // Result rows don't become tree nodes; FillHostResult lists them in the pane.
      if (!child.is_result_row()) AddHostItem(id, child);
    }
    if (!error.empty()) last_error_ = error;
  }
  ComPtr<IDataObject> data;
  // Without a data object the owner is not asked; the host's own children are already in.
  (void)DataObjectOf(id, data.put());
  SnapIn* owner = items_[id]->owner;
  if (owner != nullptr && data) {
    // The node's id goes along as the last argument so that the snap-in can name it as relativeID
    // when it inserts children.
    HRESULT hr = owner->data->Notify(data.get(), MMCN_EXPAND, 1, id);
    if (FAILED(hr)) last = hr;
  }
  for (const CLSID& clsid : extensions_.Extensions(ItemNodeType(id), ExtensionKind::kNameSpace)) {
    SnapIn* ext = SnapInFor(clsid);
    // An owner that is also registered as an extension has been notified above and must not add
    // its children twice.
    if (ext == nullptr || ext == owner || !data) continue;
    HRESULT hr = ext->data->Notify(data.get(), MMCN_EXPAND, 1, id);
    // A failure doesn't stop the remaining extensions; the last one seen is what the caller gets.
    if (FAILED(hr)) last = hr;
  }
  Changed();
  return last;
}

HRESULT ConsoleCore::InsertSnapinItem(SnapIn* owner, SCOPEDATAITEM* sdi) {
  if (sdi == nullptr) return E_POINTER;
  // The parent has to exist, so a snap-in can't add a root with a relativeID of 0.
  if (Item(sdi->relativeID) == nullptr) return E_INVALIDARG;
  auto item = std::make_unique<ScopeItem>();
  item->id = ++last_id_;
  item->parent = sdi->relativeID;
  item->owner = owner;
  // The mask says which fields the snap-in filled in. Those not marked are not read and get 0 or
  // an empty name.
  item->cookie = (sdi->mask & SDI_PARAM) ? sdi->lParam : 0;
  if (sdi->mask & SDI_STR) {
    if (sdi->displayname == MMC_CALLBACK) {
      item->name_callback = true;
    } else {
      item->name = WideToAnsi(WideView(sdi->displayname));
    }
  }
  item->image = (sdi->mask & SDI_IMAGE) ? sdi->nImage : 0;
  // Written back because the snap-in needs the id to insert below this node or to delete it later.
  sdi->ID = item->id;
  const HSCOPEITEM id = item->id;
  items_[item->parent]->children.push_back(id);
  items_[id] = std::move(item);
  Changed();
  return S_OK;
}

void ConsoleCore::RemoveItem(HSCOPEITEM id) {
  ScopeItem* item = items_.count(id) ? items_[id].get() : nullptr;
  if (item == nullptr) return;
  // Loops over a copy, since each removed child erases itself from this node's list.
  for (HSCOPEITEM child : std::vector<HSCOPEITEM>(item->children)) RemoveItem(child);
  if (ScopeItem* parent = items_.count(item->parent) ? items_[item->parent].get() : nullptr) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), id), c.end());
  }
  roots_.erase(std::remove(roots_.begin(), roots_.end(), id), roots_.end());
  // The pane describes the selected node, so it is emptied together with it and its owner stops
  // being accepted for result calls.
  if (selected_ == id) {
    selected_ = 0;
    result_ = ResultPane{};
    result_owner_ = nullptr;
  }
  // Comes last: it destroys `item`, whose parent is still read above.
  items_.erase(id);
}

HRESULT ConsoleCore::DeleteSnapinItem(SnapIn* owner, HSCOPEITEM id, bool delete_this) {
  ScopeItem* item = items_.count(id) ? items_[id].get() : nullptr;
  if (item == nullptr) return E_INVALIDARG;
  for (HSCOPEITEM child : std::vector<HSCOPEITEM>(item->children)) {
    // Children that other snap-ins added directly under this node stay. Below a removed child the
    // whole subtree goes, whoever owns it.
    if (Item(child)->owner == owner) RemoveItem(child);
  }
  if (delete_this && item->owner == owner) RemoveItem(id);
  Changed();
  return S_OK;
}

void ConsoleCore::Select(HSCOPEITEM id) {
  ScopeItem* item = items_.count(id) ? items_[id].get() : nullptr;
  selected_ = id;
  // Cleared before Expand. With no result owner set, rows that a snap-in tries to insert while it
  // is expanding are refused with E_UNEXPECTED and can't land in the pane of the previous node.
  result_ = ResultPane{};
  result_.item = id;
  result_owner_ = nullptr;
  properties_verb_ = false;
  if (item != nullptr) {
    // A failed expansion keeps what was added and its text in last_error(); the pane still fills.
    (void)Expand(id);
    if (item->host) {
      FillHostResult(id);
    } else {
      FillSnapinResult(*item);
    }
  }
  Changed();
}

std::string ConsoleCore::OwnerColumnText(const ScopeItem& item, int column) {
  if (item.owner == nullptr || !item.owner->component) return "";
  RESULTDATAITEM rdi;
  rdi.mask = RDI_STR;
  // Tells the component that lParam is the cookie of a tree node and not that of a result row.
  rdi.bScopeItem = 1;
  rdi.lParam = item.cookie;
  rdi.nCol = column;
  (void)item.owner->component->GetDisplayInfo(&rdi);  // no answer: an empty column
  return rdi.str == nullptr || rdi.str == MMC_CALLBACK ? "" : WideToAnsi(WideView(rdi.str));
}

void ConsoleCore::FillHostResult(HSCOPEITEM id) {
  ScopeItem& item = *items_[id];
  result_.columns = {{"Name", 360}, {"Type", 200}};
  for (HSCOPEITEM child : item.children) {
    const ScopeItem* c = Item(child);
    ResultRow row;
    // A host node's children can belong to a name space extension, in which case that snap-in
    // supplies the second column.
    row.texts = {ItemName(child), c->host ? HostTypeText(c->host->kind) : OwnerColumnText(*c, 1)};
    row.image = ItemImage(child);
    row.scope_item = child;
    result_.rows.push_back(std::move(row));
  }
  const HostKind kind = item.host->kind;
  if (kind == HostKind::kDomain || kind == HostKind::kContainer || kind == HostKind::kOrganizationalUnit) {
    std::string error;
    // The children are loaded again because Expand kept no result rows. Each row owns a copy of
    // its node, from which OpenRowProperties later builds the sheet.
    for (const HostNode& n : LoadHostChildren(*item.host, &error)) {
      if (!n.is_result_row()) continue;
      ResultRow row;
      row.texts = {n.name, HostTypeText(n.kind)};
      row.image = ImageRef{nullptr, HostImage(n.kind)};
      row.host = std::make_unique<HostNode>(n);
      result_.rows.push_back(std::move(row));
    }
  }
  // For a host node the verb depends on whether some extension offers property pages; for a
  // snap-in's node it stays off until the owner calls SetVerb.
  properties_verb_ = !extensions_.Extensions(HostNodeType(kind), ExtensionKind::kPropertySheet).empty();
}

void ConsoleCore::FillSnapinResult(ScopeItem& item) {
  SnapIn* owner = item.owner;
  // Must be set before the component is notified, because InsertResultColumn, InsertResultItem and
  // SetVerb accept calls from this owner alone.
  result_owner_ = owner;
  if (owner == nullptr || !owner->component) return;
  IComponent* component = owner->component.get();
  ComPtr<IDataObject> data;
  (void)DataObjectOf(item.id, data.put());  // the component is told of the item even without one
  LPOLESTR view = nullptr;
  LONG options = 0;
  std::string view_text;
  if (component->GetResultViewType(item.cookie, &view, &options) == S_OK && view != nullptr) view_text = TakeText(view);
  // A '#' in the view text marks a taskpad: in "a/b#c" the template is "b" and the group "c".
  // Without a '#' the pane is an ordinary list.
  const size_t hash = view_text.rfind('#');
  if (hash != std::string::npos) {
    result_.mode = ResultPane::Mode::kTaskpad;
    result_.group = view_text.substr(hash + 1);
    // With no slash the result is npos, and unsigned wrap-around makes slash + 1 equal 0 and the
    // length equal hash, so everything before the '#' is the template name.
    const size_t slash = view_text.rfind('/', hash);
    result_.listpad = view_text.substr(slash + 1, hash - slash - 1) == kTaskpadTemplateListpad ||
                      view_text.substr(slash + 1, hash - slash - 1) == kTaskpadTemplateHorizontal;
    // The calls below get a pointer into this copy, so it has to outlive them.
    std::u16string group = AnsiToWide(result_.group);
    if (IExtendTaskPad* pad = Query<IExtendTaskPad>(component, IID_IExtendTaskPad)) {
      LPOLESTR text = nullptr;
      if (pad->GetTitle(group.data(), &text) == S_OK) result_.title = TakeText(text);
      // The title's memory has been freed. Without the reset, a call that succeeds but leaves the
      // pointer alone would have it freed twice.
      text = nullptr;
      if (pad->GetDescriptiveText(group.data(), &text) == S_OK) result_.description = TakeText(text);
      IEnumTASK* tasks = nullptr;
      if (SUCCEEDED(pad->EnumTasks(data.get(), group.data(), &tasks)) && tasks != nullptr) {
        MMC_TASK task;
        ULONG fetched = 0;
        while (tasks->Next(1, &task, &fetched) == S_OK && fetched == 1) {
          result_.tasks.push_back({TakeText(task.szText), TakeText(task.szHelpString), task.nCommandID});
          // These texts are not shown, but they came with the task and their memory has to be
          // freed too.
          CoTaskMemFree(task.sDisplayObject.szMouseOverBitmap);
          CoTaskMemFree(task.sDisplayObject.szMouseOffBitmap);
          CoTaskMemFree(task.szActionURL);
          // Drops the freed pointers, so a field that the next call doesn't fill is not freed a
          // second time.
          task = MMC_TASK{};
        }
        tasks->Release();
      }
      if (result_.listpad) {
        MMC_LISTPAD_INFO info;
        if (pad->GetListPadInfo(group.data(), &info) == S_OK) {
          result_.listpad_title = TakeText(info.szTitle);
          CoTaskMemFree(info.szButtonText);
        }
        (void)component->Notify(data.get(), MMCN_LISTPAD, 1, 0);  // notifications only inform
      }
      pad->Release();
    }
  } else {
    (void)component->Notify(data.get(), MMCN_SHOW, 1, item.id);  // notifications only inform
    // A component that inserted no columns on MMCN_SHOW gets a default list of the node's
    // children, with the type text asked from each child's owner.
    if (result_.columns.empty()) {
      result_.columns = {{"Name", 360}, {"Type", 200}};
      for (HSCOPEITEM child : item.children) {
        ResultRow row;
        row.texts = {ItemName(child), OwnerColumnText(*Item(child), 1)};
        row.image = ItemImage(child);
        row.scope_item = child;
        result_.rows.push_back(std::move(row));
      }
    }
  }
  (void)component->Notify(data.get(), MMCN_SELECT, 1 | (1 << 16), 0);  // notifications only inform
}

void ConsoleCore::RunTask(const TaskButton& task) {
  // A task belongs to the snap-in whose pane is shown; with no such owner there is nobody to run
  // it.
  if (result_owner_ == nullptr || !result_owner_->component) return;
  ComPtr<IDataObject> data;
  (void)DataObjectOf(result_.item, data.put());  // the task is run for the item even without one
  if (IExtendTaskPad* pad = Query<IExtendTaskPad>(result_owner_->component.get(), IID_IExtendTaskPad)) {
    (void)pad->TaskNotify(data.get(), task.command, 0);  // the snap-in reports its own failures
    pad->Release();
  }
  Changed();
}

HRESULT ConsoleCore::InsertResultColumn(SnapIn* owner, int col, const std::string& title, int width) {
  if (owner != result_owner_) return E_UNEXPECTED;
  // Out-of-range positions are clamped: with two columns, -1 inserts at 0 and 7 at 2. Rows already
  // present gain no cell, so columns should be inserted before items.
  const size_t at = std::min<size_t>(col < 0 ? 0 : col, result_.columns.size());
  result_.columns.insert(result_.columns.begin() + at, ResultColumn{title, width});
  return S_OK;
}

HRESULT ConsoleCore::InsertResultItem(SnapIn* owner, const RESULTDATAITEM& rdi) {
  if (owner != result_owner_ || owner == nullptr) return E_UNEXPECTED;
  ResultRow row;
  // At least one cell is made, so a row inserted before any column still carries its text.
  const size_t columns = std::max<size_t>(1, result_.columns.size());
  for (size_t col = 0; col < columns; ++col) {
    // A fixed text fills the first column and leaves the others empty. MMC_CALLBACK has the
    // component asked once per column, at this moment and not when the row is drawn.
    if (rdi.str != MMC_CALLBACK) {
      row.texts.push_back(col == 0 ? WideToAnsi(WideView(rdi.str)) : "");
      continue;
    }
    RESULTDATAITEM ask = rdi;
    ask.mask = RDI_STR;
    ask.nCol = static_cast<int>(col);
    // Cleared so that an unanswered request gives an empty cell instead of handing MMC_CALLBACK on
    // as a text pointer.
    ask.str = nullptr;
    (void)owner->component->GetDisplayInfo(&ask);  // no answer: an empty cell
    row.texts.push_back(ask.str == nullptr ? "" : WideToAnsi(WideView(ask.str)));
  }
  row.image = ImageRef{owner, (rdi.mask & RDI_IMAGE) ? rdi.nImage : 0};
  result_.rows.push_back(std::move(row));
  Changed();
  return S_OK;
}

HRESULT ConsoleCore::DeleteResultItems(SnapIn* owner) {
  if (owner != result_owner_) return E_UNEXPECTED;
  // The columns stay, so the owner can fill the list again without inserting them anew.
  result_.rows.clear();
  Changed();
  return S_OK;
}

void ConsoleCore::SetVerb(SnapIn* owner, MMC_CONSOLE_VERB verb, BOOL on) {
  // Calls from a snap-in that doesn't own the pane are ignored, as are verbs other than
  // Properties.
  if (owner == result_owner_ && verb == MMC_VERB_PROPERTIES) properties_verb_ = on != 0;
}

BOOL ConsoleCore::Verb(MMC_CONSOLE_VERB verb) const { return verb == MMC_VERB_PROPERTIES && properties_verb_; }

std::vector<MenuEntry> ConsoleCore::ContextMenu(HSCOPEITEM id) {
  std::vector<MenuEntry> entries;
  const ScopeItem* item = Item(id);
  if (item == nullptr) return entries;
  ComPtr<IDataObject> data;
  if (FAILED(DataObjectOf(id, data.put())) || !data) return entries;
  auto* callback = new MenuCallback(&entries);
  callback->AddRef();
  auto offer = [&](SnapIn* snapin) {
    if (IExtendContextMenu* menu = Query<IExtendContextMenu>(snapin->data.get(), IID_IExtendContextMenu)) {
      // Set before each snap-in is asked, so that its entries can be traced to it; RunMenuCommand
      // sends a command to the entry's owner.
      callback->set_owner(snapin);
      // Reset for each snap-in, because it is passed by pointer and one of them may change it.
      LONG allowed = kAllInsertionPoints;
      // A snap-in that fails adds nothing (or what it added before failing); the others still offer.
      (void)menu->AddMenuItems(data.get(), callback, &allowed);
      menu->Release();
    }
  };
  if (item->owner != nullptr) offer(item->owner);
  for (const CLSID& clsid : extensions_.Extensions(ItemNodeType(id), ExtensionKind::kContextMenu)) {
    if (SnapIn* ext = SnapInFor(clsid)) offer(ext);
  }
  callback->Release();
  return entries;
}

void ConsoleCore::RunMenuCommand(HSCOPEITEM id, const MenuEntry& entry) {
  // Separators and entries without an owner have no command to run.
  if (entry.owner == nullptr || entry.separator) return;
  ComPtr<IDataObject> data;
  if (FAILED(DataObjectOf(id, data.put()))) return;
  if (IExtendContextMenu* menu = Query<IExtendContextMenu>(entry.owner->data.get(), IID_IExtendContextMenu)) {
    (void)menu->Command(entry.command, data.get());  // the snap-in reports its own failures
    menu->Release();
  }
  Changed();
}

bool ConsoleCore::PropertiesEnabled(HSCOPEITEM id) {
  // For the selected node the verb state decides, which its owner may have changed. For other
  // nodes just the extensions are looked up, without loading any snap-in page.
  if (id == selected_) return properties_verb_;
  const ScopeItem* item = Item(id);
  if (item == nullptr) return false;
  return !extensions_.Extensions(ItemNodeType(id), ExtensionKind::kPropertySheet).empty();
}

PropertySheetModel* ConsoleCore::OpenProperties(HSCOPEITEM id, bool* existing) {
  if (existing != nullptr) *existing = false;
  const ScopeItem* item = Item(id);
  if (item == nullptr) return nullptr;
  SnapIn* owner = item->owner;
  // A snap-in's item is keyed by class id and cookie, so its open sheet is found again even if the
  // node was inserted anew under another id. The prefixes "s:", "h:", "r:" and "p:" keep the kinds
  // of sheet from colliding.
  const std::string key = owner != nullptr ? "s:" + com::GuidToString(owner->clsid) + ":" + std::to_string(item->cookie)
                                           : "h:" + std::to_string(id);
  ComPtr<IDataObject> data;
  (void)DataObjectOf(id, data.put());  // pages are still offered the item without a data object
  return MakeSheet(key, ItemName(id), owner, data.get(), ItemNodeType(id), existing);
}

PropertySheetModel* ConsoleCore::OpenRowProperties(size_t row, bool* existing) {
  if (existing != nullptr) *existing = false;
  if (row >= result_.rows.size() || !result_.rows[row].host) return nullptr;
  // The sheet is built from a copy, as the row can vanish when the pane is refilled.
  const HostNode node = *result_.rows[row].host;
  ComPtr<IDataObject> data;
  // A host data object always answers for its own interface.
  (void)(new HostDataObject(node))->QueryInterface(IID_IDataObject, data.put_void());
  return MakeSheet("r:" + node.dn, node.name, nullptr, data.get(), HostNodeType(node.kind), existing);
}

// Returns the open sheet for the key or builds one from the pages of the owner and the extensions.
// The core owns the model, which the caller gives back through CloseSheet; null means nobody
// offered a page.
PropertySheetModel* ConsoleCore::MakeSheet(const std::string& key, const std::string& title, SnapIn* owner,
                                           IDataObject* data, const GUID& node_type, bool* existing) {
  if (auto it = sheets_.find(key); it != sheets_.end()) {
    if (existing != nullptr) *existing = true;
    return it->second.model.get();
  }
  OpenSheet sheet;
  // The handler holds the owner as a plain pointer. That works because Shutdown closes the sheets
  // before it drops the snap-ins.
  sheet.model = std::make_unique<PropertySheetModel>(title, [owner](LPARAM param) {
    // The change is reported; what the snap-in does with it is its own affair.
    if (owner != nullptr && owner->data) (void)owner->data->Notify(nullptr, MMCN_PROPERTY_CHANGE, 0, param);
  });
  auto* callback = new SheetCallback(sheet.model.get());
  callback->AddRef();
  auto offer = [&](IUnknown* object) {
    if (IExtendPropertySheet2* pages = Query<IExtendPropertySheet2>(object, IID_IExtendPropertySheet2)) {
      // Compared with S_OK on purpose: S_FALSE, the usual "no", would pass a SUCCEEDED test.
      if (pages->QueryPagesFor(data) == S_OK) {
        // A failing snap-in adds no pages (the sheet shows the others).
        (void)pages->CreatePropertyPages(callback, sheet.model->notify_handle(), data);
      }
      pages->Release();
    }
  };
  if (owner != nullptr) offer(owner->data.get());
  for (const CLSID& clsid : extensions_.Extensions(node_type, ExtensionKind::kPropertySheet)) {
    IUnknown* ext = nullptr;
    // Each sheet gets extension objects of its own, not the shared ones of SnapInFor, and keeps
    // their references until it closes.
    if (SUCCEEDED(extensions_.CreateInstance(clsid, IID_IUnknown, reinterpret_cast<void**>(&ext))) && ext) {
      offer(ext);
      sheet.extensions.push_back(ext);
    }
  }
  callback->Release();
  if (sheet.model->page_count() == 0) {
    // The model goes first here as well, since it may hold pages made by the extensions released
    // next.
    sheet.model.reset();
    for (IUnknown* ext : sheet.extensions) ext->Release();
    return nullptr;
  }
  sheet.model->Start();
  // Taken before the move; the model itself stays where it is, so the pointer remains valid.
  PropertySheetModel* model = sheet.model.get();
  sheets_[key] = std::move(sheet);
  Changed();
  return model;
}

void ConsoleCore::CloseSheet(PropertySheetModel* model) {
  for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
    if (it->second.model.get() != model) continue;
    // The sheet leaves the map before its pages are destroyed, so a call back into the core during
    // that time no longer finds it.
    OpenSheet sheet = std::move(it->second);
    sheets_.erase(it);
    sheet.model.reset();  // the pages go before the objects that made them
    for (IUnknown* ext : sheet.extensions) ext->Release();
    Changed();
    return;
  }
}

// Takes over the model and the references in `extensions`, which CloseSheet releases later. No
// search for an equal sheet is made here; FindSheetFor does that.
void ConsoleCore::AdoptSheet(IDataObject* data, std::unique_ptr<PropertySheetModel> model,
                              std::vector<IUnknown*> extensions) {
  OpenSheet sheet;
  sheet.model = std::move(model);
  sheet.extensions = std::move(extensions);
  sheet.identity = Identity(data);
  PropertySheetModel* shown = sheet.model.get();
  // The counter makes the key unique, so adopting a sheet can't replace one that is already open.
  sheets_["p:" + std::to_string(++adopted_)] = std::move(sheet);
  // Called after the sheet is stored, so the handler can already look it up or close it.
  if (on_sheet_opened) on_sheet_opened(shown);
  Changed();
}

PropertySheetModel* ConsoleCore::FindSheetFor(IDataObject* data) {
  const std::string identity = Identity(data);
  for (auto& [key, sheet] : sheets_) {
    // Sheets built by MakeSheet have an empty identity and are skipped; adopted ones are matched.
    if (!sheet.identity.empty() && sheet.identity == identity) return sheet.model.get();
  }
  return nullptr;
}

std::string ConsoleCore::HelpTopic(HSCOPEITEM id) {
  const ScopeItem* item = Item(id);
  if (item == nullptr || item->owner == nullptr) return "";
  std::string topic;
  if (ISnapinHelp2* help = Query<ISnapinHelp2>(item->owner->data.get(), IID_ISnapinHelp2)) {
    LPOLESTR path = nullptr;
    if (help->GetHelpTopic(&path) == S_OK && path != nullptr) topic = TakeText(path);
    help->Release();
  }
  return topic;
}

// Works from the users to the used: sheets, then nodes and rows, then the snap-ins themselves. A
// second call, such as the one from the destructor, finds nothing left to release.
void ConsoleCore::Shutdown() {
  while (!sheets_.empty()) CloseSheet(sheets_.begin()->second.model.get());
  // Ids are collected first because RemoveItem erases from the map being walked. Just the topmost
  // snap-in nodes are needed: with a host node H above S1 and S1 above S2, S1 is listed and S2
  // goes with it.
  std::vector<HSCOPEITEM> owned;
  for (const auto& [id, item] : items_) {
    if (item->owner != nullptr && (Item(item->parent) == nullptr || Item(item->parent)->owner == nullptr)) {
      owned.push_back(id);
    }
  }
  for (HSCOPEITEM id : owned) RemoveItem(id);
  // The result pane may show rows of the snap-ins (their images): it is emptied with them.
  result_ = ResultPane{};
  selected_ = 0;
  result_owner_ = nullptr;
  for (auto& snapin : snapins_) {
    // Shutting down: a snap-in's answer changes nothing, its references are dropped next.
    if (snapin->component) (void)snapin->component->Destroy(0);
    snapin->component.attach(nullptr);
    if (snapin->data) (void)snapin->data->Destroy();
    snapin->data.attach(nullptr);
    // Detached before the release, because a snap-in may still hold a reference that keeps the
    // site alive after its SnapIn is gone.
    snapin->site->Detach();
    snapin->site->Release();
  }
  snapins_.clear();
  Changed();
}

}  // namespace qvnx::console
