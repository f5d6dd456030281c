/*
 * Converts requests, responses and greetings to JSON text and back. Each encoder builds an object
 * and dumps it; each decoder runs Parse, then checks presence, type and range member by member, so
 * a malformed body ends in false rather than an exception. Texts become UTF-8 before the dump,
 * because dump throws on invalid UTF-8.
 */
#include "platform/rpc/messages.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/cp1252.h"

namespace qvnx::rpc {

using nlohmann::json;

namespace {

json ToJson(const Values& values) {
  json a = json::array();
  for (const Value& v : values) {
    if (IsNumber(v)) {
      a.push_back(std::get<int32_t>(v));
    } else {
      a.push_back(base::AnsiToUtf8(std::get<std::string>(v)));
    }
  }
  return a;
}

// A false return can leave `values` holding the elements before the bad one, so the list is
// meaningful only on true.
bool FromJson(const json& a, Values& values) {
  if (!a.is_array()) return false;
  values.clear();
  for (const json& v : a) {
    if (v.is_null()) {
      values.emplace_back(std::string());
    } else if (v.is_string()) {
      values.emplace_back(base::Utf8ToAnsi(v.get_ref<const std::string&>()));
    } else if (v.is_number_integer()) {
      // Unsigned JSON numbers are stored apart from signed ones; both must fit a 32-bit long.
      if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        // 2147483648 stops here; the cast below would turn it into a negative number.
        if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        values.emplace_back(static_cast<int32_t>(u));
      } else {
        int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
        values.emplace_back(static_cast<int32_t>(i));
      }
    } else {
      return false;
    }
  }
  return true;
}

// A parse failure yields a discarded value, which is not an object, so one test rejects both
// broken text and a bare array or number.
bool Parse(std::string_view body, json& out) {
  out = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  return out.is_object();
}

bool GetString(const json& o, const char* name, std::string& out) {
  auto it = o.find(name);
  if (it == o.end() || !it->is_string()) return false;
  out = base::Utf8ToAnsi(it->get_ref<const std::string&>());
  return true;
}

bool GetHandle(const json& o, uint32_t& out) {
  auto it = o.find("handle");
  // The parser stores non-negative integers as unsigned, so this test refuses -1, 1.0 and "1"
  // alike.
  if (it == o.end() || !it->is_number_unsigned()) return false;
  uint64_t v = it->get<uint64_t>();
  if (v > std::numeric_limits<uint32_t>::max()) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool GetResult(const json& o, HRESULT& hr) {
  auto it = o.find("hr");
  if (it == o.end() || !it->is_number_integer()) return false;
  int64_t v = it->get<int64_t>();
  // Results travel signed: 0x80070005 must arrive as -2147024891, and its unsigned form 2147942405
  // is refused as out of range.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  hr = static_cast<HRESULT>(v);
  return true;
}

}  // namespace

std::string EncodeGreeting(HRESULT hr) { return json{{"protocol", kProtocolVersion}, {"hr", hr}}.dump(); }

bool DecodeGreeting(std::string_view body, HRESULT& hr) {
  json o;
  if (!Parse(body, o)) return false;
  auto it = o.find("protocol");
  if (it == o.end() || !it->is_number_integer() || it->get<int64_t>() != kProtocolVersion) return false;
  return GetResult(o, hr);
}

std::string EncodeRequest(const Request& r) {
  json o;
  switch (r.op) {
    case Op::kCreate:
      o = {{"op", "create"}, {"clsid", base::AnsiToUtf8(r.clsid)}, {"iid", base::AnsiToUtf8(r.iid)}};
      break;
    case Op::kCall:
      o = {{"op", "call"}, {"handle", r.handle}, {"method", base::AnsiToUtf8(r.method)}, {"in", ToJson(r.in)}};
      break;
    case Op::kRelease:
      o = {{"op", "release"}, {"handle", r.handle}};
      break;
  }
  return o.dump();
}

bool DecodeRequest(std::string_view body, Request& r) {
  json o;
  std::string op;
  if (!Parse(body, o) || !GetString(o, "op", op)) return false;
  // Reset once an op was read, so nothing from an earlier request survives in fields this op does
  // not fill. A later failure can leave `r` partly filled.
  r = Request();
  if (op == "create") {
    r.op = Op::kCreate;
    return GetString(o, "clsid", r.clsid) && GetString(o, "iid", r.iid);
  }
  if (op == "call") {
    r.op = Op::kCall;
    auto in = o.find("in");
    return GetHandle(o, r.handle) && GetString(o, "method", r.method) && in != o.end() && FromJson(*in, r.in);
  }
  if (op == "release") {
    r.op = Op::kRelease;
    return GetHandle(o, r.handle);
  }
  return false;
}

std::string EncodeResponse(const Response& r) {
  json o = {{"hr", r.hr}};
  // Handle 0 means no handle and is left out; the decoder starts from a fresh Response, so it
  // reads the absence as 0 again.
  if (r.handle != 0) o["handle"] = r.handle;
  if (!r.out.empty()) o["out"] = ToJson(r.out);
  return o.dump();
}

bool DecodeResponse(std::string_view body, Response& r) {
  json o;
  if (!Parse(body, o)) return false;
  r = Response();
  if (!GetResult(o, r.hr)) return false;
  // Presence is tested first, since GetHandle returns false for an absent member too, and absence
  // is allowed here.
  if (o.contains("handle") && !GetHandle(o, r.handle)) return false;
  auto out = o.find("out");
  return out == o.end() || FromJson(*out, r.out);
}

}  // namespace qvnx::rpc
