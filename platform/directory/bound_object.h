/*
 * Gives two ways to work on one directory object through a shared session. Get and Put with their
 * Ex forms use a local cache, and SetInfo sends the queued changes as one modify. The calls from
 * GetObjectInformation on go to the session directly and neither read nor update that cache. Calls
 * on children first derive the child's DN from this object's own.
 */
#pragma once
// The generic directory object over a backend session (see bound_object.cpp).

#include <memory>
#include <string>
#include <vector>

#include "platform/directory/backend.h"
#include "platform/directory/dn.h"

namespace qvnx::directory {

class BoundObject : public DirectoryObject {
 public:
  // `dn` canonical ("" for the root entry); `server` as named in the path ("" = configured).
  BoundObject(std::shared_ptr<Session> session, std::string server, std::string dn);

  const std::string& path() const override { return path_; }
  const std::string& dn() const override { return dn_; }

  [[nodiscard]] HRESULT GetInfo() override;
  [[nodiscard]] HRESULT GetInfoEx(const std::vector<std::string>& names) override;
  [[nodiscard]] HRESULT Get(std::string_view name, Value& out) override;
  [[nodiscard]] HRESULT GetEx(std::string_view name, std::vector<Value>& out) override;
  [[nodiscard]] HRESULT Put(std::string_view name, const Value& value) override;
  [[nodiscard]] HRESULT PutEx(PropertyOp op, std::string_view name, const std::vector<Value>& values) override;
  [[nodiscard]] HRESULT SetInfo() override;

  [[nodiscard]] HRESULT GetObjectInformation(ObjectInfo& out) override;
  [[nodiscard]] HRESULT GetObjectAttributes(const std::vector<std::string>& names,
      std::vector<Attribute>& out) override;
  [[nodiscard]] HRESULT SetObjectAttributes(const std::vector<AttributeChange>& changes) override;
  [[nodiscard]] HRESULT CreateDSObject(std::string_view rdn, const std::vector<Attribute>& attributes,
                         std::unique_ptr<DirectoryObject>* created) override;
  [[nodiscard]] HRESULT DeleteDSObject(std::string_view rdn) override;
  [[nodiscard]] std::unique_ptr<PendingRequest> StartCreateDSObject(
      std::string_view rdn, const std::vector<Attribute>& attributes) override;
  [[nodiscard]] std::unique_ptr<PendingRequest> StartSetObjectAttributes(
      const std::vector<AttributeChange>& changes) override;

 private:
  [[nodiscard]] HRESULT EnsureLoaded();
  // Tells whether a queued change names this attribute, compared without regard to case.
  bool Touched(std::string_view name) const;
  [[nodiscard]] HRESULT ChildDn(std::string_view rdn_text, std::string& out, Rdn* parsed = nullptr) const;
  // The DN of the child `rdn` and its entry: `attributes` with the naming attribute added when absent.
  [[nodiscard]] HRESULT ChildEntry(std::string_view rdn, const std::vector<Attribute>& attributes, std::string& child,
                                   std::vector<Attribute>& all) const;

  std::shared_ptr<Session> session_;
  std::string server_;
  std::string dn_;
  // Built from server_ and dn_, so it must stay declared after both: members are initialised in
  // declaration order.
  std::string path_;
  std::vector<Attribute> cache_;
  // In call order; emptied by a successful SetInfo or GetInfo.
  std::vector<AttributeChange> pending_;
  // Set by any successful load, a partial one by GetInfoEx included, but not by PutEx.
  bool loaded_ = false;
};

}  // namespace qvnx::directory
