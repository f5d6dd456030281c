#pragma once
// The console's main window: the scope tree on the left, the result pane on the right (a list with
// columns and images, or the taskpad page: title, description, task buttons and, for a listpad, the
// list), context menus with the snap-ins' items by insertion point, the Properties verb, help topics
// and the property sheets. Everything it shows comes from the ConsoleCore; it keeps no state of its own
// beyond the widgets.

#include <map>

#include <QMainWindow>

#include "QVNXConsole/core/console_core.h"

class QLabel;
class QMenu;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace qvnx::console {

class PropertySheetDialog;

class ConsoleWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit ConsoleWindow(ConsoleCore& core, QWidget* parent = nullptr);
  ~ConsoleWindow() override;

  QTreeWidget* scope_tree() const { return tree_; }
  QTreeWidget* result_list() const { return list_; }
  // The list of a listpad (the taskpad's columns and rows).
  QTreeWidget* listpad_list() const { return listpad_; }
  // The tree item of a scope item (null when it is not shown).
  QTreeWidgetItem* TreeItem(HSCOPEITEM id) const;
  // Expands and selects the item of a name path ("Exchange System Manager/First Organization/...").
  [[nodiscard]] bool ShowPath(const std::string& path);
  // Opens the item's property sheet (or brings the open one to the front).
  PropertySheetDialog* ShowProperties(HSCOPEITEM id);
  // Opens the sheet of a console-owned row of the result pane (a contact; double-click), or null when
  // nobody offers pages for it.
  PropertySheetDialog* ShowRowProperties(size_t row);
  // Shows a sheet's dialog (or brings the open one to the front).
  PropertySheetDialog* ShowSheet(PropertySheetModel* model);
  // Shows the context menu of an item at the cursor (the window's tests call the entries directly).
  void ShowContextMenu(HSCOPEITEM id, const QPoint& global);
  // Fills a menu with the item's entries: the snap-ins' by insertion point (New, All Tasks, View
  // submenus), Properties and Help. The context menu and the Action menu show the same.
  void FillMenu(QMenu* menu, HSCOPEITEM id);

 private:
  void RebuildTree();
  void AddTreeChildren(QTreeWidgetItem* parent, HSCOPEITEM id);
  void RefreshResult();
  void FillList(QTreeWidget* list, const ResultPane& pane);
  void ShowHelp(const std::string& topic);

  ConsoleCore& core_;
  QTreeWidget* tree_;
  QStackedWidget* stack_;
  QTreeWidget* list_;
  QWidget* taskpad_;
  QLabel* task_title_;
  QLabel* task_description_;
  QVBoxLayout* task_buttons_;
  QLabel* listpad_title_;
  QTreeWidget* listpad_;
  std::map<HSCOPEITEM, QTreeWidgetItem*> tree_items_;
  std::map<PropertySheetModel*, PropertySheetDialog*> dialogs_;
  bool rebuilding_ = false;
};

}  // namespace qvnx::console
