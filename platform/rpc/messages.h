#pragma once
// The JSON bodies of the RPC frames. Texts are UTF-8 on the wire and Windows-1252 in the structures
// below; the conversion happens here and nowhere else in the layer.
//
//   greeting (server, first frame)  {"protocol": 1, "hr": H}        H != 0: refused, the server closes
//   create                          {"op": "create", "clsid": "{...}", "iid": "{...}"}
//                                   -> {"hr": H, "handle": N}        (handle only when H succeeded)
//   call                            {"op": "call", "handle": N, "method": "Name", "in": [V...]}
//                                   -> {"hr": H, "out": [V...]}
//   release                         {"op": "release", "handle": N}  -> {"hr": H}
//
// A value V is a JSON integer within 32 bits or a string; null stands for an empty text. Anything else
// (another type, a missing or mistyped member, an unknown op, text that is not JSON) makes a body
// malformed. Decoders never throw.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/rpc/value.h"

namespace qvnx::rpc {

inline constexpr int kProtocolVersion = 1;

enum class Op { kCreate, kCall, kRelease };

struct Request {
  Op op = Op::kCall;
  std::string clsid;   // create
  std::string iid;     // create
  uint32_t handle = 0; // call, release
  std::string method;  // call
  Values in;           // call
};

struct Response {
  HRESULT hr = S_OK;
  uint32_t handle = 0;  // create
  Values out;           // call
};

std::string EncodeGreeting(HRESULT hr);
// False when malformed or of another protocol version.
[[nodiscard]] bool DecodeGreeting(std::string_view body, HRESULT& hr);

std::string EncodeRequest(const Request& request);
[[nodiscard]] bool DecodeRequest(std::string_view body, Request& request);

std::string EncodeResponse(const Response& response);
[[nodiscard]] bool DecodeResponse(std::string_view body, Response& response);

}  // namespace qvnx::rpc
