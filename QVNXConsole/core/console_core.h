#pragma once
// The console without its widgets: the snap-ins it loaded (snapins.h), the scope tree (scope_tree.h),
// the result pane of the selected item (result_pane.h), context menus (context_menus.h), the
// Properties verb and the property sheets, one per node (property_sheets.h), and help topics. The Qt
// window (QVNXConsole/host/console_window.h) shows this state and forwards the user's actions; tests
// drive it directly; the snap-ins' console sites (console_site.h) call it.
//
// Everything runs on the console's thread. Shutdown (or the destructor) destroys the snap-ins'
// components and component data and releases them, so their libraries can be unloaded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVNXConsole/core/context_menus.h"
#include "QVNXConsole/core/property_sheets.h"
#include "QVNXConsole/core/result_pane.h"
#include "QVNXConsole/core/scope_tree.h"
#include "QVNXConsole/core/snapins.h"
#include "QVNXConsole/core/extension_manager.h"
#include "platform/console/mmc.h"
#include "QVNXConsole/core/property_sheet.h"

namespace qvnx::console {

class ConsoleCore {
 public:
  explicit ConsoleCore(ExtensionManager& extensions);
  ~ConsoleCore();
  ConsoleCore(const ConsoleCore&) = delete;
  ConsoleCore& operator=(const ConsoleCore&) = delete;

  // Inserts the console's roots (the Exchange tree and the directory tree).
  void AddRoots() { tree_.AddRoots(); }
  std::vector<HSCOPEITEM> Roots() const { return tree_.Roots(); }
  const ScopeItem* Item(HSCOPEITEM id) const { return tree_.Item(id); }
  std::vector<HSCOPEITEM> Children(HSCOPEITEM id) const { return tree_.Children(id); }
  // The first item whose name path from a root is `path` (names joined by "/"), or 0.
  HSCOPEITEM FindPath(const std::string& path) { return tree_.FindPath(path); }

  std::string ItemName(HSCOPEITEM id) { return tree_.ItemName(id); }
  ImageRef ItemImage(HSCOPEITEM id) const { return tree_.ItemImage(id); }
  const Bitmap* Image(const ImageRef& ref) const;
  // The node type of an item (from its owner's data object for a snap-in's item).
  GUID ItemNodeType(HSCOPEITEM id) { return tree_.ItemNodeType(id); }

  // Loads the item's children once: the console's own (from the directory), then what its owner and
  // the name space extensions of its node type insert. The answer is the last failure, else S_OK.
  [[nodiscard]] HRESULT Expand(HSCOPEITEM id) { return tree_.Expand(id); }
  // Makes the item the selected one and fills the result pane.
  void Select(HSCOPEITEM id);
  const ResultPane& result() const { return result_.pane(); }
  HSCOPEITEM selected() const { return result_.pane().item; }
  // Runs a taskpad button of the current pane.
  void RunTask(const TaskButton& task) { result_.RunTask(task); }

  std::vector<MenuEntry> ContextMenu(HSCOPEITEM id) { return menus_.For(id); }
  void RunMenuCommand(HSCOPEITEM id, const MenuEntry& entry) { menus_.Run(id, entry); }

  bool PropertiesEnabled(HSCOPEITEM id);
  // The sheet of the item: the open one (`existing` true), or a new one with the pages of its owner
  // and of the property sheet extensions of its node type; null when nobody offers pages.
  PropertySheetModel* OpenProperties(HSCOPEITEM id, bool* existing = nullptr);
  // The sheet of a console-owned row of the result pane (a contact): the pages of the property sheet
  // extensions of its node type; null when the row is none or nobody offers pages.
  PropertySheetModel* OpenRowProperties(size_t row, bool* existing = nullptr);
  // Forgets a sheet that has closed (destroys it and its pages).
  void CloseSheet(PropertySheetModel* sheet) { sheets_.Close(sheet); }
  // Takes a sheet a snap-in opened through the node manager (sheet_provider.h), with the extension
  // objects that made pages for it, and tells on_sheet_opened.
  void AdoptSheet(IDataObject* data, std::unique_ptr<PropertySheetModel> sheet, std::vector<IUnknown*> extensions);
  // The open sheet of the object a data object describes (same node type and display name), or null.
  PropertySheetModel* FindSheetFor(IDataObject* data) { return sheets_.FindFor(data); }
  // Runs when a sheet opened that the console did not open itself (the window shows it).
  std::function<void(PropertySheetModel*)> on_sheet_opened;

  // The help topic of the item's owner (ISnapinHelp2), "" when it has none.
  std::string HelpTopic(HSCOPEITEM id);

  const std::vector<std::unique_ptr<SnapIn>>& snapins() const { return snapins_.all(); }
  ExtensionManager& extensions() { return extensions_; }
  // Destroys and releases every snap-in and the items they inserted.
  void Shutdown();

  // Runs after the tree, the result pane or a sheet changed.
  std::function<void()> on_changed;
  // The last directory or loading error (for the status bar).
  const std::string& last_error() const { return last_error_; }

  // Called by the snap-ins' console objects.
  [[nodiscard]] HRESULT InsertSnapinItem(SnapIn* owner, SCOPEDATAITEM* item) {
    return tree_.InsertSnapinItem(owner, item);
  }
  [[nodiscard]] HRESULT DeleteSnapinItem(SnapIn* owner, HSCOPEITEM id, bool delete_this) {
    return tree_.DeleteSnapinItem(owner, id, delete_this);
  }
  [[nodiscard]] HRESULT InsertResultColumn(SnapIn* owner, int col, const std::string& title, int width) {
    return result_.InsertColumn(owner, col, title, width);
  }
  [[nodiscard]] HRESULT InsertResultItem(SnapIn* owner, const RESULTDATAITEM& item) {
    return result_.InsertItem(owner, item);
  }
  [[nodiscard]] HRESULT DeleteResultItems(SnapIn* owner) { return result_.DeleteItems(owner); }
  void SetVerb(SnapIn* owner, MMC_CONSOLE_VERB verb, BOOL on) { result_.SetVerb(owner, verb, on); }
  BOOL Verb(MMC_CONSOLE_VERB verb) const { return result_.Verb(verb); }

 private:
  void Changed();
  // Keeps a failure's text in last_error().
  std::function<void(std::string)> ErrorSink();

  ExtensionManager& extensions_;
  std::string last_error_;
  SnapIns snapins_;
  ScopeTree tree_;
  ResultPaneModel result_;
  ContextMenus menus_;
  PropertySheets sheets_;
};

}  // namespace qvnx::console
