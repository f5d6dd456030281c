// Requests whose answer is known when they are started: the default of the asynchronous calls for
// backends and objects that carry requests out at once, and the refusals made before sending.

#include "platform/directory/backend.h"
#include "platform/directory/directory.h"

namespace qvnx::directory {

namespace {

class Finished : public PendingRequest {
 public:
  explicit Finished(HRESULT hr) : hr_(hr) {
    std::string provider;
    GetLastExtendedError(code_, text_, provider);
  }
  HRESULT Wait() override {
    SetExtendedError(code_, text_);
    return hr_;
  }

 private:
  HRESULT hr_;
  uint32_t code_ = 0;
  std::string text_;
};

}  // namespace

std::unique_ptr<PendingRequest> FinishedRequest(HRESULT hr) { return std::make_unique<Finished>(hr); }

std::unique_ptr<PendingRequest> DirectoryObject::StartCreateDSObject(std::string_view rdn,
                                                                     const std::vector<Attribute>& attributes) {
  return FinishedRequest(CreateDSObject(rdn, attributes, nullptr));
}

std::unique_ptr<PendingRequest> DirectoryObject::StartSetObjectAttributes(
    const std::vector<AttributeChange>& changes) {
  return FinishedRequest(SetObjectAttributes(changes));
}

std::unique_ptr<PendingRequest> Session::StartAdd(const std::string& dn, const std::vector<Attribute>& attributes) {
  return FinishedRequest(Add(dn, attributes));
}

std::unique_ptr<PendingRequest> Session::StartModify(const std::string& dn,
                                                     const std::vector<AttributeChange>& changes) {
  return FinishedRequest(Modify(dn, changes));
}

}  // namespace qvnx::directory
