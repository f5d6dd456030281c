// The typed proxies and the server's stubs, end to end over the RPC layer against fake objects: every
// method's values arrive in order and kind, results come back, and calls that do not fit the interface
// are refused by the stub.

#include <gtest/gtest.h>

#include "common/rpc/interface_proxies.h"
#include "common/rpc/interface_table.h"
#include "common/rpc/tests/fake_service.h"
#include "platform/rpc/rpc_errors.h"

namespace {

const qvnx::rpc::Destination kFake{kFakeService, ""};

TEST(Interfaces, EveryMethodCarriesItsValuesInOrder) {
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
  const std::string accented = "Ren\xe9 \x80";  // Windows-1252 texts survive the trip as they were
  EXPECT_EQ(messaging->SendTAP(accented, "to", "5551234", "2400,8,N,1", "pw", 5, 80, "123", "msg", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendTAP(" + accented + ",to,5551234,2400,8,N,1,pw,5,80,123,msg)");
  EXPECT_EQ(ids, "17;18");
  ids.clear();
  EXPECT_EQ(messaging->SendSNPP("f", "t", "10.0.0.5", "444", 80, "123", "m", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendSNPP(f,t,10.0.0.5,444,80,123,m)");
  EXPECT_EQ(ids, "17;18");
  EXPECT_EQ(messaging->SendWCTP("f", "t", "h", "80", "/wctp", -1, "p", "m", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendWCTP(f,t,h,80,/wctp,-1,p,m)");
  EXPECT_EQ(messaging->SendSMPP("f", "t", "h", "2775", "u", "pw", "st", "src", 160, "p", "m", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendSMPP(f,t,h,2775,u,pw,st,src,160,p,m)");
  ids = "unchanged";
  EXPECT_EQ(messaging->SendSNPP("f", "fail", "h", "444", 80, "p", "m", &ids), E_INVALIDARG);
  EXPECT_EQ(ids, "unchanged") << "a failed call writes no out-value";

  EXPECT_EQ(client->SendMessage("f", "t", "A/SNPP:h:444/1///80/0/0/ffffff/ffffff", "", &ids), S_OK);
  EXPECT_EQ(service.log().Last(), "SendMessage(f,t,A/SNPP:h:444/1///80/0/0/ffffff/ffffff,)");
  EXPECT_EQ(client->LogGroupSend("f", "Sales", "m"), S_OK);
  EXPECT_EQ(service.log().Last(), "LogGroupSend(f,Sales,m)");
  EXPECT_EQ(admin->ConfigurationRefresh(), S_OK);
  EXPECT_EQ(admin->RemindersRefreshPersonList(), S_OK);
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
  std::string address = "a";
  std::string port = "p";
  int32_t pages = -1;
  int32_t type = -1;
  EXPECT_EQ(queue->GetCall(0, &address, &port, &pages, &type), S_OK);
  EXPECT_EQ(address, "SNPP:pager.example:444");
  EXPECT_EQ(port, "socket");
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(type, 1);
  address = "kept";
  EXPECT_EQ(queue->GetCall(1, &address, &port, &pages, &type), kGetCallEmptyRow);
  EXPECT_EQ(queue->GetCall(2, &address, &port, &pages, &type), kGetCallNoSuchRow);
  EXPECT_EQ(address, "kept");
}

TEST(Interfaces, StubsRefuseCallsThatDoNotFitTheInterface) {
  qvnx::testing::TempRoot root;
  FakeService service;
  ASSERT_EQ(service.started(), S_OK);
  std::unique_ptr<qvnx::rpc::RemoteObject> object;
  ASSERT_EQ(qvnx::rpc::CreateInstance(kClsidCQVNXClient, kIidIClient, kFake, object), S_OK);
  using qvnx::rpc::Values;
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
  for (const Case& c : cases) {
    Values out;
    EXPECT_EQ(object->Invoke(c.method, c.in, out), c.want) << c.label;
  }
  // A class asked for another interface than its own.
  EXPECT_EQ(qvnx::rpc::CreateInstance(kClsidCQVNXClient, kIidICallList, kFake, object), E_NOINTERFACE);
}

TEST(Interfaces, TheTableHoldsEveryMethodOfTheFourInterfaces) {
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"IQVNXAdmin.ConfigurationRefresh", "/"},
      {"IQVNXAdmin.RemindersRefreshPersonList", "/"},
      {"ICallList.Snapshot", "/"},
      {"ICallList.GetCount", "/L"},
      {"ICallList.GetCall", "L/TTLL"},
      {"IMessaging.SendTAP", "TTTTTLLTT/T"},
      {"IMessaging.SendSNPP", "TTTTLTT/T"},
      {"IMessaging.SendWCTP", "TTTTTLTT/T"},
      {"IMessaging.SendSMPP", "TTTTTTTTLTT/T"},
      {"IClient.SendMessage", "TTTT/T"},
      {"IClient.LogGroupSend", "TTT/"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    for (const MethodInfo& m : i.methods) {
      std::string shape;
      for (const ParamInfo& p : m.in) shape += p.kind == ParamKind::kText ? "T" : "L";
      shape += "/";
      for (const ParamInfo& p : m.out) shape += p.kind == ParamKind::kText ? "T" : "L";
      got.emplace_back(std::string(i.name) + "." + m.name, shape);
    }
  }
  EXPECT_EQ(got, shapes);
}

}  // namespace
