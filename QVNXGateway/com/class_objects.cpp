#include "QVNXGateway/com/class_objects.h"

#include <memory>
#include <mutex>

#include "QVNXGateway/com/class_factories.h"
#include "QVNXGateway/com/class_registration.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/process/service_process.h"
#include "common/rpc/interface_stubs.h"
#include "platform/base/strings.h"
#include "platform/service/service_state.h"

using qvnx::rpc::ServerObject;
using qvnx::rpc::Values;

namespace {

// An object as the RPC server holds it: the interface pointer QueryInterface handed out (one
// reference, given back when the connection releases it) and the interface's stub.
template <class Interface>
class ServedObject final : public ServerObject {
 public:
  using Stub = HRESULT (*)(Interface&, std::string_view, const Values&, Values&);
  ServedObject(ComInterface<Interface>* object, Stub stub) : object_(object), stub_(stub) {}
  ~ServedObject() override { object_->Release(); }
  HRESULT Invoke(const std::string& method, const Values& in, Values& out) override {
    return stub_(*object_, method, in, out);
  }

 private:
  ComInterface<Interface>* object_;
  Stub stub_;
};

// The RPC layer's class object for `factory`, whose objects serve `Interface` under `own_iid`. A caller
// that asks for IUnknown gets the class's interface (the only one it can call).
template <class Interface>
qvnx::rpc::ClassObject ServeFactory(IClassFactory* factory, const IID& own_iid,
                                    typename ServedObject<Interface>::Stub stub) {
  return [factory, own_iid, stub](const IID& asked, std::unique_ptr<ServerObject>& out) -> HRESULT {
    const IID iid = asked == IID_IUnknown ? own_iid : asked;
    void* object = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, iid, &object);
    if (FAILED(hr)) return hr;
    if (!(iid == own_iid)) {
      static_cast<IUnknown*>(object)->Release();
      return E_NOINTERFACE;
    }
    out = std::make_unique<ServedObject<Interface>>(static_cast<ComInterface<Interface>*>(object), stub);
    return S_OK;
  };
}

struct LocalServer {
  std::mutex mu;
  std::unique_ptr<qvnx::rpc::Server> server;
  qvnx::rpc::ServerOptions options;
  bool wanted = false;  // the service can take calls: between OpenClassListeners and CloseClassListeners
  bool open = false;
  IClassFactory* status = nullptr;
  IClassFactory* messaging = nullptr;
  IClassFactory* admin = nullptr;
  IClassFactory* client = nullptr;
};

LocalServer& Local() {
  static LocalServer local;
  return local;
}

void ReleaseFactories(LocalServer& l) {
  for (IClassFactory** f : {&l.client, &l.admin, &l.messaging, &l.status}) {
    if (*f != nullptr) (*f)->Release();
    *f = nullptr;
  }
}

// Opens the listeners when they are wanted and the classes registered. A failure is said in an error
// event: the service cannot run without them.
[[nodiscard]] HRESULT OpenWhenWanted(LocalServer& l) {
  if (!l.wanted || !l.server || l.open) return S_OK;
  HRESULT hr = l.server->Start(l.options);
  if (FAILED(hr)) {
    std::string text = "The " + l.options.service_name + " service cannot take calls: " + l.server->start_failure() +
                       qvnx::base::Format(" (error 0x%08x).", static_cast<uint32_t>(hr));
    ReportErrorEvent(kEventText, text.c_str());
    return hr;
  }
  l.open = true;
  return S_OK;
}

}  // namespace

HRESULT RegisterClassObjects(const qvnx::rpc::ServerOptions& options) {
  LocalServer& l = Local();
  std::lock_guard<std::mutex> g(l.mu);
  if (l.server) return E_UNEXPECTED;
  l.status = new CFactory();
  l.messaging = new CFactoryMessaging();
  l.admin = new CFactoryAdmin();
  l.client = new CFactoryClient();
  l.server = std::make_unique<qvnx::rpc::Server>();
  l.server->RegisterClassObject(CLSID_CQVNXStatus,
                                ServeFactory<ICallList>(l.status, IID_ICallList, InvokeCallList));
  l.server->RegisterClassObject(CLSID_CQVNXMessaging,
                                ServeFactory<IMessaging>(l.messaging, IID_IMessaging, InvokeMessaging));
  l.server->RegisterClassObject(CLSID_CQVNXAdmin,
                                ServeFactory<IQVNXAdmin>(l.admin, IID_IQVNXAdmin, InvokeAdmin));
  l.server->RegisterClassObject(CLSID_CQVNXClient,
                                ServeFactory<IClient>(l.client, IID_IClient, InvokeClient));
  // Other computers' administration tools ask for this computer's service states here.
  l.server->RegisterClassObject(qvnx::service::CLSID_ServiceState, qvnx::service::ServiceStateClass());
  l.options = options;
  return OpenWhenWanted(l);
}

HRESULT OpenClassListeners() {
  LocalServer& l = Local();
  std::lock_guard<std::mutex> g(l.mu);
  l.wanted = true;
  if (!l.server) return S_FALSE;
  return OpenWhenWanted(l);
}

void CloseClassListeners() {
  LocalServer& l = Local();
  std::lock_guard<std::mutex> g(l.mu);
  l.wanted = false;
  if (!l.server || !l.open) return;
  l.server->Stop();
  l.open = false;
}

HRESULT RegisterClassObjects() {
  qvnx::rpc::ServerOptions options;
  std::string why;
  HRESULT hr = qvnx::rpc::ServerOptionsFromSettings(GetServiceName(), options, &why);
  if (FAILED(hr)) {
    ReportErrorEvent(kEventText, (why + " The service cannot start.").c_str());
    return hr;
  }
  if (!options.access.group_found) {
    // Callers of the group would be refused with no other sign of why: say it where administrators look.
    const std::string text = "The access group " + qvnx::rpc::ReadServerSettings().access_group +
                             " (HKLM\\" + qvnx::rpc::kRpcSettingsKey +
                             " value AccessGroup) does not exist on this machine; only root and the service's own "
                             "account can call the service's interfaces.";
    ReportErrorEvent(kEventText, text.c_str());
  }
  return RegisterClassObjects(options);
}

void RevokeClassObjects() {
  LocalServer& l = Local();
  std::lock_guard<std::mutex> g(l.mu);
  l.wanted = false;
  if (!l.server) return;
  l.server->Stop();
  l.open = false;
  l.server.reset();
  ReleaseFactories(l);
}
