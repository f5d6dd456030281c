/*
 * Loads a snap-in the first time its class is asked for and keeps it until ReleaseAll. For creates
 * the component data, initializes it with a new site, then creates and initializes the component
 * and offers it the image list. The records are owned here, and each site points back to its own.
 */
#include "QVNXConsole/core/snapins.h"

#include "QVNXConsole/core/console_site.h"
#include "platform/com/guid.h"
#include "platform/base/strings.h"

namespace qvnx::console {

SnapIns::SnapIns(ConsoleCore* core, ExtensionManager& extensions, std::function<void(std::string)> error)
    : core_(core), extensions_(extensions), error_(std::move(error)) {}

SnapIns::~SnapIns() { ReleaseAll(); }

SnapIn* SnapIns::For(const CLSID& clsid) {
  for (auto& s : snapins_) {
    if (s->clsid == clsid) return s.get();
  }
  auto snapin = std::make_unique<SnapIn>();
  snapin->clsid = clsid;
  HRESULT hr = extensions_.CreateInstance(clsid, IID_IComponentData, snapin->data.put_void());
  if (FAILED(hr) || !snapin->data) {
    // Nothing is stored in this case, so the next request for the class tries again.
    error_("The snap-in " + com::GuidToString(clsid) +
           base::Format(" could not be created (0x%08x).", static_cast<uint32_t>(hr)));
    return nullptr;
  }
  // The site keeps the record's plain address, which stays valid when the unique_ptr moves into
  // the list below.
  snapin->site = new ConsoleSite(core_, snapin.get());
  snapin->site->AddRef();
  hr = snapin->data->Initialize(static_cast<IConsole*>(snapin->site));
  if (SUCCEEDED(hr) && SUCCEEDED(snapin->data->CreateComponent(snapin->component.put())) && snapin->component) {
    hr = snapin->component->Initialize(static_cast<IConsole*>(snapin->site));
    // Images are offered; a snap-in without any keeps the console's.
    (void)snapin->component->Notify(nullptr, MMCN_ADD_IMAGES,
                                    reinterpret_cast<LPARAM>(static_cast<IImageList*>(snapin->site)), 0);
  }
  if (FAILED(hr)) {
    error_("The snap-in " + com::GuidToString(clsid) +
           base::Format(" could not be initialized (0x%08x).", static_cast<uint32_t>(hr)));
  }
  // A record that failed to initialize is stored too, so later requests return it without telling
  // the error again.
  snapins_.push_back(std::move(snapin));
  return snapins_.back().get();
}

// The view's component is destroyed before the component data that created it. The list ends
// empty, so a second call, such as the destructor's, does nothing.
void SnapIns::ReleaseAll() {
  for (auto& snapin : snapins_) {
    // Shutting down: a snap-in's answer changes nothing, its references are dropped next.
    if (snapin->component) (void)snapin->component->Destroy(0);
    snapin->component.attach(nullptr);
    if (snapin->data) (void)snapin->data->Destroy();
    snapin->data.attach(nullptr);
    // A snap-in may still hold the site, so it is detached before its record is freed.
    snapin->site->Detach();
    snapin->site->Release();
  }
  snapins_.clear();
}

}  // namespace qvnx::console
