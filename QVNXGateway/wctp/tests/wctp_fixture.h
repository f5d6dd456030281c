#pragma once
// What the WCTP engine's tests share: a private root whose service entry names the program directory
// (holding the shipped templates), events in memory, a message log that writes work files, a claim-check
// list for the engines, trust in the test CA, WCTP response bodies and an XML reader for the requests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/log/message_log.h"
#include "platform/eventlog/eventlog.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_root.h"

// A parsed request document (libxml2, no network, no DTD). ok() is false when it is not well-formed.
class XmlDocument {
 public:
  explicit XmlDocument(const std::string& text);
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  bool ok() const { return doc_ != nullptr; }
  // The string value of an XPath expression ("string(//a/@b)", "count(//c)").
  std::string Eval(const std::string& xpath) const;

 private:
  void* doc_ = nullptr;
};

// WCTP response bodies: a submit confirmation, a failure, a status query answer.
std::string SuccessBody(int code = 200, const std::string& trackingNumber = "");
std::string FailureBody(int code, const std::string& errorText = "", const std::string& trackingNumber = "");
std::string StatusBody(bool delivered, const std::string& reply = "");
qvnx::testing::HttpReply Reply(std::string body);

class WctpTest : public ::testing::Test {
 protected:
  static constexpr const char* kService = "QuorvaneSV";

  WctpTest();
  ~WctpTest() override;

  // "WCTP:127.0.0.1:<port>:" followed by `rest` (path, TLS, sender id, security code, page length).
  static std::string Entry(uint16_t port, const std::string& rest = "wctp(47)submit:0:sender1:s3cret");
  // The program directory (ends with "/").
  std::string ProgramDir() const;
  // The work file of a message id ("" when none).
  std::string WorkFile(int32_t messageId) const;
  // The error events written (not the traces), by event id.
  std::vector<qvnx::eventlog::EventRecord> ErrorEvents() const;
  std::vector<std::string> Traces() const;

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  MessageLog log_{"QVSV"};
  ClaimCheckList claims_;
};
