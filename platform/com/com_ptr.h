#pragma once
// Holders of interface references: SafeRelease, and ComPtr, which owns one reference.

// Releases and clears an interface pointer (does nothing for null).
template <class T>
void SafeRelease(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// Holds one reference to an interface, released when the holder goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { SafeRelease(p_); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The address to receive a new reference (the old one is released first).
  T** put() {
    SafeRelease(p_);
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  // Takes a reference the caller already owns.
  void attach(T* p) {
    SafeRelease(p_);
    p_ = p;
  }
  // Adds a reference of its own.
  void reset(T* p) {
    if (p != nullptr) p->AddRef();
    SafeRelease(p_);
    p_ = p;
  }

 private:
  T* p_ = nullptr;
};
