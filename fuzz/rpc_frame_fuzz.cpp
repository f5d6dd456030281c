// The byte stream of an RPC connection as a server or client reads it: frames, and the JSON bodies of
// greetings, requests and answers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/messages.h"

using namespace qvnx::rpc;

namespace {

// A channel that reads the fuzzer's bytes and writes nowhere.
class BytesChannel : public Channel {
 public:
  explicit BytesChannel(std::string_view bytes) : bytes_(bytes) {}
  ReadStatus ReadExact(void* buffer, size_t n) override {
    if (n == 0) return ReadStatus::kOk;
    if (bytes_.empty()) return ReadStatus::kEnd;
    if (bytes_.size() < n) return ReadStatus::kError;
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return ReadStatus::kOk;
  }
  bool WriteAll(const void*, size_t) override { return true; }
  void Shutdown() override {}
  int fd() const override { return -1; }

 private:
  std::string_view bytes_;
};

void ReadBody(const std::string& body) {
  HRESULT hr = S_OK;
  (void)DecodeGreeting(body, hr);  // a greeting only has to decode without fault
  // Decoded requests and answers encode into bodies that decode to the same values.
  Request request;
  if (DecodeRequest(body, request)) {
    Request again;
    FUZZ_CHECK(DecodeRequest(EncodeRequest(request), again));
    FUZZ_CHECK(again.op == request.op && again.clsid == request.clsid && again.iid == request.iid &&
               again.handle == request.handle && again.method == request.method && again.in == request.in);
  }
  Response response;
  if (DecodeResponse(body, response)) {
    Response again;
    FUZZ_CHECK(DecodeResponse(EncodeResponse(response), again));
    FUZZ_CHECK(again.hr == response.hr && again.out == response.out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The stream as frames, as a connection reads it.
  BytesChannel channel(bytes);
  std::string body;
  while (ReadFrame(channel, 4096, body) == FrameStatus::kOk) ReadBody(body);
  // The whole input as one body, so the JSON reader is reached without a frame header too.
  ReadBody(std::string(bytes));
  return 0;
}
