#pragma once
// The snap-ins the console loaded, one per class: created through the extension manager when a node
// first needs one, each with its own console site (console_site.h) and its one view's component, and
// destroyed and released together when the console shuts down.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/bitmap.h"
#include "QVNXConsole/core/extension_manager.h"
#include "platform/console/mmc.h"

namespace qvnx::console {

class ConsoleCore;
class ConsoleSite;

// A snap-in the console loaded: its component data and its one view's component.
struct SnapIn {
  CLSID clsid{};
  ComPtr<IComponentData> data;
  ComPtr<IComponent> component;
  ConsoleSite* site = nullptr;  // holds a reference
  std::vector<Bitmap> images;   // 16-pixel images set through its image lists
};

class SnapIns {
 public:
  // `core` is what the snap-ins' sites call; `error` is told why a snap-in could not be loaded.
  SnapIns(ConsoleCore* core, ExtensionManager& extensions, std::function<void(std::string)> error);
  ~SnapIns();
  SnapIns(const SnapIns&) = delete;
  SnapIns& operator=(const SnapIns&) = delete;

  // The snap-in of a class, loaded and initialised on first use; null when it cannot be created. One
  // that cannot take the console is kept (its nodes may still show) and the failure is told.
  SnapIn* For(const CLSID& clsid);
  const std::vector<std::unique_ptr<SnapIn>>& all() const { return snapins_; }
  // Destroys every snap-in's component and component data and releases them.
  void ReleaseAll();

 private:
  ConsoleCore* core_;
  ExtensionManager& extensions_;
  std::function<void(std::string)> error_;
  std::vector<std::unique_ptr<SnapIn>> snapins_;
};

}  // namespace qvnx::console
