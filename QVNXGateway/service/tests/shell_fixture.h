#pragma once
// A fixture for tests that drive the service shell in-process: a private root, a fast clock, recorded
// status reports and hook calls, and a clean shell before and after.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"
#include "platform/service/service_host.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(mu_);
      calls_.clear();
      reports_.clear();
    }
    ResetServiceShellForTest();
    SetGatewayHooks({});
    qvnx::service::SetStatusObserverForTest([this](const std::string&, const qvnx::service::ServiceStatus& s) {
      std::lock_guard<std::mutex> g(mu_);
      reports_.push_back(s);
    });
  }
  void TearDown() override {
    qvnx::service::SetStatusObserverForTest(nullptr);
    SetGatewayHooks({});
    ResetServiceShellForTest();
  }

  // Hooks that record their calls (on top of `base`, whose members still run).
  GatewayHooks Recording(GatewayHooks base = {}) {
    GatewayHooks d = base;
    GatewayHooks h;
    h.service_startup = [this, d] { Note("startup"); return d.service_startup ? d.service_startup() : S_OK; };
    h.gw_main = [this, d] {
      Note("gw_main");
      if (d.gw_main) {
        d.gw_main();
      } else {
        uint32_t code = 0;
        (void)WaitForStop(qvnx::sync::kInfinite, &code);
      }
      Note("gw_main done");
    };
    h.wait_for_new_mail_threads = [this] { Note("wait_new_mail"); return S_OK; };
    h.gateway_shutdown = [this] { Note("shutdown"); };
    h.register_class_objects = [d] { return d.register_class_objects ? d.register_class_objects() : S_OK; };
    h.revoke_class_objects = [this] { Note("revoke"); };
    return h;
  }

  void Note(const std::string& what) {
    std::lock_guard<std::mutex> g(mu_);
    calls_.push_back(what);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> g(mu_);
    return calls_;
  }
  std::vector<qvnx::service::ServiceStatus> Reports() {
    std::lock_guard<std::mutex> g(mu_);
    return reports_;
  }
  // The reported states with repeats of one state next to each other folded.
  std::vector<uint32_t> States() {
    std::vector<uint32_t> out;
    for (const auto& r : Reports()) {
      if (out.empty() || out.back() != r.current_state) out.push_back(r.current_state);
    }
    return out;
  }
  // Waits (real time) until a report of `state` was made.
  bool WaitForReport(uint32_t state) {
    for (int i = 0; i < 2000; ++i) {
      for (const auto& r : Reports()) {
        if (r.current_state == state) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  qvnx::testing::TempRoot root_;
  // Every wait of the shell runs 1000 times faster: the 8 s final pump takes 8 ms.
  qvnx::sync::ScaledClock clock_{1000};
  qvnx::sync::ScopedClock scoped_clock_{&clock_};

 private:
  std::mutex mu_;
  std::vector<std::string> calls_;
  std::vector<qvnx::service::ServiceStatus> reports_;
};
