/*
 * Drives a property sheet as a small state machine. Changes arriving on the notify handle go into
 * pending_, and applying_ decides whether they leave at once or wait for Apply to finish.
 * SetActive records each visited page in shown_, and Apply, Ok and Cancel walk just that set, so a
 * page that was never opened is neither initialised nor asked to save. Pages are added first, then
 * Start selects the first one. Button state changes reach the outside through on_change.
 */
#include "QVNXConsole/core/property_sheet.h"

#include "platform/console/runtime/console_runtime.h"

namespace qvnx::console {

PropertySheetModel::PropertySheetModel(std::string title, Deliver deliver)
    : title_(std::move(title)), deliver_(std::move(deliver)) {
  handle_ = NewNotifyHandle([this](LPARAM param) {
    pending_.push_back(param);
    // A change reported outside an apply (a page's own button) is delivered at once.
    if (!applying_) {
      // The queue is emptied before delivery, so a change raised from inside deliver_ starts a
      // fresh list instead of growing the one being walked.
      std::vector<LPARAM> now;
      now.swap(pending_);
      for (LPARAM p : now) deliver_(p);
    }
  });
}

PropertySheetModel::~PropertySheetModel() {
  (void)MMCFreeNotifyHandle(handle_);  // the sheet's own handle, made in the constructor: always known
}

void PropertySheetModel::AddPage(std::unique_ptr<PropertyPage> page) {
  page->AttachSite(this);
  pages_.push_back(std::move(page));
}

void PropertySheetModel::Start() {
  // No page is current yet, so none can refuse to be left.
  if (!pages_.empty() && current_ < 0) (void)SetActive(0);
}

bool PropertySheetModel::SetActive(int i) {
  if (i < 0 || i >= static_cast<int>(pages_.size())) return false;
  if (current_ == i) return true;
  if (current_ >= 0 && !pages_[current_]->OnKillActive()) return false;
  const size_t index = static_cast<size_t>(i);
  // The insert succeeds on the first visit alone, so OnInitDialog runs once per page however often
  // the user comes back to it.
  if (initialised_.insert(index).second) pages_[index]->OnInitDialog();
  shown_.insert(index);
  current_ = i;
  pages_[index]->OnSetActive();
  Changed();
  return true;
}

bool PropertySheetModel::Apply() {
  if (current_ >= 0 && !pages_[current_]->OnKillActive()) return false;
  applying_ = true;
  for (size_t i : shown_) {
    if (!pages_[i]->OnApply()) {
      applying_ = false;
      // The pages before it did apply: their changes are reported as usual.
      std::vector<LPARAM> applied;
      applied.swap(pending_);
      for (LPARAM p : applied) deliver_(p);
      // The switch bypasses SetActive: the page being left already agreed through OnKillActive
      // above, and page i is initialised because it is in shown_.
      if (current_ != static_cast<int>(i)) {
        current_ = static_cast<int>(i);
        pages_[i]->OnSetActive();
      }
      Changed();
      return false;
    }
  }
  // Cleared before delivery: a change raised by deliver_ would otherwise stay queued until a later
  // change or apply.
  applying_ = false;
  std::vector<LPARAM> now;
  now.swap(pending_);
  for (LPARAM p : now) deliver_(p);
  Changed();
  return true;
}

bool PropertySheetModel::Ok() {
  if (!Apply()) return false;
  for (size_t i : shown_) pages_[i]->OnOK();
  closed_ = true;
  Changed();
  return true;
}

void PropertySheetModel::Cancel() {
  for (size_t i : shown_) pages_[i]->OnCancel();
  closed_ = true;
  Changed();
}

bool PropertySheetModel::apply_enabled() const {
  for (const auto& p : pages_) {
    if (p->IsModified()) return true;
  }
  return false;
}

void PropertySheetModel::PageModified(bool) { Changed(); }

void PropertySheetModel::PageCancelToClose() {
  cancel_is_close_ = true;
  Changed();
}

PropertySheetModel* SheetRegistry::Find(const std::string& key) const {
  for (const auto& [k, sheet] : sheets_) {
    if (k == key) return sheet;
  }
  return nullptr;
}

void SheetRegistry::Add(const std::string& key, PropertySheetModel* sheet) { sheets_.emplace_back(key, sheet); }

void SheetRegistry::Remove(const std::string& key) {
  for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
    if (it->first == key) {
      sheets_.erase(it);
      return;
    }
  }
}

}  // namespace qvnx::console
