/*
 * Holds the console's scope tree: host nodes read from the directory and items inserted by
 * snap-ins, all in one map by id, linked through parent and children ids. Expansion drives the
 * growth: Expand reads the host's children, then sends MMCN_EXPAND to the item's owner and the
 * namespace extensions, which answer by calling InsertSnapinItem. Id 0 stands for no item, and as
 * a parent it means the root level. An item has either a host node or an owner, and most methods
 * branch on that.
 */
#include "QVNXConsole/core/scope_tree.h"

#include <algorithm>

#include "QVNXConsole/core/host_data_object.h"
#include "QVNXConsole/core/host_images.h"
#include "QVNXConsole/core/snapin_calls.h"
#include "platform/base/strings.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

ScopeTree::ScopeTree(SnapIns& snapins, ExtensionManager& extensions, std::function<void()> changed,
                     std::function<void(std::string)> error)
    : snapins_(snapins), extensions_(extensions), changed_(std::move(changed)), error_(std::move(error)) {}

// Appends to roots_ without clearing it, so a second call would add the roots again.
void ScopeTree::AddRoots() {
  for (const HostNode& n : HostRoots()) roots_.push_back(AddHostItem(0, n));
  changed_();
}

// The parent must be 0 or an id already in the map, as it is used without a check. With 0 the item
// is linked nowhere, and AddRoots puts the returned id in roots_.
HSCOPEITEM ScopeTree::AddHostItem(HSCOPEITEM parent, const HostNode& node) {
  auto item = std::make_unique<ScopeItem>();
  item->id = ++last_id_;
  item->parent = parent;
  item->host = std::make_unique<HostNode>(node);
  item->name = node.name;
  item->image = HostImage(node.kind);
  const HSCOPEITEM id = item->id;
  items_[id] = std::move(item);
  if (parent != 0) items_[parent]->children.push_back(id);
  return id;
}

ScopeItem* ScopeTree::Find(HSCOPEITEM id) {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

const ScopeItem* ScopeTree::Item(HSCOPEITEM id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

// Returns a copy, so callers can walk it while the tree changes.
std::vector<HSCOPEITEM> ScopeTree::Children(HSCOPEITEM id) const {
  if (id == 0) return roots_;
  const ScopeItem* item = Item(id);
  return item == nullptr ? std::vector<HSCOPEITEM>{} : item->children;
}

// For "A/B", A is looked up among the roots, then A is expanded and B is looked up among its
// children. The last item is not expanded, and the first of several equal names wins.
HSCOPEITEM ScopeTree::FindPath(const std::string& path) {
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

std::string ScopeTree::ItemName(HSCOPEITEM id) {
  const ScopeItem* item = Item(id);
  if (item == nullptr) return "";
  // A fixed name is answered from the item; a callback name is asked for on each call, so the
  // snap-in can change it without telling the tree.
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

ImageRef ScopeTree::ItemImage(HSCOPEITEM id) const {
  const ScopeItem* item = Item(id);
  if (item == nullptr) return {};
  // A host item has no owner, and the null owner marks its index as one into the host images.
  return ImageRef{item->owner, item->image};
}

HRESULT ScopeTree::DataObjectOf(HSCOPEITEM id, IDataObject** out) {
  *out = nullptr;
  const ScopeItem* item = Item(id);
  if (item == nullptr) return E_INVALIDARG;
  if (item->host) return (new HostDataObject(*item->host))->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(out));
  if (item->owner == nullptr || !item->owner->data) return E_UNEXPECTED;
  return item->owner->data->QueryDataObject(item->cookie, CCT_SCOPE, out);
}

// A snap-in item's type is read from its data object; GUID_NULL means the item is unknown or has
// no data object.
GUID ScopeTree::ItemNodeType(HSCOPEITEM id) {
  const ScopeItem* item = Item(id);
  if (item == nullptr) return GUID_NULL;
  if (item->host) return HostNodeType(item->host->kind);
  ComPtr<IDataObject> data;
  if (FAILED(DataObjectOf(id, data.put())) || !data) return GUID_NULL;
  return NodeTypeOf(data.get());
}

HRESULT ScopeTree::Expand(HSCOPEITEM id) {
  ScopeItem* item = Find(id);
  if (item == nullptr) return E_INVALIDARG;
  if (item->expanded) return S_OK;
  // The host's children go in first, and a failed read returns before expanded is set. The item
  // pointer survives the inserts because the map holds each item through a unique_ptr.
  if (item->host && !AddHostChildren(id, *item->host)) {
    changed_();
    return E_FAIL;
  }
  // Set before the snap-ins are notified, so an Expand from inside a notification returns at once.
  // A snap-in that fails is therefore not asked again by a later Expand.
  item->expanded = true;
  HRESULT last = S_OK;
  ComPtr<IDataObject> data;
  // Without a data object the owner is not asked; the host's own children are already in.
  (void)DataObjectOf(id, data.put());
  SnapIn* owner = item->owner;
  if (owner != nullptr && data) {
    HRESULT hr = owner->data->Notify(data.get(), MMCN_EXPAND, 1, id);
    if (FAILED(hr)) last = hr;
  }
  for (const CLSID& clsid : extensions_.Extensions(ItemNodeType(id), ExtensionKind::kNameSpace)) {
    SnapIn* ext = snapins_.For(clsid);
    // The owner was already notified above; asking it again as an extension would let it insert
    // its items twice.
    if (ext == nullptr || ext == owner || !data) continue;
    HRESULT hr = ext->data->Notify(data.get(), MMCN_EXPAND, 1, id);
    // One failure does not stop the others from being asked; the caller gets the last failure.
    if (FAILED(hr)) last = hr;
  }
  changed_();
  return last;
}

// A read that fails adds nothing and leaves the item unread: its next expansion (a later select) reads
// again, and the snap-ins are asked for their items only with the host's own in.
bool ScopeTree::AddHostChildren(HSCOPEITEM id, const HostNode& node) {
  std::string error;
  const std::vector<HostNode> children = LoadHostChildren(node, &error);
  if (!error.empty()) {
    error_(error);
    return false;
  }
  for (const HostNode& child : children) {
    // Contacts are left out of the tree; ResultPaneModel::FillHost reads them when the pane is
    // shown.
    if (!child.is_result_row()) AddHostItem(id, child);
  }
  return true;
}

HRESULT ScopeTree::InsertSnapinItem(SnapIn* owner, SCOPEDATAITEM* sdi) {
  if (sdi == nullptr) return E_POINTER;
  // The parent must exist, so a snap-in cannot insert at the root: relativeID 0 gives
  // E_INVALIDARG.
  ScopeItem* parent = Find(sdi->relativeID);
  if (parent == nullptr) return E_INVALIDARG;
  auto item = std::make_unique<ScopeItem>();
  item->id = ++last_id_;
  item->parent = sdi->relativeID;
  item->owner = owner;
  // Fields not named in the mask are not read and fall back to 0, or to an empty name.
  item->cookie = (sdi->mask & SDI_PARAM) ? sdi->lParam : 0;
  if (sdi->mask & SDI_STR) {
    if (sdi->displayname == MMC_CALLBACK) {
      item->name_callback = true;
    } else {
      item->name = WideToAnsi(WideView(sdi->displayname));
    }
  }
  item->image = (sdi->mask & SDI_IMAGE) ? sdi->nImage : 0;
  // The new id is handed back through the caller's struct; the snap-in needs it to insert children
  // below this item or to delete it.
  sdi->ID = item->id;
  const HSCOPEITEM id = item->id;
  parent->children.push_back(id);
  items_[id] = std::move(item);
  changed_();
  return S_OK;
}

void ScopeTree::RemoveItem(HSCOPEITEM id) {
  ScopeItem* item = Find(id);
  if (item == nullptr) return;
  // Children go first, over a copy of the list, because each recursive call erases its id from
  // item->children.
  for (HSCOPEITEM child : std::vector<HSCOPEITEM>(item->children)) RemoveItem(child);
  if (ScopeItem* parent = Find(item->parent)) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), id), c.end());
  }
  roots_.erase(std::remove(roots_.begin(), roots_.end(), id), roots_.end());
  // Called while the item is still in the map, so the listener can look it up by id, though it is
  // already unlinked from its parent and its children are gone.
  if (on_removed) on_removed(id);
  items_.erase(id);
}

HRESULT ScopeTree::DeleteSnapinItem(SnapIn* owner, HSCOPEITEM id, bool delete_this) {
  ScopeItem* item = Find(id);
  if (item == nullptr) return E_INVALIDARG;
  for (HSCOPEITEM child : std::vector<HSCOPEITEM>(item->children)) {
    // Items that other snap-ins put directly under this one stay, but a removed child takes its
    // whole subtree along, whoever owns it.
    if (Item(child)->owner == owner) RemoveItem(child);
  }
  if (delete_this && item->owner == owner) RemoveItem(id);
  changed_();
  return S_OK;
}

void ScopeTree::RemoveSnapinItems() {
  std::vector<HSCOPEITEM> owned;
  for (const auto& [id, item] : items_) {
    // Picks only the topmost snap-in items: with host 1, snap-in item 5 below it and item 6 below
    // 5, just 5 is collected and 6 goes with it.
    if (item->owner != nullptr && (Item(item->parent) == nullptr || Item(item->parent)->owner == nullptr)) {
      owned.push_back(id);
    }
  }
  // Done after the scan, since erasing from items_ during it would invalidate the loop.
  for (HSCOPEITEM id : owned) RemoveItem(id);
}

}  // namespace qvnx::console
