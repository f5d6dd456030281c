#pragma once
// The about object of a snap-in library: the snap-in's description, provider, version and images for
// the console, as the library's AboutInfo gives them. The images belong to the library and live as
// long as it does.

#include <atomic>

#include "common/snapin/module.h"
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

class CSnapinAbout : public ISnapinAbout, private ObjectCounted {
 public:
  explicit CSnapinAbout(const AboutInfo& info) : info_(info) {}

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT GetSnapinDescription(LPOLESTR* text) override;
  HRESULT GetProvider(LPOLESTR* text) override;
  HRESULT GetSnapinVersion(LPOLESTR* text) override;
  HRESULT GetSnapinImage(HICON* icon) override;
  HRESULT GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                               COLORREF* mask) override;

 private:
  ~CSnapinAbout() override = default;
  std::atomic<ULONG> refs_{0};
  AboutInfo info_;
};

}  // namespace snapin
