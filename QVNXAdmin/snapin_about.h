/*
 * Declares a reference-counted object that holds its image pointers from construction on and hands
 * them out on request.
 */
#pragma once
// The about object: the snap-in's description, provider, version and images for the console.

#include <atomic>

#include "QVNXAdmin/module.h"
#include "platform/console/mmc.h"

namespace qvnxadmin {

class CSnapinAbout : public ISnapinAbout, private ObjectCounted {
 public:
  CSnapinAbout();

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
  // Private, so the object must live on the heap and ends through Release.
  ~CSnapinAbout() override = default;
  // Starts at zero: the creator has to take the first reference, by QueryInterface or AddRef,
  // before any Release.
  std::atomic<ULONG> refs_{0};
  HBITMAP small_ = nullptr;
  HBITMAP large_ = nullptr;
  HBITMAP small_open_ = nullptr;
  HICON icon_ = nullptr;
};

}  // namespace qvnxadmin
