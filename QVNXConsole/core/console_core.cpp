#include "QVNXConsole/core/console_core.h"

#include "QVNXConsole/core/host_data_object.h"
#include "QVNXConsole/core/host_images.h"
#include "QVNXConsole/core/sheet_provider.h"
#include "QVNXConsole/core/snapin_calls.h"
#include "platform/com/guid.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnx::console {

ConsoleCore::ConsoleCore(ExtensionManager& extensions)
    : extensions_(extensions),
      snapins_(this, extensions, ErrorSink()),
      tree_(snapins_, extensions, [this] { Changed(); }, ErrorSink()),
      result_(tree_, extensions, [this] { Changed(); }, ErrorSink()),
      menus_(tree_, snapins_, extensions, [this] { Changed(); }),
      sheets_(extensions, [this] { Changed(); }) {
  // The pane of an item that goes is emptied with it.
  tree_.on_removed = [this](HSCOPEITEM id) {
    if (selected() == id) result_.Reset();
  };
  SetNodeManagerMaker([this](const IID& iid, void** out) {
    auto* provider = new SheetProvider(this);
    provider->AddRef();
    HRESULT hr = provider->QueryInterface(iid, out);
    provider->Release();
    return hr;
  });
}

ConsoleCore::~ConsoleCore() {
  SetNodeManagerMaker(nullptr);
  Shutdown();
}

std::function<void(std::string)> ConsoleCore::ErrorSink() {
  return [this](std::string error) { last_error_ = std::move(error); };
}

void ConsoleCore::Changed() {
  if (on_changed) on_changed();
}

const Bitmap* ConsoleCore::Image(const ImageRef& ref) const {
  if (ref.owner == nullptr) return HostImageBitmap(ref.index);
  if (ref.index < 0 || ref.index >= static_cast<int>(ref.owner->images.size())) return nullptr;
  const Bitmap& b = ref.owner->images[ref.index];
  return b.pixels.empty() ? nullptr : &b;
}

// The status bar tells what this selection met: last_error() is cleared first.
void ConsoleCore::Select(HSCOPEITEM id) {
  last_error_.clear();
  result_.Reset(id);
  if (tree_.Item(id) != nullptr) {
    // A console node whose directory read failed stays unread and its pane empty (the next select
    // reads again); a snap-in's failure keeps what was added, and the pane fills. Either way
    // last_error() says what failed.
    (void)tree_.Expand(id);
    if (tree_.Item(id)->expanded) result_.Fill();
  }
  Changed();
}

bool ConsoleCore::PropertiesEnabled(HSCOPEITEM id) {
  if (id == selected()) return result_.properties_verb();
  if (tree_.Item(id) == nullptr) return false;
  return !extensions_.Extensions(tree_.ItemNodeType(id), ExtensionKind::kPropertySheet).empty();
}

PropertySheetModel* ConsoleCore::OpenProperties(HSCOPEITEM id, bool* existing) {
  if (existing != nullptr) *existing = false;
  const ScopeItem* item = tree_.Item(id);
  if (item == nullptr) return nullptr;
  SnapIn* owner = item->owner;
  const std::string key = owner != nullptr ? "s:" + com::GuidToString(owner->clsid) + ":" + std::to_string(item->cookie)
                                           : "h:" + std::to_string(id);
  ComPtr<IDataObject> data;
  (void)tree_.DataObjectOf(id, data.put());  // pages are still offered the item without a data object
  return sheets_.Open(key, tree_.ItemName(id), owner, data.get(), tree_.ItemNodeType(id), existing);
}

PropertySheetModel* ConsoleCore::OpenRowProperties(size_t row, bool* existing) {
  if (existing != nullptr) *existing = false;
  const std::vector<ResultRow>& rows = result_.pane().rows;
  if (row >= rows.size() || !rows[row].host) return nullptr;
  const HostNode node = *rows[row].host;
  ComPtr<IDataObject> data;
  // A host data object always answers for its own interface.
  (void)(new HostDataObject(node))->QueryInterface(IID_IDataObject, data.put_void());
  return sheets_.Open("r:" + node.dn, node.name, nullptr, data.get(), HostNodeType(node.kind), existing);
}

void ConsoleCore::AdoptSheet(IDataObject* data, std::unique_ptr<PropertySheetModel> model,
                              std::vector<IUnknown*> extensions) {
  PropertySheetModel* shown = sheets_.Adopt(data, std::move(model), std::move(extensions));
  if (on_sheet_opened) on_sheet_opened(shown);
  Changed();
}

std::string ConsoleCore::HelpTopic(HSCOPEITEM id) {
  const ScopeItem* item = tree_.Item(id);
  if (item == nullptr || item->owner == nullptr) return "";
  std::string topic;
  if (ISnapinHelp2* help = Query<ISnapinHelp2>(item->owner->data.get(), IID_ISnapinHelp2)) {
    LPOLESTR path = nullptr;
    if (help->GetHelpTopic(&path) == S_OK && path != nullptr) topic = TakeText(path);
    help->Release();
  }
  return topic;
}

void ConsoleCore::Shutdown() {
  sheets_.CloseAll();
  tree_.RemoveSnapinItems();
  // The result pane may show rows of the snap-ins (their images): it is emptied with them.
  result_.Reset();
  snapins_.ReleaseAll();
  Changed();
}

}  // namespace qvnx::console
