/*
 * Hands out an array of tasks one by one. Each task leaves as a deep copy, because the receiver
 * frees the texts it gets while the enumerator frees its own in the destructor.
 */
#include "QVNXAdmin/enum_task.h"

#include "platform/console/wide_text.h"

namespace qvnxadmin {

namespace {

LPOLESTR Copy(LPOLESTR text) {
  return text == nullptr ? nullptr : qvnx::console::NewWideString(qvnx::console::WideView(text));
}

}  // namespace

void FreeTaskTexts(MMC_TASK& task) {
  CoTaskMemFree(task.sDisplayObject.szMouseOverBitmap);
  CoTaskMemFree(task.sDisplayObject.szMouseOffBitmap);
  CoTaskMemFree(task.szText);
  CoTaskMemFree(task.szHelpString);
  CoTaskMemFree(task.szActionURL);
  task = MMC_TASK{};
}

// Takes ownership of the array, which must come from new[], with its texts from the COM allocator.
CEnumTASK::CEnumTASK(MMC_TASK* tasks, ULONG count) : Object(0), tasks_(tasks), count_(count) {}

CEnumTASK::~CEnumTASK() {
  for (ULONG i = 0; i < count_; ++i) FreeTaskTexts(tasks_[i]);
  delete[] tasks_;
}

// Gives one task a call, whatever count is asked for.
HRESULT CEnumTASK::Next(ULONG, MMC_TASK* tasks, ULONG* fetched) {
  if (tasks == nullptr) return E_POINTER;
  if (position_ >= count_) {
    if (fetched != nullptr) *fetched = 0;
    return S_FALSE;
  }
  const MMC_TASK& from = tasks_[position_++];
  MMC_TASK& to = tasks[0];
  // This copies the text pointers too; each is replaced below, or the same text would be freed
  // twice.
  to = from;
  to.sDisplayObject.szMouseOverBitmap = Copy(from.sDisplayObject.szMouseOverBitmap);
  to.sDisplayObject.szMouseOffBitmap = Copy(from.sDisplayObject.szMouseOffBitmap);
  to.szText = Copy(from.szText);
  to.szHelpString = Copy(from.szHelpString);
  to.szActionURL = Copy(from.szActionURL);
  if (fetched != nullptr) *fetched = 1;
  return S_OK;
}

HRESULT CEnumTASK::Reset() {
  position_ = 0;
  return S_OK;
}

}  // namespace qvnxadmin
