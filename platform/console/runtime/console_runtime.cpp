#include "platform/console/runtime/console_runtime.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& FormatNames() {
  static std::vector<std::string> names;
  return names;
}

constexpr uint32_t kFirstFormat = 0xC000;

qvnx::console::Prompter*& CurrentPrompter() {
  static qvnx::console::Prompter* p = nullptr;
  return p;
}

std::map<LONG_PTR, std::function<void(LPARAM)>>& NotifyHandles() {
  static std::map<LONG_PTR, std::function<void(LPARAM)>> handles;
  return handles;
}

LONG_PTR& LastHandle() {
  static LONG_PTR last = 0;
  return last;
}

}  // namespace

extern "C" {

uint32_t RegisterClipboardFormatA(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  std::lock_guard<std::mutex> lock(Lock());
  auto& names = FormatNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return kFirstFormat + static_cast<uint32_t>(i);
  }
  names.emplace_back(name);
  return kFirstFormat + static_cast<uint32_t>(names.size() - 1);
}

bool GetClipboardFormatNameA(uint32_t id, std::string* name) {
  std::lock_guard<std::mutex> lock(Lock());
  auto& names = FormatNames();
  if (id < kFirstFormat || id - kFirstFormat >= names.size()) return false;
  if (name != nullptr) *name = names[id - kFirstFormat];
  return true;
}

int QvnxMessageBox(const char* caption, const char* text, uint32_t style) {
  qvnx::console::Prompter* p = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    p = CurrentPrompter();
  }
  if (p != nullptr) return p->Show(caption ? caption : "", text ? text : "", style);
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
  switch (style & 0xF) {
    case 3:  // yes/no/cancel
    case 4:  // yes/no
      return 6;
    default:
      return 1;
  }
}

HRESULT MMCPropertyChangeNotify(LONG_PTR handle, LPARAM param) {
  std::function<void(LPARAM)> deliver;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto it = NotifyHandles().find(handle);
    if (it == NotifyHandles().end()) return E_INVALIDARG;
    deliver = it->second;
  }
  deliver(param);
  return S_OK;
}

HRESULT MMCFreeNotifyHandle(LONG_PTR handle) {
  std::lock_guard<std::mutex> lock(Lock());
  return NotifyHandles().erase(handle) != 0 ? S_OK : E_INVALIDARG;
}

}  // extern "C"

namespace qvnx::console {

Prompter* SetPrompter(Prompter* prompter) {
  std::lock_guard<std::mutex> lock(Lock());
  Prompter* old = CurrentPrompter();
  CurrentPrompter() = prompter;
  return old;
}

LONG_PTR NewNotifyHandle(std::function<void(LPARAM)> deliver) {
  std::lock_guard<std::mutex> lock(Lock());
  LONG_PTR h = ++LastHandle();
  NotifyHandles()[h] = std::move(deliver);
  return h;
}

}  // namespace qvnx::console
