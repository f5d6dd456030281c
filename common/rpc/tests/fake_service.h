#pragma once
// A server of the four classes on a private root whose objects are fakes: they record the values each
// call brought and answer with fixed results, so proxies, stubs and qvnx-rpc can be checked end to end.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/rpc/qvnx_interfaces.h"
#include "platform/rpc/server.h"
#include "tests/support/temp_root.h"

inline const std::string kFakeService = "QvnxFake";

// What the fakes saw: "Method(value,value,...)" per call, in order.
struct FakeLog {
  std::mutex mu;
  std::vector<std::string> calls;
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> g(mu);
    calls.push_back(call);
  }
  std::string Last() {
    std::lock_guard<std::mutex> g(mu);
    return calls.empty() ? "" : calls.back();
  }
};

// Fixed answers: GetCount 2; GetCall 0 -> ("SNPP:pager.example:444", "socket", 3, 1), 1 -> 14, others 6;
// every Send -> id list "17;18", except a to_name "fail" -> E_INVALIDARG; LogGroupSend S_OK.
class FakeService {
 public:
  FakeService();
  HRESULT started() const { return started_; }
  FakeLog& log() { return log_; }
  qvnx::rpc::Server& server() { return server_; }

 private:
  FakeLog log_;
  qvnx::rpc::Server server_;
  HRESULT started_;
};
