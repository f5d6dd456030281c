/*
 * Builds the menu of a scope item by passing one callback first to the snap-in that owns the item,
 * then to each registered context menu extension, and later runs a chosen entry. MenuEntry.owner
 * ties the two halves together: Run sends the command number back to that snap-in, with a data
 * object fetched anew for the item.
 */
#include "QVNXConsole/core/context_menus.h"

#include "QVNXConsole/core/callbacks.h"
#include "QVNXConsole/core/snapin_calls.h"

namespace qvnx::console {

namespace {

constexpr LONG kAllInsertionPoints =
    CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK | CCM_INSERTIONALLOWED_VIEW;

}  // namespace

ContextMenus::ContextMenus(ScopeTree& tree, SnapIns& snapins, ExtensionManager& extensions,
                           std::function<void()> changed)
    : tree_(tree), snapins_(snapins), extensions_(extensions), changed_(std::move(changed)) {}

std::vector<MenuEntry> ContextMenus::For(HSCOPEITEM id) {
  std::vector<MenuEntry> entries;
  const ScopeItem* item = tree_.Item(id);
  if (item == nullptr) return entries;
  ComPtr<IDataObject> data;
  if (FAILED(tree_.DataObjectOf(id, data.put())) || !data) return entries;
  auto* callback = new MenuCallback(&entries);
  callback->AddRef();
  auto offer = [&](SnapIn* snapin) {
    if (IExtendContextMenu* menu = Query<IExtendContextMenu>(snapin->data.get(), IID_IExtendContextMenu)) {
      callback->set_owner(snapin);
      // Set again for each snap-in, because it is passed by address and one snap-in's change must
      // not limit the next.
      LONG allowed = kAllInsertionPoints;
      // A snap-in that fails adds nothing (or what it added before failing); the others still offer.
      (void)menu->AddMenuItems(data.get(), callback, &allowed);
      menu->Release();
    }
  };
  // An item without an owner still gets the entries of its extensions.
  if (item->owner != nullptr) offer(item->owner);
  for (const CLSID& clsid : extensions_.Extensions(tree_.ItemNodeType(id), ExtensionKind::kContextMenu)) {
    if (SnapIn* ext = snapins_.For(clsid)) offer(ext);
  }
  callback->Release();
  return entries;
}

void ContextMenus::Run(HSCOPEITEM id, const MenuEntry& entry) {
  if (entry.owner == nullptr || entry.separator) return;
  ComPtr<IDataObject> data;
  if (FAILED(tree_.DataObjectOf(id, data.put()))) return;
  if (IExtendContextMenu* menu = Query<IExtendContextMenu>(entry.owner->data.get(), IID_IExtendContextMenu)) {
    (void)menu->Command(entry.command, data.get());  // the snap-in reports its own failures
    menu->Release();
  }
  // Reached even when Command failed, since it may have changed something before failing; the
  // early returns above skip it.
  changed_();
}

}  // namespace qvnx::console
