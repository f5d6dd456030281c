#pragma once
// The result pane of the selected scope item: for a console node, its children and the directory
// objects shown as rows (contacts); for a snap-in's item, what its component puts there (columns and
// rows through IHeaderCtrl / IResultData), or its taskpad or listpad (title, description, task
// buttons and the listpad's list). Only the component that fills the pane may change it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVNXConsole/core/scope_tree.h"

namespace qvnx::console {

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

class ResultPaneModel {
 public:
  // `changed` runs after the snap-in changed the rows or ran a task; `error` is told why a console
  // node's rows could not be read.
  ResultPaneModel(ScopeTree& tree, ExtensionManager& extensions, std::function<void()> changed,
                  std::function<void(std::string)> error);

  const ResultPane& pane() const { return pane_; }
  // Empties the pane and makes it the pane of `id` (0: of no item).
  void Reset(HSCOPEITEM id = 0);
  // Fills the pane of the item it was reset to.
  void Fill();
  // Runs a taskpad button of the pane.
  void RunTask(const TaskButton& task);
  // The Properties verb of the pane's item: set by its owner, or for a console node whether any
  // property sheet extension offers pages for its kind.
  bool properties_verb() const { return properties_verb_; }

  // What a snap-in's console site asks for; a snap-in that does not fill the pane is refused.
  [[nodiscard]] HRESULT InsertColumn(SnapIn* owner, int col, const std::string& title, int width);
  [[nodiscard]] HRESULT InsertItem(SnapIn* owner, const RESULTDATAITEM& item);
  [[nodiscard]] HRESULT DeleteItems(SnapIn* owner);
  void SetVerb(SnapIn* owner, MMC_CONSOLE_VERB verb, BOOL on);
  BOOL Verb(MMC_CONSOLE_VERB verb) const;

 private:
  void FillHost(const ScopeItem& item);
  void FillSnapin(const ScopeItem& item);
  void FillTaskpad(IComponent* component, IDataObject* data, const std::string& view);
  // The scope item's children as rows (Name and Type columns).
  void AddChildRows(const ScopeItem& item);
  // A column text of a snap-in's scope item, from its owner's component.
  std::string OwnerColumnText(const ScopeItem& item, int column);

  ScopeTree& tree_;
  ExtensionManager& extensions_;
  std::function<void()> changed_;
  std::function<void(std::string)> error_;
  ResultPane pane_;
  SnapIn* owner_ = nullptr;  // the snap-in whose component fills the pane
  bool properties_verb_ = false;
};

}  // namespace qvnx::console
