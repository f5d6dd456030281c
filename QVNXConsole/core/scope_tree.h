#pragma once
// The console's scope tree: its own nodes (the Exchange tree and the directory tree, read from the
// directory) and the items the snap-ins insert below them. Items are ids (HSCOPEITEM); a snap-in's item
// carries its cookie, which goes back only to that snap-in. Expanding an item loads its children once:
// the console's own, then what its owner and the name space extensions of its node type insert.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVNXConsole/core/host_nodes.h"
#include "QVNXConsole/core/snapins.h"

namespace qvnx::console {

// An image: one of the console's own (owner null) or one of a snap-in's.
struct ImageRef {
  const SnapIn* owner = nullptr;
  int index = 0;
};

struct ScopeItem {
  HSCOPEITEM id = 0;
  HSCOPEITEM parent = 0;
  std::vector<HSCOPEITEM> children;
  std::unique_ptr<HostNode> host;  // a console-owned node, or
  SnapIn* owner = nullptr;         // the snap-in that inserted it, with its cookie
  MMC_COOKIE cookie = 0;
  std::string name;                // fixed text ("" when the owner supplies it on demand)
  bool name_callback = false;
  int image = 0;
  bool expanded = false;
};

class ScopeTree {
 public:
  // `changed` runs after the tree changed; `error` is told of a directory error while expanding.
  ScopeTree(SnapIns& snapins, ExtensionManager& extensions, std::function<void()> changed,
            std::function<void(std::string)> error);

  // Inserts the console's roots.
  void AddRoots();
  const std::vector<HSCOPEITEM>& Roots() const { return roots_; }
  const ScopeItem* Item(HSCOPEITEM id) const;
  // The children of an item (of 0: the roots).
  std::vector<HSCOPEITEM> Children(HSCOPEITEM id) const;
  // The first item whose name path from a root is `path` (names joined by "/"), or 0.
  HSCOPEITEM FindPath(const std::string& path);

  // The item's name: its fixed text, or what its owner answers for it.
  std::string ItemName(HSCOPEITEM id);
  ImageRef ItemImage(HSCOPEITEM id) const;
  // The node type of an item (from its owner's data object for a snap-in's item).
  GUID ItemNodeType(HSCOPEITEM id);
  // The item's data object: the console's own for its nodes, the owner's for a snap-in's item.
  [[nodiscard]] HRESULT DataObjectOf(HSCOPEITEM id, IDataObject** out);

  // Loads the item's children once. The answer is the last failure, else S_OK; a console node whose
  // directory read fails stays unread (and empty), so that the next expansion reads again.
  [[nodiscard]] HRESULT Expand(HSCOPEITEM id);

  // What a snap-in's console site asks for.
  [[nodiscard]] HRESULT InsertSnapinItem(SnapIn* owner, SCOPEDATAITEM* item);
  [[nodiscard]] HRESULT DeleteSnapinItem(SnapIn* owner, HSCOPEITEM id, bool delete_this);
  // Removes every item the snap-ins inserted (before they are released).
  void RemoveSnapinItems();

  // Runs for each item removed, before it goes.
  std::function<void(HSCOPEITEM)> on_removed;

 private:
  ScopeItem* Find(HSCOPEITEM id);
  HSCOPEITEM AddHostItem(HSCOPEITEM parent, const HostNode& node);
  // Adds the console node's child nodes read from the directory; false (and the error told) on failure.
  bool AddHostChildren(HSCOPEITEM id, const HostNode& node);
  void RemoveItem(HSCOPEITEM id);

  SnapIns& snapins_;
  ExtensionManager& extensions_;
  std::function<void()> changed_;
  std::function<void(std::string)> error_;
  std::map<HSCOPEITEM, std::unique_ptr<ScopeItem>> items_;
  std::vector<HSCOPEITEM> roots_;
  HSCOPEITEM last_id_ = 0;
};

}  // namespace qvnx::console
