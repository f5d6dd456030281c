// qvnx-rpc against a running server of fake objects: what it prints, where, and its exit status.

#include <gtest/gtest.h>

#include <sstream>

#include "common/rpc/rpc_tool.h"
#include "common/rpc/tests/fake_service.h"

namespace {

// The two streams are kept apart, so a case can tell a printed value from a reported error.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the tool inside the test process, with string streams in place of the console streams.
ToolRun Tool(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  int status = RunRpcTool(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(RpcTool, PrintsOutValuesAndResults) {
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  const std::string svc = kFakeService;
  // Both streams are compared whole here. The lower-case "icalllist" and "snapshot" show that
  // names need not match the case of the interface, and "+80" that a number may carry a plus sign.
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"one method", {"--service", svc, "IClient", "SendMessage", "me", "you", "A/x", "hello"}, 0, "17;18\n", ""},
      {"calls in order on one object",
       {"--service", svc, "icalllist", "snapshot", "GetCount", "GetCall", "0", "GetCall", "1", "GetCall", "-1"},
       0,
       "2\nSNPP:pager.example:444\nsocket\n3\n1\n",
       "HRESULT 0x0000000E\nHRESULT 0x00000006\n"},
      {"numbers with a sign", {"--service", svc, "IMessaging", "SendSNPP", "f", "t", "h", "444", "+80", "1", "m"}, 0,
       "17;18\n", ""},
      {"no out-values", {"--service", svc, "IQVNXAdmin", "ConfigurationRefresh"}, 0, "", ""},
      {"a failed result", {"--service", svc, "IClient", "SendMessage", "me", "fail", "A/x", "m", "LogGroupSend", "a",
                           "b", "c"},
       1, "", "HRESULT 0x80070057\n"},
      {"a service that does not run", {"--service", "NoSuchService", "IQVNXAdmin", "ConfigurationRefresh"}, 1, "",
       "qvnx-rpc: cannot create CQVNXAdmin\nHRESULT 0x80080005\n"},
  };
  // 0x0000000E and 0x00000006 have the top bit clear, which makes them HRESULT success codes: they
  // are reported, yet the status stays 0. 0x80070057 has the bit set, so that run ends with status
  // 1.
  for (const Case& c : cases) {
    ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.label << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.label;
    EXPECT_EQ(r.err, c.err) << c.label;
  }
  // The failing case goes on with a complete LogGroupSend, which would be logged last if the tool
  // continued. The case after it creates no object, so it adds nothing to this log.
  EXPECT_EQ(service.log().Last(), "SendMessage(me,fail,A/x,m)") << "a failure ends the run";
}

TEST(RpcTool, CommandLinesThatCannotBeUsedCallNothing) {
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  const std::string svc = kFakeService;
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"nothing", {}, "usage: qvnx-rpc"},
      {"unknown interface", {"--service", svc, "IDispatch", "Invoke"}, "unknown interface IDispatch"},
      {"unknown method", {"--service", svc, "IClient", "Send"}, "IClient has no method Send"},
      {"no method", {"--service", svc, "IClient"}, "no method given for IClient"},
      {"missing arguments", {"--service", svc, "IClient", "LogGroupSend", "a", "b"},
       "LogGroupSend takes 3 arguments: from_name group_name message"},
      {"too many arguments read as a method", {"--service", svc, "IClient", "LogGroupSend", "a", "b", "c", "d"},
       "IClient has no method d"},
      {"not a number", {"--service", svc, "ICallList", "GetCall", "1x"}, "index must be a decimal number"},
      {"number out of range", {"--service", svc, "ICallList", "GetCall", "2147483648"}, "must be a decimal number"},
      {"unknown option", {"--port", "1", "ICallList", "Snapshot"}, "unknown or incomplete option --port"},
      {"option without value", {"--service"}, "unknown or incomplete option --service"},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.label << ": " << r.err;
  }
  // The case ending in "d" holds a complete LogGroupSend before the bad name, so an empty log
  // shows that the whole command line is checked before the first call.
  EXPECT_TRUE(service.log().calls.empty()) << "nothing was called";
  // Help that was asked for goes to the output with status 0, while the empty command line above
  // gets its usage text as an error with status 1.
  ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("  IMessaging SendTAP from_name to_name phone_number"), std::string::npos) << help.out;
}

}  // namespace
