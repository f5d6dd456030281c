#pragma once
// The console without its widgets: the scope tree with the console's own nodes and those the snap-ins
// insert, the snap-ins it loaded (through the extension manager), the result pane of the selected
// item, context menus, the Properties verb, property sheets (one per node) and help topics. The Qt
// window (host/console_window.h) shows this state and forwards the user's actions; tests drive it
// directly.
//
// Scope items are ids (HSCOPEITEM); a snap-in's items carry its cookie, which goes back only to that
// snap-in. Everything runs on the console's thread. Shutdown (or the destructor) destroys the
// snap-ins' components and component data and releases them, so their libraries can be unloaded.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVNXConsole/core/host_nodes.h"
#include "platform/console/extension_manager.h"
#include "platform/console/mmc.h"
#include "platform/console/property_sheet.h"

namespace qvnx::console {

class ConsoleSite;

// A snap-in the console loaded: its component data and its one view's component.
struct SnapIn {
  CLSID clsid{};
  ComPtr<IComponentData> data;
  ComPtr<IComponent> component;
  ConsoleSite* site = nullptr;  // holds a reference
  std::vector<Bitmap> images;   // 16-pixel images set through its image lists
};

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

struct ResultColumn {
  std::string title;
  int width = 0;
};

struct ResultRow {
  std::vector<std::string> texts;
  ImageRef image;
  HSCOPEITEM scope_item = 0;  // a scope item shown as a row, or 0
  std::unique_ptr<HostNode> host;  // a console-owned row (a contact)
};

struct TaskButton {
  std::string text;
  std::string help;
  LONG_PTR command = 0;
};

struct ResultPane {
  enum class Mode { kList, kTaskpad };
  Mode mode = Mode::kList;
  HSCOPEITEM item = 0;
  std::vector<ResultColumn> columns;
  std::vector<ResultRow> rows;
  // Taskpad / listpad.
  std::string group;
  std::string title;
  std::string description;
  std::vector<TaskButton> tasks;
  bool listpad = false;
  std::string listpad_title;
};

struct MenuEntry {
  std::string text;
  std::string status;
  LONG command = 0;
  LONG insertion_point = 0;
  bool separator = false;
  SnapIn* owner = nullptr;  // whose Command runs it
};

// The node type a data object answers (CCF_NODETYPE), or GUID_NULL.
GUID NodeTypeOf(IDataObject* data);

class ConsoleCore {
 public:
  explicit ConsoleCore(ExtensionManager& extensions);
  ~ConsoleCore();
  ConsoleCore(const ConsoleCore&) = delete;
  ConsoleCore& operator=(const ConsoleCore&) = delete;

  // Inserts the console's roots (the Exchange tree and the directory tree).
  void AddRoots();
  std::vector<HSCOPEITEM> Roots() const { return roots_; }
  const ScopeItem* Item(HSCOPEITEM id) const;
  std::vector<HSCOPEITEM> Children(HSCOPEITEM id) const;
  // The first item whose name path from a root is `path` (names joined by "/"), or 0.
  HSCOPEITEM FindPath(const std::string& path);

  std::string ItemName(HSCOPEITEM id);
  ImageRef ItemImage(HSCOPEITEM id) const;
  const Bitmap* Image(const ImageRef& ref) const;
  // The node type of an item (from its owner's data object for a snap-in's item).
  GUID ItemNodeType(HSCOPEITEM id);

  // Loads the item's children once: the console's own (from the directory), then what its owner and
  // the name space extensions of its node type insert. The answer is the last failure, else S_OK.
  [[nodiscard]] HRESULT Expand(HSCOPEITEM id);
  // Makes the item the selected one and fills the result pane.
  void Select(HSCOPEITEM id);
  const ResultPane& result() const { return result_; }
  HSCOPEITEM selected() const { return selected_; }
  // Runs a taskpad button of the current pane.
  void RunTask(const TaskButton& task);

  std::vector<MenuEntry> ContextMenu(HSCOPEITEM id);
  void RunMenuCommand(HSCOPEITEM id, const MenuEntry& entry);

  bool PropertiesEnabled(HSCOPEITEM id);
  // The sheet of the item: the open one (`existing` true), or a new one with the pages of its owner
  // and of the property sheet extensions of its node type; null when nobody offers pages.
  PropertySheetModel* OpenProperties(HSCOPEITEM id, bool* existing = nullptr);
  // The sheet of a console-owned row of the result pane (a contact): the pages of the property sheet
  // extensions of its node type; null when the row is none or nobody offers pages.
  PropertySheetModel* OpenRowProperties(size_t row, bool* existing = nullptr);
  // Forgets a sheet that has closed (destroys it and its pages).
  void CloseSheet(PropertySheetModel* sheet);
  // Takes a sheet a snap-in opened through the node manager (sheet_provider.h), with the extension
  // objects that made pages for it, and tells on_sheet_opened.
  void AdoptSheet(IDataObject* data, std::unique_ptr<PropertySheetModel> sheet, std::vector<IUnknown*> extensions);
  // The open sheet of the object a data object describes (same node type and display name), or null.
  PropertySheetModel* FindSheetFor(IDataObject* data);
  // Runs when a sheet opened that the console did not open itself (the window shows it).
  std::function<void(PropertySheetModel*)> on_sheet_opened;

  // The help topic of the item's owner (ISnapinHelp2), "" when it has none.
  std::string HelpTopic(HSCOPEITEM id);

  const std::vector<std::unique_ptr<SnapIn>>& snapins() const { return snapins_; }
  ExtensionManager& extensions() { return extensions_; }
  // Destroys and releases every snap-in and the items they inserted.
  void Shutdown();

  // Runs after the tree, the result pane or a sheet changed.
  std::function<void()> on_changed;
  // The last directory or loading error (for the status bar).
  const std::string& last_error() const { return last_error_; }

  // Called by the snap-ins' console objects.
  [[nodiscard]] HRESULT InsertSnapinItem(SnapIn* owner, SCOPEDATAITEM* item);
  [[nodiscard]] HRESULT DeleteSnapinItem(SnapIn* owner, HSCOPEITEM id, bool delete_this);
  [[nodiscard]] HRESULT InsertResultColumn(SnapIn* owner, int col, const std::string& title, int width);
  [[nodiscard]] HRESULT InsertResultItem(SnapIn* owner, const RESULTDATAITEM& item);
  [[nodiscard]] HRESULT DeleteResultItems(SnapIn* owner);
  void SetVerb(SnapIn* owner, MMC_CONSOLE_VERB verb, BOOL on);
  BOOL Verb(MMC_CONSOLE_VERB verb) const;

 private:
  HSCOPEITEM AddHostItem(HSCOPEITEM parent, const HostNode& node);
  SnapIn* SnapInFor(const CLSID& clsid);
  [[nodiscard]] HRESULT DataObjectOf(HSCOPEITEM id, IDataObject** out);
  void Changed();
  void RemoveItem(HSCOPEITEM id);
  void FillHostResult(HSCOPEITEM id);
  // A column text of a snap-in's scope item, from its owner's component.
  std::string OwnerColumnText(const ScopeItem& item, int column);
  void FillSnapinResult(ScopeItem& item);
  PropertySheetModel* MakeSheet(const std::string& key, const std::string& title, SnapIn* owner, IDataObject* data,
                                const GUID& node_type, bool* existing);

  ExtensionManager& extensions_;
  std::map<HSCOPEITEM, std::unique_ptr<ScopeItem>> items_;
  std::vector<HSCOPEITEM> roots_;
  HSCOPEITEM last_id_ = 0;
  std::vector<std::unique_ptr<SnapIn>> snapins_;
  ResultPane result_;
  HSCOPEITEM selected_ = 0;
  SnapIn* result_owner_ = nullptr;
  bool properties_verb_ = false;
  struct OpenSheet {
    std::unique_ptr<PropertySheetModel> model;
    std::vector<IUnknown*> extensions;  // held for the sheet's life
    std::string identity;               // node type and display name of a sheet opened by a snap-in
  };
  std::map<std::string, OpenSheet> sheets_;
  std::string last_error_;
  int adopted_ = 0;
};

}  // namespace qvnx::console
