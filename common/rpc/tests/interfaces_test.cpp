// The typed proxies and the server's stubs, end to end over the RPC layer against fake objects: every
// method's values arrive in order and kind, results come back, and calls that do not fit the interface
// are refused by the stub. The method table agrees with the interface declarations by name and kind.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/rpc/interface_proxies.h"
#include "common/rpc/interface_table.h"
#include "common/rpc/tests/fake_service.h"
#include "platform/rpc/rpc_errors.h"

namespace {

// The service name must equal the one FakeService puts in its ServerOptions, or the proxies would
// not reach the fake.
const qvnx::rpc::Destination kFake{kFakeService, ""};

TEST(Interfaces, EveryMethodCarriesItsValuesInOrder) {
  // Declared before the service and the proxies, so it is in place when the server starts and is
  // destroyed after them.
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  std::unique_ptr<MessagingProxy> messaging;
  std::unique_ptr<ClientProxy> client;
  std::unique_ptr<AdminProxy> admin;
  ASSERT_EQ(MessagingProxy::Create(kFake, messaging), S_OK);
  ASSERT_EQ(ClientProxy::Create(kFake, client), S_OK);
  ASSERT_EQ(AdminProxy::Create(kFake, admin), S_OK);

  std::string ids;
  // Both high bytes are single-byte characters in Windows-1252 and not valid UTF-8 as they stand,
  // so the text arrives intact only if it is converted in both directions.
  const std::string accented = "Ren\xe9 \x80";  // Windows-1252 texts survive the trip as they were
  // The neighbouring numbers 5 and 80 differ, so swapping messages_per_call and
  // characters_per_message would show in the log.
  EXPECT_EQ(messaging->SendTAP(accented, "to", "5551234", "2400,8,N,1", "pw", 5, 80, "123", "msg", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendTAP(" + accented + ",to,5551234,2400,8,N,1,pw,5,80,123,msg)");
  EXPECT_EQ(ids, "17;18");
  // Without this, the "17;18" left by SendTAP would satisfy the check after SendSNPP even if
  // nothing had been written.
  ids.clear();
  EXPECT_EQ(messaging->SendSNPP("f", "t", "10.0.0.5", "444", 80, "123", "m", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendSNPP(f,t,10.0.0.5,444,80,123,m)");
  EXPECT_EQ(ids, "17;18");
  // The -1 shows that a negative long keeps its sign on the way.
  EXPECT_EQ(messaging->SendWCTP("f", "t", "h", "80", "/wctp", -1, "p", "m", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendWCTP(f,t,h,80,/wctp,-1,p,m)");
  EXPECT_EQ(messaging->SendSMPP("f", "t", "h", "2775", "u", "pw", "st", "src", 160, "p", "m", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendSMPP(f,t,h,2775,u,pw,st,src,160,p,m)");
  // The name "fail" makes the fake return E_INVALIDARG; the marker text then proves that the
  // caller's variable was not cleared or overwritten.
  ids = "unchanged";
  EXPECT_EQ(messaging->SendSNPP("f", "fail", "h", "444", 80, "p", "m", &ids), E_INVALIDARG);
  EXPECT_EQ(ids, "unchanged") << "a failed call writes no out-value";

  // The empty message must still arrive as a value of its own, which is why the expected log entry
  // ends in a comma before the bracket.
  EXPECT_EQ(client->SendMessage("f", "t", "A/SNPP:h:444/1///80/0/0/ffffff/ffffff", "", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendMessage(f,t,A/SNPP:h:444/1///80/0/0/ffffff/ffffff,)");
  EXPECT_EQ(client->LogGroupSend("f", "Sales", "m"), S_OK);
  EXPECT_EQ(service.log().Last(), "LogGroupSend(f,Sales,m)");
  EXPECT_EQ(admin->ConfigurationRefresh(), S_OK);
  EXPECT_EQ(admin->RemindersRefreshPersonList(), S_OK);
  // Last() gives only the newest entry, so each call has to be checked before the next one is
  // made.
  EXPECT_EQ(service.log().Last(), "RemindersRefreshPersonList()");
}

TEST(Interfaces, CallListRowsAndTheSuccessCodesWithoutARow) {
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  std::unique_ptr<CallListProxy> queue;
  ASSERT_EQ(CallListProxy::Create(kFake, queue), S_OK);
  EXPECT_EQ(queue->Snapshot(), S_OK);
  int32_t count = 0;
  EXPECT_EQ(queue->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  // Starting values that differ from the fake's answers, so a match below means the value really
  // came from the call.
  std::string address = "a";
  std::string port = "p";
  int32_t pages = -1;
  int32_t type = -1;
  EXPECT_EQ(queue->GetCall(0, &address, &port, &pages, &type), S_OK);
  EXPECT_EQ(address, "SNPP:pager.example:444");
  EXPECT_EQ(port, "socket");
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(type, 1);
  // The codes 14 and 6 pass SUCCEEDED but are not S_OK, and out-values are written only on S_OK,
  // so the text must survive both calls.
  address = "kept";
  EXPECT_EQ(queue->GetCall(1, &address, &port, &pages, &type), kGetCallEmptyRow);
  EXPECT_EQ(queue->GetCall(2, &address, &port, &pages, &type), kGetCallNoSuchRow);
  EXPECT_EQ(address, "kept");
}

TEST(Interfaces, StubsRefuseCallsThatDoNotFitTheInterface) {
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  // A bare RemoteObject takes any method name and value list. The typed proxies could not express
  // these calls, since the compiler would refuse them.
  std::unique_ptr<qvnx::rpc::RemoteObject> object;
  ASSERT_EQ(qvnx::rpc::CreateInstance(kClsidCQVNXClient, kIidIClient, kFake, object), S_OK);
  using qvnx::rpc::Values;
  // SendMessage takes four in-values and LogGroupSend three; out-values such as id_list are not
  // counted. So two values are too few for the first and four too many for the second.
  struct Case {
    const char* label;
    const char* method;
    Values in;
    HRESULT want;
  } cases[] = {
      {"unknown method", "Reboot", {}, qvnx::rpc::DISP_E_UNKNOWNNAME},
      {"a method of another interface", "Snapshot", {}, qvnx::rpc::DISP_E_UNKNOWNNAME},
      {"too few values", "SendMessage", {std::string("f"), std::string("t")}, qvnx::rpc::DISP_E_BADPARAMCOUNT},
      {"too many values", "LogGroupSend", {std::string("f"), std::string("g"), std::string("m"), std::string("x")},
       qvnx::rpc::DISP_E_BADPARAMCOUNT},
      {"a number for a text", "LogGroupSend", {std::string("f"), int32_t{3}, std::string("m")},
       qvnx::rpc::DISP_E_TYPEMISMATCH},
      {"names without regard to case", "loggroupsend", {std::string("f"), std::string("g"), std::string("m")}, S_OK},
  };
  // All cases use the same object, so the last one, which expects S_OK, also shows that the
  // refusals before it did not make the object unusable.
  for (const Case& c : cases) {
    Values out;
    EXPECT_EQ(object->Invoke(c.method, c.in, out), c.want) << c.label;
  }
  // A class asked for another interface than its own.
  EXPECT_EQ(qvnx::rpc::CreateInstance(kClsidCQVNXClient, kIidICallList, kFake, object), E_NOINTERFACE);
}

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \r\n");
  // For text that is all blanks, substr would throw with npos as its start, so this case returns
  // early.
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \r\n") - first + 1));
}

// The methods of qvnx_interfaces.h as "Method: in T name, ..., out L name" by interface, read from the
// header's text (each is declared "virtual HRESULT Name(...) = 0;" inside its "class Name {").
std::map<std::string, std::vector<std::string>> DeclaredMethods() {
  // The header is read from the source tree when the test runs. If it cannot be opened, the text
  // and the resulting map are empty, which the size check in the test reports.
  std::ifstream file(std::string(QVNX_SOURCE_ROOT) + "/common/rpc/qvnx_interfaces.h");
  std::stringstream text;
  text << file.rdbuf();
  const std::string header = text.str();
  // The spellings must match the header's exactly. int and int32_t are both a long by value, as in
  // the table; a type not listed here becomes "? type" and makes the comparison fail with the type
  // in view.
  const std::map<std::string, std::string> kinds = {
      {"const std::string&", "in T"}, {"int32_t", "in L"}, {"int", "in L"},
      {"std::string*", "out T"},      {"int32_t*", "out L"},
  };
  const std::string_view kMethod = "virtual HRESULT ";
  std::map<std::string, std::vector<std::string>> methods;
  for (size_t at = header.find(kMethod); at != std::string::npos; at = header.find(kMethod, at + 1)) {
    // The nearest line before the method that starts with "class " names its interface; 7 is the
    // length of the search text including its line break.
    size_t klass = header.rfind("\nclass ", at) + 7;
    std::string owner = header.substr(klass, header.find(' ', klass) - klass);
    size_t open = header.find('(', at);
    // The first closing bracket ends the list, which holds as long as no parameter type contains
    // brackets itself.
    size_t close = header.find(')', open);
    std::string shape;
    std::stringstream params(header.substr(open + 1, close - open - 1));
    for (std::string p; std::getline(params, p, ',');) {
      p = Trimmed(p);
      // The last blank separates type from name: "const std::string& from_name" gives "in T
      // from_name". Trimming comes first because parameters continued on a new line begin with a
      // line break and spaces.
      size_t blank = p.find_last_of(" \n");
      std::string type = blank == std::string::npos ? p : Trimmed(p.substr(0, blank));
      std::string kind = kinds.count(type) ? kinds.at(type) : "? " + type;
      shape += (shape.empty() ? "" : ", ") + kind + " " + p.substr(blank + 1);
    }
    // GetCount becomes "GetCount: out L count". A method without parameters keeps the blank after
    // the colon, as in "Snapshot: ", and the table's side of the comparison is built the same way.
    methods[owner].push_back(header.substr(at + kMethod.size(), open - at - kMethod.size()) + ": " + shape);
  }
  return methods;
}

TEST(Interfaces, TheTableMatchesTheInterfacesByNameAndKind) {
  std::map<std::string, std::vector<std::string>> table;
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    for (const MethodInfo& m : i.methods) {
      std::string shape;
      // Must produce exactly the format of DeclaredMethods, since the two are compared as plain
      // strings.
      auto add = [&shape](const char* way, const ParamInfo& p) {
        shape += (shape.empty() ? "" : ", ") + std::string(way) + (p.kind == ParamKind::kText ? " T " : " L ") + p.name;
      };
      for (const ParamInfo& p : m.in) add("in", p);
      // Listing in-values and then out-values gives the declared order because Binding refuses,
      // when compiled, a method that mixes them.
      for (const ParamInfo& p : m.out) add("out", p);
      // Methods are appended in table order, so a table whose methods stand in another order than
      // the header's fails as well.
      table[i.name].push_back(std::string(m.name) + ": " + shape);
    }
  }
  const auto declared = DeclaredMethods();
  ASSERT_EQ(declared.size(), 4u) << "the four interfaces are read from the header";
  EXPECT_EQ(table, declared);
}

// Every method of the table, called through its proxy with each text being its parameter's name and each
// number its place, reaches the served object with each value in its parameter's place.
TEST(Interfaces, EveryTableMethodReachesTheObjectWithEachValueInItsPlace) {
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  std::unique_ptr<CallListProxy> call_list;
  std::unique_ptr<MessagingProxy> messaging;
  std::unique_ptr<ClientProxy> client;
  std::unique_ptr<AdminProxy> admin;
  ASSERT_EQ(CallListProxy::Create(kFake, call_list), S_OK);
  ASSERT_EQ(MessagingProxy::Create(kFake, messaging), S_OK);
  ASSERT_EQ(ClientProxy::Create(kFake, client), S_OK);
  ASSERT_EQ(AdminProxy::Create(kFake, admin), S_OK);
  // Each pointer is cast to its interface before it becomes void*, because Binding::Invoke casts
  // the void* straight back to that interface; going through the proxy type could give a different
  // address. An interface added to the table needs an entry here, or at() throws.
  const std::map<std::string, void*> proxies = {
      {"ICallList", static_cast<ICallList*>(call_list.get())},
      {"IMessaging", static_cast<IMessaging*>(messaging.get())},
      {"IClient", static_cast<IClient*>(client.get())},
      {"IQVNXAdmin", static_cast<IQVNXAdmin*>(admin.get())},
  };
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    for (const MethodInfo& m : i.methods) {
      qvnx::rpc::Values in;
      std::string seen;
      for (const ParamInfo& p : m.in) {
        // Numbers start at 100 plus the position: in SendTAP messages_per_call is the sixth value
        // and gets 105, characters_per_message gets 106. Two swapped values of either kind
        // therefore change the logged text.
        std::string value = p.kind == ParamKind::kText ? p.name : std::to_string(100 + in.size());
        if (p.kind == ParamKind::kText) {
          in.emplace_back(value);
        } else {
          // in.size() is still the position of this value here, so the number equals the one in
          // the text above.
          in.emplace_back(int32_t{100} + static_cast<int32_t>(in.size()));
        }
        seen += (seen.empty() ? "" : ",") + value;
      }
      qvnx::rpc::Values out;
      // The invoker normally runs on the server's object. Given a proxy, it makes the proxy send
      // the call, so the values pass through the table on both sides.
      HRESULT hr = m.invoke(proxies.at(i.name), in, out);
      // GetCall is sent index 100 and answers kGetCallNoSuchRow, a success other than S_OK, so the
      // test asks for SUCCEEDED and looks at out-values only after S_OK.
      EXPECT_TRUE(SUCCEEDED(hr)) << m.name;
      EXPECT_EQ(service.log().Last(), std::string(m.name) + "(" + seen + ")");
      if (hr == S_OK) {
        // Checks the number and kinds of the returned values against the entry, for example a
        // single long for GetCount.
        EXPECT_EQ(CheckValues(m.out, out), S_OK) << m.name;
      }
    }
  }
}

}  // namespace
