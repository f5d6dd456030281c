#pragma once
// The about object of a snap-in library: the snap-in's description, provider, version and images for
// the console, as the library's AboutInfo gives them. The images belong to the library and live as
// long as it does.

#include "common/snapin/module.h"
#include "platform/com/com_object.h"
#include "platform/console/mmc.h"

namespace snapin {

struct AboutInfo {
  const char* description;  // string 2
  const char* provider;
  const char* version;
  HBITMAP small_image;
  HBITMAP small_open;
  HBITMAP large_image;
  HICON icon;
  COLORREF mask;
};

// Made with no reference: the first QueryInterface takes it. E_FAIL without an out pointer.
class CSnapinAbout : public qvnx::com::Object<E_FAIL, qvnx::com::Implements<ISnapinAbout, IID_ISnapinAbout>>,
                     private ObjectCounted {
 public:
  explicit CSnapinAbout(const AboutInfo& info) : Object(0), info_(info) {}

  HRESULT GetSnapinDescription(LPOLESTR* text) override;
  HRESULT GetProvider(LPOLESTR* text) override;
  HRESULT GetSnapinVersion(LPOLESTR* text) override;
  HRESULT GetSnapinImage(HICON* icon) override;
  HRESULT GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                               COLORREF* mask) override;

 private:
  ~CSnapinAbout() override = default;
  AboutInfo info_;
};

}  // namespace snapin
