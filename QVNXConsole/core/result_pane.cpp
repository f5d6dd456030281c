/*
 * Builds the contents of the result pane for one scope item and lets the snap-in behind that item
 * change them. Reset comes first and Fill second: Fill appends to the pane and relies on Reset to
 * have emptied it. A console node gets its rows from the scope tree and the directory; a snap-in
 * item is shown by notifying its component, which calls back into InsertColumn and InsertItem
 * while Fill is still running. owner_ links the two halves, since each of those calls is checked
 * against it.
 */
#include "QVNXConsole/core/result_pane.h"

#include <algorithm>

#include "QVNXConsole/core/host_images.h"
#include "QVNXConsole/core/snapin_calls.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/wide_text.h"

namespace qvnx::console {

ResultPaneModel::ResultPaneModel(ScopeTree& tree, ExtensionManager& extensions, std::function<void()> changed,
                                 std::function<void(std::string)> error)
    : tree_(tree), extensions_(extensions), changed_(std::move(changed)), error_(std::move(error)) {}

// Clearing owner_ shuts out the snap-in that filled the previous pane: its later inserts fail with
// E_UNEXPECTED until Fill makes it the owner again.
void ResultPaneModel::Reset(HSCOPEITEM id) {
  pane_ = ResultPane{};
  pane_.item = id;
  owner_ = nullptr;
  properties_verb_ = false;
}

void ResultPaneModel::Fill() {
  const ScopeItem* item = tree_.Item(pane_.item);
  if (item == nullptr) return;
  if (item->host) {
    FillHost(*item);
  } else {
    FillSnapin(*item);
  }
}

// The item's cookie goes in lParam with bScopeItem set, which tells the component that the
// question is about a scope item and not one of its result rows.
std::string ResultPaneModel::OwnerColumnText(const ScopeItem& item, int column) {
  if (item.owner == nullptr || !item.owner->component) return "";
  RESULTDATAITEM rdi;
  rdi.mask = RDI_STR;
  rdi.bScopeItem = 1;
  rdi.lParam = item.cookie;
  rdi.nCol = column;
  (void)item.owner->component->GetDisplayInfo(&rdi);  // no answer: an empty column
  return rdi.str == nullptr || rdi.str == MMC_CALLBACK ? "" : WideToAnsi(WideView(rdi.str));
}

// Replaces the columns but appends the rows. Names and images come from the tree, so a child whose
// name is supplied by callback is asked for it here.
void ResultPaneModel::AddChildRows(const ScopeItem& item) {
  pane_.columns = {{"Name", 360}, {"Type", 200}};
  for (HSCOPEITEM child : item.children) {
    const ScopeItem* c = tree_.Item(child);
    ResultRow row;
    row.texts = {tree_.ItemName(child), c->host ? HostTypeText(c->host->kind) : OwnerColumnText(*c, 1)};
    row.image = tree_.ItemImage(child);
    row.scope_item = child;
    pane_.rows.push_back(std::move(row));
  }
}

void ResultPaneModel::FillHost(const ScopeItem& item) {
  AddChildRows(item);
  const HostKind kind = item.host->kind;
  // These are the kinds whose contacts are listed. The tree does not keep contacts, so the
  // directory is read again for them.
  if (kind == HostKind::kDomain || kind == HostKind::kContainer || kind == HostKind::kOrganizationalUnit) {
    std::string error;
    for (const HostNode& n : LoadHostChildren(*item.host, &error)) {
      // The other children are already in the pane as scope items through AddChildRows; adding
      // them here would show them twice.
      if (!n.is_result_row()) continue;
      ResultRow row;
      row.texts = {n.name, HostTypeText(n.kind)};
      row.image = ImageRef{nullptr, HostImage(n.kind)};
      row.host = std::make_unique<HostNode>(n);
      pane_.rows.push_back(std::move(row));
    }
    // A failed read still leaves the child rows in place; only the contacts are lacking.
    if (!error.empty()) error_(error);
  }
  properties_verb_ = !extensions_.Extensions(HostNodeType(kind), ExtensionKind::kPropertySheet).empty();
}

void ResultPaneModel::FillSnapin(const ScopeItem& item) {
  // Set before the component is notified, because the columns and rows it inserts during MMCN_SHOW
  // are accepted only from the current owner.
  owner_ = item.owner;
  if (owner_ == nullptr || !owner_->component) return;
  IComponent* component = owner_->component.get();
  ComPtr<IDataObject> data;
  (void)tree_.DataObjectOf(item.id, data.put());  // the component is told of the item even without one
  LPOLESTR view = nullptr;
  LONG options = 0;
  std::string view_text;
  if (component->GetResultViewType(item.cookie, &view, &options) == S_OK && view != nullptr) view_text = TakeText(view);
  // A '#' in the view text is what selects a taskpad; every other answer, including none, gives a
  // plain list.
  if (view_text.rfind('#') != std::string::npos) {
    FillTaskpad(component, data.get(), view_text);
  } else {
    (void)component->Notify(data.get(), MMCN_SHOW, 1, item.id);  // notifications only inform
    // A component that set up no columns during MMCN_SHOW gets the default list of the item's
    // children.
    if (pane_.columns.empty()) AddChildRows(item);
  }
  (void)component->Notify(data.get(), MMCN_SELECT, 1 | (1 << 16), 0);  // notifications only inform
}

// A taskpad view ("res://...dll/<template>#<group>"): its texts and tasks from the component's
// IExtendTaskPad; a listpad also gets its list's title and the listpad notification.
void ResultPaneModel::FillTaskpad(IComponent* component, IDataObject* data, const std::string& view) {
  const size_t hash = view.rfind('#');
  pane_.mode = ResultPane::Mode::kTaskpad;
  pane_.group = view.substr(hash + 1);
  const size_t slash = view.rfind('/', hash);
  const std::string layout = view.substr(slash + 1, hash - slash - 1);
  pane_.listpad = layout == kTaskpadTemplateListpad || layout == kTaskpadTemplateHorizontal;
  std::u16string group = AnsiToWide(pane_.group);
  IExtendTaskPad* pad = Query<IExtendTaskPad>(component, IID_IExtendTaskPad);
  // The mode, group and listpad flag are already set, so a component without IExtendTaskPad shows
  // a taskpad with no texts or tasks.
  if (pad == nullptr) return;
  LPOLESTR text = nullptr;
  if (pad->GetTitle(group.data(), &text) == S_OK) pane_.title = TakeText(text);
  text = nullptr;
  if (pad->GetDescriptiveText(group.data(), &text) == S_OK) pane_.description = TakeText(text);
  IEnumTASK* tasks = nullptr;
  if (SUCCEEDED(pad->EnumTasks(data, group.data(), &tasks)) && tasks != nullptr) {
    MMC_TASK task;
    ULONG fetched = 0;
    while (tasks->Next(1, &task, &fetched) == S_OK && fetched == 1) {
      pane_.tasks.push_back({TakeText(task.szText), TakeText(task.szHelpString), task.nCommandID});
      // These strings are not used by the pane, but the enumerator handed them over with the task,
      // so they are freed here. CoTaskMemFree accepts null.
      CoTaskMemFree(task.sDisplayObject.szMouseOverBitmap);
      CoTaskMemFree(task.sDisplayObject.szMouseOffBitmap);
      CoTaskMemFree(task.szActionURL);
      // Cleared so that no pointer of the finished task is still there when Next fills the struct
      // again.
      task = MMC_TASK{};
    }
    tasks->Release();
  }
  if (pane_.listpad) {
    MMC_LISTPAD_INFO info;
    if (pad->GetListPadInfo(group.data(), &info) == S_OK) {
      pane_.listpad_title = TakeText(info.szTitle);
      CoTaskMemFree(info.szButtonText);
    }
    (void)component->Notify(data, MMCN_LISTPAD, 1, 0);  // notifications only inform
  }
  pad->Release();
}

void ResultPaneModel::RunTask(const TaskButton& task) {
  if (owner_ == nullptr || !owner_->component) return;
  ComPtr<IDataObject> data;
  (void)tree_.DataObjectOf(pane_.item, data.put());  // the task is run for the item even without one
  if (IExtendTaskPad* pad = Query<IExtendTaskPad>(owner_->component.get(), IID_IExtendTaskPad)) {
    (void)pad->TaskNotify(data.get(), task.command, 0);  // the snap-in reports its own failures
    pad->Release();
  }
  // Runs even when the component has no IExtendTaskPad, since a task may have changed what the
  // pane should show.
  changed_();
}

HRESULT ResultPaneModel::InsertColumn(SnapIn* owner, int col, const std::string& title, int width) {
  if (owner != owner_) return E_UNEXPECTED;
  // The position is clamped: with two columns, col 5 becomes 2 and appends, and col -1 becomes 0.
  const size_t at = std::min<size_t>(col < 0 ? 0 : col, pane_.columns.size());
  pane_.columns.insert(pane_.columns.begin() + at, ResultColumn{title, width});
  return S_OK;
}

HRESULT ResultPaneModel::InsertItem(SnapIn* owner, const RESULTDATAITEM& rdi) {
  // On a console node's pane owner_ is null, so a null owner would match it; the second test
  // refuses that, as the component is used below.
  if (owner != owner_ || owner == nullptr) return E_UNEXPECTED;
  ResultRow row;
  // At least one cell is made, so a row inserted before any column still has its first text.
  // Columns inserted later do not add cells to existing rows.
  const size_t columns = std::max<size_t>(1, pane_.columns.size());
  for (size_t col = 0; col < columns; ++col) {
    if (rdi.str != MMC_CALLBACK) {
      row.texts.push_back(col == 0 ? WideToAnsi(WideView(rdi.str)) : "");
      continue;
    }
    // The question is put on a copy that keeps the item's lParam, by which the component
    // recognises its row; the caller's struct stays as it was.
    RESULTDATAITEM ask = rdi;
    ask.mask = RDI_STR;
    ask.nCol = static_cast<int>(col);
    ask.str = nullptr;
    (void)owner->component->GetDisplayInfo(&ask);  // no answer: an empty cell
    row.texts.push_back(ask.str == nullptr ? "" : WideToAnsi(WideView(ask.str)));
  }
  row.image = ImageRef{owner, (rdi.mask & RDI_IMAGE) ? rdi.nImage : 0};
  pane_.rows.push_back(std::move(row));
  changed_();
  return S_OK;
}

HRESULT ResultPaneModel::DeleteItems(SnapIn* owner) {
  if (owner != owner_) return E_UNEXPECTED;
  pane_.rows.clear();
  changed_();
  return S_OK;
}

void ResultPaneModel::SetVerb(SnapIn* owner, MMC_CONSOLE_VERB verb, BOOL on) {
  // Only the Properties verb is tracked; other verbs, and calls from a snap-in that does not fill
  // the pane, are ignored without an error.
  if (owner == owner_ && verb == MMC_VERB_PROPERTIES) properties_verb_ = on != 0;
}

BOOL ResultPaneModel::Verb(MMC_CONSOLE_VERB verb) const { return verb == MMC_VERB_PROPERTIES && properties_verb_; }

}  // namespace qvnx::console
