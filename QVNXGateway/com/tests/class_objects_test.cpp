// The class objects as the service registers them: the four classes served over the local socket and
// called through the typed proxies, with the message flow a fake; revoking ends every connection.

#include <gtest/gtest.h>

#include "QVNXGateway/com/class_objects.h"
#include "QVNXGateway/com/class_registration.h"
#include "QVNXGateway/com/com_object.h"
#include "QVNXGateway/com/tests/fake_flow.h"
#include "QVNXGateway/process/process_state.h"
#include "common/rpc/interface_proxies.h"
#include "common/rpc/interface_table.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/rpc/client.h"
#include "tests/support/temp_root.h"

namespace {

// Must name the same service as Options(), or the proxies would look for a socket that the tests
// never open.
const qvnx::rpc::Destination kService{"QvnxGwTest", ""};

qvnx::rpc::ServerOptions Options() {
  qvnx::rpc::ServerOptions options;
  options.service_name = kService.service;
  options.access = qvnx::rpc::MakeAccessPolicy("");
  return options;
}

// The ids exist twice, as GUID constants and as text in the shared table. They are compared by
// position, so this list has to follow the table's order.
TEST(ClassObjects, TheSharedHeaderNamesTheClassesTheServiceRegisters) {
  const std::pair<const CLSID*, const IID*> ids[] = {{&CLSID_CQVNXAdmin, &IID_IQVNXAdmin},
                                                     {&CLSID_CQVNXStatus, &IID_ICallList},
                                                     {&CLSID_CQVNXMessaging, &IID_IMessaging},
                                                     {&CLSID_CQVNXClient, &IID_IClient}};
  // Stops the test on a mismatch, since the loop below indexes four entries and a shorter table
  // would be read past its end.
  ASSERT_EQ(QvnxInterfaces().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(CLSIDToString(*ids[i].first), QvnxInterfaces()[i].clsid) << QvnxInterfaces()[i].name;
    EXPECT_EQ(CLSIDToString(*ids[i].second), QvnxInterfaces()[i].iid) << QvnxInterfaces()[i].name;
  }
  EXPECT_EQ(CLSIDToString(LIBID_QVNXGatewayLib), kLibidQVNXGatewayLib);
}

// Walks one registration through its whole life: registered, listening, called, closed, revoked.
// The proxies made in the middle are kept, so that closing can be seen to cut live connections.
TEST(ClassObjects, TheFourClassesAreServedUntilRevoked) {
  qvnx::testing::TempRoot root;
  FakeFlow flow;
  // One row with a password and one without a record, so that both the masking and the empty-row
  // answer have to travel over the socket.
  flow.rows = {ComCallRow{"SMPP:smsc:2775:sys:secret:VMA:1234", "", 1, 1}, std::nullopt};
  ASSERT_EQ(RegisterClassObjects(Options()), S_OK);
  EXPECT_EQ(RegisterClassObjects(Options()), E_UNEXPECTED) << "registered once";
  std::unique_ptr<CallListProxy> early;
  // Registering alone opens no socket, so a client is told that the server did not start until
  // OpenClassListeners runs.
  EXPECT_EQ(CallListProxy::Create(kService, early), CO_E_SERVER_EXEC_FAILURE) << "registered, not yet listening";
  ASSERT_EQ(OpenClassListeners(), S_OK);
  EXPECT_EQ(OpenClassListeners(), S_OK) << "open already";

  std::unique_ptr<CallListProxy> queue;
  std::unique_ptr<MessagingProxy> messaging;
  std::unique_ptr<ClientProxy> client;
  std::unique_ptr<AdminProxy> admin;
  ASSERT_EQ(CallListProxy::Create(kService, queue), S_OK);
  ASSERT_EQ(MessagingProxy::Create(kService, messaging), S_OK);
  ASSERT_EQ(ClientProxy::Create(kService, client), S_OK);
  ASSERT_EQ(AdminProxy::Create(kService, admin), S_OK);

  ASSERT_EQ(queue->Snapshot(), S_OK);
  int32_t count = 0;
  ASSERT_EQ(queue->GetCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  std::string address;
  // Starts non-empty, so the empty port expected below proves that GetCall wrote it.
  std::string port = "x";
  int32_t pages = 0;
  int32_t type = 0;
  ASSERT_EQ(queue->GetCall(0, &address, &port, &pages, &type), S_OK);
  EXPECT_EQ(address, "SMPP:smsc:2775:sys::VMA:1234") << "the password never leaves the service";
  EXPECT_EQ(port, "");
  EXPECT_EQ(queue->GetCall(1, &address, &port, &pages, &type), kGetCallEmptyRow) << "a row that could not be read";
  EXPECT_EQ(queue->GetCall(2, &address, &port, &pages, &type), kGetCallNoSuchRow);

  std::string ids;
  // The lone byte e9 is not valid UTF-8. It has to arrive in the flow as the same byte, which
  // shows that the transport does not convert or reject message text.
  EXPECT_EQ(messaging->SendSNPP("me", "you", "10.0.0.5", "444", 80, "123", "caf\xe9", &ids), S_OK);
  EXPECT_EQ(ids, "41;42");
  ASSERT_EQ(flow.Submissions().size(), 1u);
  EXPECT_EQ(flow.Submissions()[0].address, "A/SNPP:10.0.0.5:444/123///80/0/0/ffffff/ffffff");
  EXPECT_EQ(flow.Submissions()[0].message, "caf\xe9");
  // The ":" in the host would add a field to the entry. The refusal is made in the service, and
  // its result code has to come back through the proxy unchanged.
  EXPECT_EQ(messaging->SendSNPP("me", "you", "10.0.0.5:1", "444", 80, "123", "m", &ids), E_INVALIDARG);
  EXPECT_EQ(client->SendMessage("me", "you", "A/TAP:555/1///80/0/0/ffffff/ffffff", "m", &ids), S_OK);
  EXPECT_EQ(client->LogGroupSend("me", "Sales", "m"), S_OK);
  EXPECT_EQ(admin->RemindersRefreshPersonList(), S_OK);
  EXPECT_EQ(flow.reminder_scans.load(), 1);

  // A caller that asks for IUnknown gets the class's own interface.
  std::unique_ptr<qvnx::rpc::RemoteObject> unknown;
  ASSERT_EQ(qvnx::rpc::CreateInstance(kClsidCQVNXStatus, "{00000000-0000-0000-C000-000000000046}", kService, unknown),
            S_OK);
  qvnx::rpc::Values out;
  // GetCount belongs to ICallList, so an answer to it shows which interface the object was given.
  EXPECT_EQ(unknown->Invoke("GetCount", {}, out), S_OK);
  EXPECT_EQ(qvnx::rpc::CreateInstance(kClsidCQVNXStatus, kIidIClient, kService, unknown), E_NOINTERFACE);

  // Closing affects both sides: proxies that already exist report a broken connection, and new
  // ones can no longer be made.
  CloseClassListeners();
  EXPECT_EQ(queue->Snapshot(), RPC_E_DISCONNECTED);
  EXPECT_EQ(admin->ConfigurationRefresh(), RPC_E_DISCONNECTED);
  EXPECT_EQ(CallListProxy::Create(kService, queue), CO_E_SERVER_EXEC_FAILURE);
  CloseClassListeners();  // twice is harmless
  RevokeClassObjects();
  RevokeClassObjects();  // twice is harmless
}

// The wish to listen is kept apart from the registration. An open with nothing registered returns
// S_FALSE but is remembered, and the next registration acts on it; CloseClassListeners withdraws
// the wish.
TEST(ClassObjects, ListenersOpenOnceRegisteredAndWanted) {
  qvnx::testing::TempRoot root;
  EXPECT_EQ(OpenClassListeners(), S_FALSE) << "nothing registered yet";
  ASSERT_EQ(RegisterClassObjects(Options()), S_OK);
  std::unique_ptr<CallListProxy> queue;
  EXPECT_EQ(CallListProxy::Create(kService, queue), S_OK) << "registering opened what was wanted";
  CloseClassListeners();
  EXPECT_EQ(CallListProxy::Create(kService, queue), CO_E_SERVER_EXEC_FAILURE);
  RevokeClassObjects();
  // The same call opened the listeners earlier in this test. It does not now, because the close
  // above came after the last open.
  ASSERT_EQ(RegisterClassObjects(Options()), S_OK);
  EXPECT_EQ(CallListProxy::Create(kService, queue), CO_E_SERVER_EXEC_FAILURE) << "not wanted since";
  RevokeClassObjects();
}

TEST(ClassObjects, AListenerThatCannotOpenLeavesNothingOpen) {
  qvnx::testing::TempRoot root;
  qvnx::rpc::ServerOptions bad = Options();
  // Registering accepts this name while no listener is wanted; the error first shows when the
  // listener is opened.
  bad.service_name = "no/such";
  ASSERT_EQ(RegisterClassObjects(bad), S_OK);
  EXPECT_EQ(OpenClassListeners(), E_INVALIDARG);
  RevokeClassObjects();
  // S_FALSE shows that nothing is registered any more. The call also leaves the wish to listen
  // behind, which is why the next registration tries to open at once and fails.
  ASSERT_EQ(OpenClassListeners(), S_FALSE);
  EXPECT_EQ(RegisterClassObjects(bad), E_INVALIDARG) << "registering opens what was wanted, and says when it cannot";
  RevokeClassObjects();
  ASSERT_EQ(RegisterClassObjects(Options()), S_OK) << "revoking after a failed open left nothing behind";
  EXPECT_EQ(OpenClassListeners(), S_OK);
  RevokeClassObjects();
}

// A configured access group that this machine does not have leaves only root and the service's own
// account served: the start says so in the event log, not only in a trace.
TEST(ClassObjects, AnAccessGroupThatDoesNotExistIsReportedAtStart) {
  qvnx::testing::TempRoot root;
  // The second group is the control: it exists, so the same steps must produce no error event.
  for (const char* group : {"qvnx-no-such-group-here", "root"}) {
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::rpc::kRpcSettingsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("AccessGroup", group), ERROR_SUCCESS);
    // Made before the registration, whose events it has to catch.
    qvnx::eventlog::MemoryEventSink sink;
    // Called without options, so the group comes from the registry key written above. An unknown
    // group is reported but does not make the registration fail.
    ASSERT_EQ(RegisterClassObjects(), S_OK) << group;
    RevokeClassObjects();
    std::string errors;
    for (const auto& e : sink.Records()) {
      // Only errors are gathered, so events of other types cannot upset the check for an empty
      // text.
      if (e.type == qvnx::eventlog::kError) errors += e.text + "\n";
    }
    if (std::string(group) == "root") {
      EXPECT_EQ(errors, "") << "a group that exists is not reported";
    } else {
      EXPECT_NE(errors.find(group), std::string::npos) << errors;
      EXPECT_NE(errors.find("does not exist"), std::string::npos) << errors;
    }
  }
}

// Listeners that cannot serve are said in an error event that names the setting or the file and what
// is wrong: a RemoteListen that does not parse, and a TLS file that is missing.
TEST(ClassObjects, ListenersThatCannotServeAreNamedInTheEvent) {
  qvnx::testing::TempRoot root;
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::rpc::kRpcSettingsKey), ERROR_SUCCESS);
  // Joins the error texts of one sink. Each block below has a sink of its own, so the first
  // block's errors cannot satisfy the second block's checks.
  auto errors_of = [](const qvnx::eventlog::MemoryEventSink& sink) {
    std::string errors;
    for (const auto& e : sink.Records()) {
      if (e.type == qvnx::eventlog::kError) errors += e.text + "\n";
    }
    return errors;
  };
  {
    ASSERT_EQ(key.SetString("RemoteListen", "garbage"), ERROR_SUCCESS);
    qvnx::eventlog::MemoryEventSink sink;
    // The setting is parsed while registering, so this fails before any listener is opened.
    EXPECT_EQ(RegisterClassObjects(), E_INVALIDARG);
    RevokeClassObjects();
    const std::string errors = errors_of(sink);
    EXPECT_NE(errors.find("RemoteListen setting"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"garbage\""), std::string::npos) << errors;
  }
  {
    // Process state outlives the test, so the name is cleared again at the end of the block.
    Process().service_name = kService.service;
    ASSERT_EQ(key.SetString("RemoteListen", "127.0.0.1:7461"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("ServerCertificate", "/nonexistent/server.pem"), ERROR_SUCCESS);
    qvnx::eventlog::MemoryEventSink sink;
    // The address parses and registering succeeds; the missing certificate file is noticed only
    // when the listener opens.
    ASSERT_EQ(RegisterClassObjects(), S_OK);
    EXPECT_TRUE(FAILED(OpenClassListeners()));
    RevokeClassObjects();
    const std::string errors = errors_of(sink);
    EXPECT_NE(errors.find("remote listener (RemoteListen 127.0.0.1:7461)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"/nonexistent/server.pem\" cannot be loaded"), std::string::npos) << errors;
    // The fault lies with the remote listener alone, so the event must not blame the one for local
    // clients.
    EXPECT_EQ(errors.find("local clients"), std::string::npos) << errors;
    Process().service_name.clear();
  }
}

}  // namespace
