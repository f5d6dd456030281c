/*
 * Supplies the WCTP engine's tests with both ends of a conversation: builders for the XML bodies a
 * server sends back, and a libxml2 reader that lets a test query the requests it received. The
 * test class prepares its surroundings in the constructor: service entry, service name, templates,
 * work directory and registry value. The service name lives in the shared process state, so it is
 * set and cleared under that state's mutex. The remaining helpers read back what a run left
 * behind, from the work files and the recorded events.
 */
#include "QVNXGateway/wctp/tests/wctp_fixture.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <mutex>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"
#include "tests/support/test_certificates.h"
#include "tests/support/text_lines.h"

namespace fs = std::filesystem;

XmlDocument::XmlDocument(const std::string& text) {
  // Malformed text gives a null document and, with errors and warnings silenced, no output on the
  // console; "request.xml" is just a label for the parser, no file is opened.
  doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "request.xml", nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

XmlDocument::~XmlDocument() {
  // The header holds the document as void* and so needs no libxml2 include; the cast restores the
  // type. Copying is deleted, so one object frees it once.
  if (doc_ != nullptr) xmlFreeDoc(static_cast<xmlDocPtr>(doc_));
}

std::string XmlDocument::Eval(const std::string& xpath) const {
  // Failures come back as marker texts instead of an empty string, which a test could mistake for
  // an element or attribute that is absent.
  if (doc_ == nullptr) return "<not well-formed>";
  xmlXPathContextPtr context = xmlXPathNewContext(static_cast<xmlDocPtr>(doc_));
  xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
  std::string out = "<bad xpath>";
  if (result != nullptr) {
    // Any XPath result type becomes text here: two matches of "count(//c)" give "2", a node set
    // gives the text of its first node. The bytes are copied into `out` before libxml2's buffer is
    // freed.
    xmlChar* s = xmlXPathCastToString(result);
    out = reinterpret_cast<const char*>(s);
    xmlFree(s);
    xmlXPathFreeObject(result);
  }
  xmlXPathFreeContext(context);
  return out;
}

std::string SuccessBody(int code, const std::string& trackingNumber) {
  // An empty tracking number leaves the attribute out altogether, so the response reader finds no
  // value rather than an empty one. Values go in unescaped: the caller passes text that is already
  // valid inside an attribute.
  std::string tracking = trackingNumber.empty() ? "" : " trackingNumber=\"" + trackingNumber + "\"";
  return "<?xml version=\"1.0\"?>\r\n<wctp-Operation wctpVersion=\"wctp-dtd-v1r3\">\r\n"
         "  <wctp-SubmitRequestResponse>\r\n    <wctp-SubmitClientResponse" + tracking + ">\r\n"
         "      <wctp-Success successCode=\"" + std::to_string(code) + "\" successText=\"Message accepted\"/>\r\n"
         "    </wctp-SubmitClientResponse>\r\n  </wctp-SubmitRequestResponse>\r\n</wctp-Operation>\r\n";
}

std::string FailureBody(int code, const std::string& errorText, const std::string& trackingNumber) {
  // Here the tracking number sits on wctp-SubmitRequestResponse, one level higher than in
  // SuccessBody; the reader accepts it on either element.
  std::string tracking = trackingNumber.empty() ? "" : " trackingNumber=\"" + trackingNumber + "\"";
  std::string text = errorText.empty() ? "" : " errorText=\"" + errorText + "\"";
  return "<?xml version=\"1.0\"?>\r\n<wctp-Operation wctpVersion=\"wctp-dtd-v1r3\">\r\n"
         "  <wctp-SubmitRequestResponse" + tracking + ">\r\n"
         "    <wctp-Failure errorCode=\"" + std::to_string(code) + "\"" + text + "/>\r\n"
         "  </wctp-SubmitRequestResponse>\r\n</wctp-Operation>\r\n";
}

std::string StatusBody(bool delivered, const std::string& reply) {
  std::string body = "<?xml version=\"1.0\"?>\r\n<wctp-Operation wctpVersion=\"wctp-dtd-v1r3\">\r\n"
                     "  <wctp-ClientQueryResponse>\r\n    <wctp-ClientMessage>\r\n";
  body += delivered ? "      <wctp-Notification type=\"DELIVERED\"/>\r\n" : "      <wctp-Notification type=\"QUEUED\"/>\r\n";
  if (!reply.empty()) {
    // The reply stands between line breaks, which the reader must trim: "Yes" goes out as CR LF,
    // "Yes", CR LF and is read back as "Yes".
    body += "      <wctp-ClientResponse><wctp-ResponseMessage><wctp-Alphanumeric>\r\n" + reply +
            "\r\n</wctp-Alphanumeric></wctp-ResponseMessage></wctp-ClientResponse>\r\n";
  }
  return body + "    </wctp-ClientMessage>\r\n  </wctp-ClientQueryResponse>\r\n</wctp-Operation>\r\n";
}

qvnx::testing::HttpReply Reply(std::string body) {
  qvnx::testing::HttpReply reply;
  reply.headers = {"Content-Type: text/xml"};
  reply.body = std::move(body);
  return reply;
}

WctpTest::WctpTest() {
  using namespace qvnx;
  service::ServiceConfig config;
  config.binary_path = service::QuoteProgramPath((base::ProgramDirectory() / "qvnxgateway").string());
  EXPECT_EQ(service::CreateService(kService, config), ERROR_SUCCESS);
  {
    // The inner block releases the mutex before the rest of the setup. std::mutex is not
    // recursive, so later code that locks it on this thread would otherwise deadlock.
    std::lock_guard<std::mutex> lock(Process().mu);
    Process().service_name = kService;
  }
  for (const char* name : {"WCTPSend.xml", "WCTPQuery.xml"}) {
    // Without an overwrite option copy_file throws when the target exists, so each test needs a
    // program directory that does not yet hold the templates.
    fs::copy_file(fs::path(QVNX_SOURCE_ROOT) / "QVNXGateway/wctp/templates" / name, base::ProgramDirectory() / name);
  }
  log_.Settings().ProgressLogging = 1;
  log_.Settings().ProgressLoggingDirectory = (root_.path() / "work").string();
  fs::create_directories(root_.path() / "work");
  log_.SetWorkFilePrefix("SRV");
  registry::RegKey key;
  EXPECT_EQ(key.Create(registry::Hive::kLocalMachine, net::kNetworkKey), ERROR_SUCCESS);
  EXPECT_EQ(key.SetString(net::kExtraCaFileValue, qvnx::testing::GetTestCertificates().ca_file), ERROR_SUCCESS);
}

WctpTest::~WctpTest() {
  // The body runs before the members are destroyed: the mask and the service name are reset while
  // the log, the event sink and the root directory still exist.
  SetDebugMask(0);
  std::lock_guard<std::mutex> lock(Process().mu);
  Process().service_name.clear();
}

std::string WctpTest::Entry(uint16_t port, const std::string& rest) {
  return "WCTP:127.0.0.1:" + std::to_string(port) + ":" + rest;
}

std::string WctpTest::ProgramDir() const { return qvnx::base::ProgramDirectory().string() + "/"; }

std::string WctpTest::WorkFile(int32_t messageId) const {
  // Directory and prefix must match the log settings made in the constructor: message id 7 is read
  // from "work/SRV7.wrk".
  return qvnx::testing::ReadText(root_.path() / "work" / ("SRV" + std::to_string(messageId) + ".wrk"));
}

std::vector<qvnx::eventlog::EventRecord> WctpTest::ErrorEvents() const {
  std::vector<qvnx::eventlog::EventRecord> out;
  for (const auto& r : events_.Records()) {
    // Event 1001 carries the traces, which Traces() returns; it is left out here whatever its
    // type.
    if (r.type == qvnx::eventlog::kError && r.event_id != 1001) out.push_back(r);
  }
  return out;
}

std::vector<std::string> WctpTest::Traces() const {
  std::vector<std::string> out;
  // A trace without strings still adds an empty entry, so the result has one entry per event and
  // keeps their order.
  for (const auto& r : events_.WithId(1001)) out.push_back(r.strings.empty() ? "" : r.strings[0]);
  return out;
}
