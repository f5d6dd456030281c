/*
 * Holds the one set of console services in function-local statics, all guarded by a single mutex.
 * Setters replace a handler under the lock. Functions that call out copy the handler under the
 * lock, release it and only then run the copy, so a handler may call back into these functions
 * without deadlock.
 */
#include "platform/console/runtime/console_runtime.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The mutex is not recursive: code that holds it must not call another function here that takes
// it.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// A name's position is its id minus 0xC000. Names are only appended, since removing or reordering
// one would change ids already handed out.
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

qvnx::console::ObjectMaker& NodeManagerMaker() {
  static qvnx::console::ObjectMaker maker;
  return maker;
}

std::function<bool(int)>& KeyStateSource() {
  static std::function<bool(int)> source;
  return source;
}

std::function<int(qvnx::console::DialogBase&)>& DialogRunner() {
  static std::function<int(qvnx::console::DialogBase&)> runner;
  return runner;
}

std::function<void(const std::string&)>& HelpHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

// Counts up before use, so the first handle is 1 and a freed number is not given out again.
LONG_PTR& LastHandle() {
  static LONG_PTR last = 0;
  return last;
}

}  // namespace

extern "C" {

// A linear search finds an earlier registration first; only a new name is appended. The third
// distinct name gets 0xC002.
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

// A null `name` is allowed and merely asks whether the id is registered.
bool GetClipboardFormatNameA(uint32_t id, std::string* name) {
  std::lock_guard<std::mutex> lock(Lock());
  auto& names = FormatNames();
  if (id < kFirstFormat || id - kFirstFormat >= names.size()) return false;
  if (name != nullptr) *name = names[id - kFirstFormat];
  return true;
}

// Show runs without the lock because a modal box can stay open for long and lead to further calls
// here. The prompter is held by plain pointer, so it must outlive the call.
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

// The copy keeps the callback alive while it runs, even if it frees its own handle.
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

// Freeing a handle twice gives E_INVALIDARG the second time. A delivery already copied by
// MMCPropertyChangeNotify still runs.
HRESULT MMCFreeNotifyHandle(LONG_PTR handle) {
  std::lock_guard<std::mutex> lock(Lock());
  return NotifyHandles().erase(handle) != 0 ? S_OK : E_INVALIDARG;
}

// 0x8000 as a signed 16-bit value is -32768, so callers can test for a negative result.
int16_t GetKeyState(int virtual_key) {
  std::function<bool(int)> source;
  {
    std::lock_guard<std::mutex> lock(Lock());
    source = KeyStateSource();
  }
  return source && source(virtual_key) ? static_cast<int16_t>(0x8000) : 0;
}

HRESULT MMCPropertyHelp(const OLECHAR* topic) {
  // Help topics are plain ASCII file and page names; other characters are shown as '?'.
  std::string text;
  // A null topic gives an empty text, and a character stored as a surrogate pair gives two
  // question marks.
  for (const OLECHAR* p = topic; p != nullptr && *p != 0; ++p) text += *p < 0x100 ? static_cast<char>(*p) : '?';
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> lock(Lock());
    handler = HelpHandler();
  }
  if (handler) {
    handler(text);
  } else {
    QvnxMessageBox("Help", text.c_str(), 0x40);
  }
  return S_OK;
}

// The result is cleared before the other checks, so a refused call leaves null behind. The maker
// stays empty both for a foreign class and when none is installed, and one test at the end answers
// both cases.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  qvnx::console::ObjectMaker maker;
  {
    std::lock_guard<std::mutex> lock(Lock());
    if (clsid == qvnx::console::CLSID_NodeManager) maker = NodeManagerMaker();
  }
  return maker ? maker(iid, out) : REGDB_E_CLASSNOTREG;
}

}  // extern "C"

namespace qvnx::console {

// Returning the old prompter lets a temporary one put it back, as ScriptedPrompter does in its
// destructor; nested ones must therefore end in reverse order.
Prompter* SetPrompter(Prompter* prompter) {
  std::lock_guard<std::mutex> lock(Lock());
  Prompter* old = CurrentPrompter();
  CurrentPrompter() = prompter;
  return old;
}

void SetNodeManagerMaker(ObjectMaker maker) {
  std::lock_guard<std::mutex> lock(Lock());
  NodeManagerMaker() = std::move(maker);
}

void SetKeyStateSource(std::function<bool(int virtual_key)> source) {
  std::lock_guard<std::mutex> lock(Lock());
  KeyStateSource() = std::move(source);
}

// The runner gets the caller's own dialog object, so what it changes there is visible to the
// caller on return.
int DoModalDialog(DialogBase& dialog) {
  std::function<int(DialogBase&)> runner;
  {
    std::lock_guard<std::mutex> lock(Lock());
    runner = DialogRunner();
  }
  return runner ? runner(dialog) : 2;  // IDCANCEL
}

void SetDialogRunner(std::function<int(DialogBase&)> runner) {
  std::lock_guard<std::mutex> lock(Lock());
  DialogRunner() = std::move(runner);
}

void SetHelpHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(Lock());
  HelpHandler() = std::move(handler);
}

LONG_PTR NewNotifyHandle(std::function<void(LPARAM)> deliver) {
  std::lock_guard<std::mutex> lock(Lock());
  LONG_PTR h = ++LastHandle();
  NotifyHandles()[h] = std::move(deliver);
  return h;
}

}  // namespace qvnx::console
