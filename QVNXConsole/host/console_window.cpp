/*
 * Shows the core's scope tree and result pane in Qt widgets and turns the user's actions into core
 * calls. Control runs in a circle: a handler calls the core, the core reports through on_changed,
 * and RebuildTree and RefreshResult redraw from its state. Scope item ids join the two sides: a
 * tree item stores its id under kIdRole, and tree_items_ leads back from the id. While rebuilding_
 * is set, the tree's own signals are not passed to the core. Property sheets run beside this, with
 * one dialog per model in dialogs_.
 */
#include "QVNXConsole/host/console_window.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "QVNXConsole/core/help_text.h"
#include "QVNXConsole/host/property_sheet_dialog.h"
#include "QVNXConsole/host/qt_images.h"
#include "platform/console/mmc.h"
#include "platform/console/qt/qt_prompter.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnx::console {

namespace {

// Custom data roles start at Qt::UserRole, so the id does not collide with the text or icon of an
// item.
constexpr int kIdRole = Qt::UserRole + 1;

// Menu sections in the order the console shows the insertion points.
constexpr LONG kSections[] = {CCM_INSERTIONPOINTID_PRIMARY_TOP, CCM_INSERTIONPOINTID_PRIMARY_NEW,
                              CCM_INSERTIONPOINTID_PRIMARY_TASK, CCM_INSERTIONPOINTID_PRIMARY_VIEW};

// Null marks the top section, whose entries go straight into the menu instead of a submenu.
const char* SectionTitle(LONG point) {
  if (point == CCM_INSERTIONPOINTID_PRIMARY_NEW) return "New";
  if (point == CCM_INSERTIONPOINTID_PRIMARY_TASK) return "All Tasks";
  if (point == CCM_INSERTIONPOINTID_PRIMARY_VIEW) return "View";
  return nullptr;
}

}  // namespace

ConsoleWindow::ConsoleWindow(ConsoleCore& core, QWidget* parent) : QMainWindow(parent), core_(core) {
  setWindowTitle("Quorvane Console");
  auto* splitter = new QSplitter(this);
  tree_ = new QTreeWidget(splitter);
  tree_->setObjectName("ScopeTree");
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  stack_ = new QStackedWidget(splitter);
  list_ = new QTreeWidget(stack_);
  list_->setObjectName("ResultList");
  list_->setRootIsDecorated(false);
  list_->setHeaderHidden(true);  // no item is selected yet: the pane has no columns
  stack_->addWidget(list_);
  taskpad_ = new QWidget(stack_);
  taskpad_->setObjectName("Taskpad");
  auto* pad = new QVBoxLayout(taskpad_);
  task_title_ = new QLabel(taskpad_);
  // The title is sized from the label's own font, so a 9-point default gives 15 points.
  QFont title_font = task_title_->font();
  title_font.setPointSize(title_font.pointSize() + 6);
  title_font.setBold(true);
  task_title_->setFont(title_font);
  task_description_ = new QLabel(taskpad_);
  task_description_->setWordWrap(true);
  pad->addWidget(task_title_);
  pad->addWidget(task_description_);
  task_buttons_ = new QVBoxLayout;
  pad->addLayout(task_buttons_);
  listpad_title_ = new QLabel(taskpad_);
  pad->addWidget(listpad_title_);
  listpad_ = new QTreeWidget(taskpad_);
  listpad_->setObjectName("ListpadList");
  listpad_->setRootIsDecorated(false);
  pad->addWidget(listpad_, 1);
  stack_->addWidget(taskpad_);
  splitter->addWidget(tree_);
  splitter->addWidget(stack_);
  splitter->setStretchFactor(1, 2);
  // The two widths add up to 980, the window's starting width set below.
  splitter->setSizes({360, 620});
  setCentralWidget(splitter);
  resize(980, 560);

  // The Action menu is the selected item's context menu (New, All Tasks, Properties, Help).
  QMenu* action = menuBar()->addMenu(tr("&Action"));
  action->setObjectName("ActionMenu");
  // The entries depend on the selection, so the menu is emptied and filled again each time it
  // opens. With nothing selected it stays empty.
  connect(action, &QMenu::aboutToShow, this, [this, action] {
    action->clear();
    if (core_.selected() != 0) FillMenu(action, core_.selected());
  });

  // Children are loaded when the user first opens an item. The expanded flag stops a second load,
  // while a console node whose directory read failed keeps it false and is read again at the next
  // opening.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (rebuilding_) return;
    const HSCOPEITEM id = item->data(0, kIdRole).value<qlonglong>();
    const ScopeItem* s = core_.Item(id);
    // What failed is kept in last_error(), which the status bar shows.
    if (s != nullptr && !s->expanded) (void)core_.Expand(id);
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Deleting the current item during a rebuild makes Qt choose another one; without this test
    // that would change the core's selection.
    if (rebuilding_ || item == nullptr) return;
    core_.Select(item->data(0, kIdRole).value<qlonglong>());
  });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QTreeWidgetItem* item = tree_->itemAt(at)) {
      // The position is relative to the viewport, while the menu needs screen coordinates.
      ShowContextMenu(item->data(0, kIdRole).value<qlonglong>(), tree_->viewport()->mapToGlobal(at));
    }
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // FillList adds the rows in pane order, so the item's index is also the core's row number. A
    // missing item gives -1, which must be caught before the cast to an unsigned type.
    const int row = list_->indexOfTopLevelItem(item);
    if (row >= 0) ShowRowProperties(static_cast<size_t>(row));
  });
  core_.on_sheet_opened = [this](PropertySheetModel* model) { ShowSheet(model); };
  SetHelpHandler([this](const std::string& topic) { ShowHelp(topic); });
  // The whole view is refreshed on any change, and an empty last_error() clears the status bar.
  core_.on_changed = [this] {
    RebuildTree();
    RefreshResult();
    statusBar()->showMessage(ToQString(core_.last_error()));
  };
  // Shows what the core already holds, without waiting for its next change.
  RebuildTree();
}

ConsoleWindow::~ConsoleWindow() {
  // The core is held by reference and outlives the window, so the callbacks that capture this are
  // removed here.
  core_.on_changed = nullptr;
  core_.on_sheet_opened = nullptr;
  SetHelpHandler(nullptr);
}

QTreeWidgetItem* ConsoleWindow::TreeItem(HSCOPEITEM id) const {
  auto it = tree_items_.find(id);
  return it == tree_items_.end() ? nullptr : it->second;
}

// Updates the tree in place. Existing items are reused, which keeps what the user has opened and
// selected; clearing the tree would lose both.
void ConsoleWindow::RebuildTree() {
  rebuilding_ = true;
  for (HSCOPEITEM root : core_.Roots()) {
    QTreeWidgetItem* item = TreeItem(root);
    if (item == nullptr) {
      item = new QTreeWidgetItem(tree_);
      tree_items_[root] = item;
    }
    item->setText(0, ToQString(core_.ItemName(root)));
    item->setIcon(0, ToIcon(core_.Image(core_.ItemImage(root))));
    item->setData(0, kIdRole, static_cast<qlonglong>(root));
    AddTreeChildren(item, root);
  }
  rebuilding_ = false;
}

void ConsoleWindow::AddTreeChildren(QTreeWidgetItem* parent, HSCOPEITEM id) {
  const ScopeItem* s = core_.Item(id);
  if (s == nullptr) return;
  // An unread item keeps its expand mark even with no children, since opening it is what loads
  // them. The mark goes once the item has been expanded and turned out empty.
  parent->setChildIndicatorPolicy(s->expanded && s->children.empty() ? QTreeWidgetItem::DontShowIndicator
                                                                       : QTreeWidgetItem::ShowIndicator);
  // Items removed from the core leave the tree as well.
  for (int i = parent->childCount() - 1; i >= 0; --i) {
    // Counting down keeps the indexes still to be visited valid, because taking a child out shifts
    // those after it.
    const HSCOPEITEM child = parent->child(i)->data(0, kIdRole).value<qlonglong>();
    if (core_.Item(child) == nullptr) {
      // The map entry goes together with the item, so TreeItem does not return the deleted pointer
      // for this id.
      tree_items_.erase(child);
      delete parent->takeChild(i);
    }
  }
  // New children get a tree item and known ones only fresh text and icon, then each subtree is
  // handled the same way.
  for (HSCOPEITEM child : s->children) {
    QTreeWidgetItem* item = TreeItem(child);
    if (item == nullptr) {
      item = new QTreeWidgetItem(parent);
      tree_items_[child] = item;
      item->setData(0, kIdRole, static_cast<qlonglong>(child));
    }
    item->setText(0, ToQString(core_.ItemName(child)));
    item->setIcon(0, ToIcon(core_.Image(core_.ItemImage(child))));
    AddTreeChildren(item, child);
  }
}

void ConsoleWindow::RefreshResult() {
  // The pane's mode picks the page of the stack: the taskpad, with or without a listpad, or the
  // plain list.
  const ResultPane& pane = core_.result();
  if (pane.mode == ResultPane::Mode::kTaskpad) {
    stack_->setCurrentWidget(taskpad_);
    task_title_->setText(ToQString(pane.title));
    task_description_->setText(ToQString(pane.description));
    // takeAt gives up the layout's entry but not the button in it, so both are deleted.
    while (QLayoutItem* old = task_buttons_->takeAt(0)) {
      delete old->widget();
      delete old;
    }
    for (const TaskButton& task : pane.tasks) {
      auto* button = new QPushButton(ToQString(task.text), taskpad_);
      button->setToolTip(ToQString(task.help));
      // The click comes later, when the pane may hold other tasks, so the button keeps its own
      // copy.
      const TaskButton copy = task;
      connect(button, &QPushButton::clicked, this, [this, copy] { core_.RunTask(copy); });
      task_buttons_->addWidget(button);
    }
    listpad_title_->setText(ToQString(pane.listpad_title));
    listpad_title_->setVisible(pane.listpad);
    listpad_->setVisible(pane.listpad);
    // A listpad draws the same columns and rows as the plain list. Without one, listpad_ is hidden
    // and its old content is left alone.
    if (pane.listpad) FillList(listpad_, pane);
    return;
  }
  stack_->setCurrentWidget(list_);
  FillList(list_, pane);
}

// The columns and rows the snap-in inserted, in the result list or in a listpad's list.
void ConsoleWindow::FillList(QTreeWidget* list, const ResultPane& pane) {
  list->clear();
  QStringList headers;
  for (const ResultColumn& c : pane.columns) headers << ToQString(c.title);
  // The count is set outright because setHeaderLabels adds missing columns but does not remove
  // surplus ones: going from four columns to two would leave two behind. A pane without columns
  // still gets one.
  list->setColumnCount(std::max<int>(headers.size(), 1));
  list->setHeaderLabels(headers);
  // A pane without columns (no item selected) shows no header: Qt would number its one column "1".
  list->setHeaderHidden(headers.isEmpty());
  for (int i = 0; i < static_cast<int>(pane.columns.size()); ++i) {
    // A width of zero or less leaves the section at the size it has.
    if (pane.columns[i].width > 0) list->header()->resizeSection(i, pane.columns[i].width);
  }
  for (const ResultRow& row : pane.rows) {
    auto* item = new QTreeWidgetItem(list);
    for (int i = 0; i < static_cast<int>(row.texts.size()); ++i) item->setText(i, ToQString(row.texts[i]));
    item->setIcon(0, ToIcon(core_.Image(row.image)));
  }
}

// Returns false when the core finds no such path, and the tree is then left as it was.
bool ConsoleWindow::ShowPath(const std::string& path) {
  const HSCOPEITEM id = core_.FindPath(path);
  if (id == 0) return false;
  // The search may have reached items the tree does not show yet, so they need tree items before
  // the lookup below.
  RebuildTree();
  // Walks from the found item up to its root. For "Exchange System Manager/First Organization" it
  // opens First Organization, then Exchange System Manager. Opening the found item also loads its
  // children through the itemExpanded handler.
  for (QTreeWidgetItem* item = TreeItem(id); item != nullptr; item = item->parent()) item->setExpanded(true);
  // Making the item current also selects it in the core, through the currentItemChanged handler.
  tree_->setCurrentItem(TreeItem(id));
  return true;
}

void ConsoleWindow::ShowContextMenu(HSCOPEITEM id, const QPoint& global) {
  QMenu menu(this);
  FillMenu(&menu, id);
  // exec returns when the menu closes, so the menu can live on the stack.
  menu.exec(global);
}

// Goes through the sections in display order and picks out the entries of each. With one top entry
// and one under New, the menu gets the top entry, a New submenu, then Properties and Help, but no
// All Tasks or View. An entry with an insertion point outside kSections is not shown.
void ConsoleWindow::FillMenu(QMenu* menu, HSCOPEITEM id) {
  const std::vector<MenuEntry> entries = core_.ContextMenu(id);
  for (LONG section : kSections) {
    QMenu* target = menu;
    if (const char* title = SectionTitle(section)) {
      bool any = false;
      // Looks for an entry first, so that a section without any does not leave an empty submenu.
      for (const MenuEntry& e : entries) any = any || e.insertion_point == section;
      if (!any) continue;
      target = menu->addMenu(tr(title));
    }
    for (const MenuEntry& e : entries) {
      if (e.insertion_point != section) continue;
      if (e.separator) {
        target->addSeparator();
        continue;
      }
      QAction* a = target->addAction(ToQString(e.text));
      a->setStatusTip(ToQString(e.status));
      // The id and the entry are captured by value: in the Action menu the choice comes after this
      // function has returned and its list is gone.
      connect(a, &QAction::triggered, this, [this, id, e] { core_.RunMenuCommand(id, e); });
    }
  }
  menu->addSeparator();
  QAction* properties = menu->addAction(tr("Properties"));
  // The verb stays visible but greyed out when the core has no properties to offer.
  properties->setEnabled(core_.PropertiesEnabled(id));
  connect(properties, &QAction::triggered, this, [this, id] { ShowProperties(id); });
  menu->addAction(tr("Help"), this, [this, id] { ShowHelp(core_.HelpTopic(id)); });
}

PropertySheetDialog* ConsoleWindow::ShowProperties(HSCOPEITEM id) {
  bool existing = false;
  PropertySheetModel* model = core_.OpenProperties(id, &existing);
  // Whether the sheet was already open is not needed here, since ShowSheet looks the model up
  // itself.
  return model == nullptr ? nullptr : ShowSheet(model);
}

PropertySheetDialog* ConsoleWindow::ShowRowProperties(size_t row) {
  PropertySheetModel* model = core_.OpenRowProperties(row);
  return model == nullptr ? nullptr : ShowSheet(model);
}

// Dialogs are found by the model's address, so asking for an open sheet again raises its dialog
// instead of making a second one.
PropertySheetDialog* ConsoleWindow::ShowSheet(PropertySheetModel* model) {
  if (dialogs_.count(model) != 0) {
    PropertySheetDialog* open = dialogs_[model];
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* dialog = new PropertySheetDialog(model, [this](const std::string& topic) { ShowHelp(topic); }, this);
  dialogs_[model] = dialog;
  dialog->closed = [this, model] {
    // The entry is removed before the core closes the sheet, so the map keeps no address of a
    // closed model. A later model at the same address then gets its own dialog.
    dialogs_.erase(model);
    core_.CloseSheet(model);
  };
  // show returns at once, so several sheets can be open beside the console.
  dialog->show();
  return dialog;
}

// Topics from the menus, the sheets and the global help handler all end here, and HelpBoxText
// turns them into the text shown.
void ConsoleWindow::ShowHelp(const std::string& topic) {
  QvnxMessageBox("Help", HelpBoxText(topic).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace qvnx::console
