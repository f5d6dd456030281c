#pragma once
// The context menu of a scope item: the entries its owner and the context menu extensions of its node
// type add (IExtendContextMenu) at the four primary insertion points, and running an entry's command
// in the snap-in that added it.

#include <functional>
#include <string>
#include <vector>

#include "QVNXConsole/core/scope_tree.h"

namespace qvnx::console {

struct MenuEntry {
  std::string text;
  std::string status;
  LONG command = 0;
  LONG insertion_point = 0;
  bool separator = false;
  SnapIn* owner = nullptr;  // whose Command runs it
};

class ContextMenus {
 public:
  // `changed` runs after a command ran.
  ContextMenus(ScopeTree& tree, SnapIns& snapins, ExtensionManager& extensions, std::function<void()> changed);

  std::vector<MenuEntry> For(HSCOPEITEM id);
  void Run(HSCOPEITEM id, const MenuEntry& entry);

 private:
  ScopeTree& tree_;
  SnapIns& snapins_;
  ExtensionManager& extensions_;
  std::function<void()> changed_;
};

}  // namespace qvnx::console
