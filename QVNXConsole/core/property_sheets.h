#pragma once
// The property sheets open in the console, one per object: made from the pages of the object's owner
// and of the property sheet extensions of its node type, or adopted from a snap-in that opened one
// itself through the node manager (sheet_provider.h). A sheet holds the extension objects that made its
// pages until it closes; its property-change notifications go to the snap-in that owns the object.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVNXConsole/core/snapins.h"
#include "QVNXConsole/core/property_sheet.h"

namespace qvnx::console {

class PropertySheets {
 public:
  // `changed` runs after a sheet opened or closed.
  PropertySheets(ExtensionManager& extensions, std::function<void()> changed);
  ~PropertySheets();
  PropertySheets(const PropertySheets&) = delete;
  PropertySheets& operator=(const PropertySheets&) = delete;

  // The sheet open for `key` (`existing` true), or a new one with the pages `owner` and the
  // extensions of `node_type` offer for `data`; null when nobody offers pages.
  PropertySheetModel* Open(const std::string& key, const std::string& title, SnapIn* owner, IDataObject* data,
                           const GUID& node_type, bool* existing);
  // Keeps a sheet a snap-in opened, with the extension objects that made pages for it.
  PropertySheetModel* Adopt(IDataObject* data, std::unique_ptr<PropertySheetModel> sheet,
                            std::vector<IUnknown*> extensions);
  // The open sheet of the object a data object describes (same node type and display name), or null.
  PropertySheetModel* FindFor(IDataObject* data);
  // Forgets a sheet that has closed (destroys it and its pages).
  void Close(PropertySheetModel* sheet);
  void CloseAll();

 private:
  struct OpenSheet {
    std::unique_ptr<PropertySheetModel> model;
    std::vector<IUnknown*> extensions;  // held for the sheet's life
    std::string identity;               // node type and display name of a sheet opened by a snap-in
  };
  // Destroys the sheet, its pages first, then releases the objects that made them.
  static void Release(OpenSheet& sheet);

  ExtensionManager& extensions_;
  std::function<void()> changed_;
  std::map<std::string, OpenSheet> sheets_;
  int adopted_ = 0;
};

}  // namespace qvnx::console
