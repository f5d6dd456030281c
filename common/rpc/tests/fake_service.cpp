/*
 * Serves four fake objects through the same stubs and RPC server code that real objects would use,
 * so a test can compare what a client sent with what arrived. A create request reaches the
 * function made by ClassOf, which builds a Served object; its Invoke hands each call to the
 * interface's stub, which runs the fake's method. The fakes hold no state of their own: all of
 * them write to the one FakeLog of the FakeService, so entries from different objects stand in a
 * single sequence.
 */
#include "common/rpc/tests/fake_service.h"

#include "common/rpc/interface_stubs.h"
#include "platform/base/strings.h"

using qvnx::rpc::ServerObject;
using qvnx::rpc::Values;

namespace {

// An empty last value still leaves its comma, so {"f", "t", "a", ""} becomes "f,t,a,". Values are
// not escaped, so a comma inside a value looks like a separator and tests have to compare the
// whole string.
std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : ",") + p;
  return s;
}
std::string N(int32_t v) { return std::to_string(v); }

// Snapshot is only recorded; the rows are fixed and can be read without it.
class FakeCallList : public ICallList {
 public:
  explicit FakeCallList(FakeLog& log) : log_(log) {}
  HRESULT Snapshot() override {
    log_.Add("Snapshot()");
    return S_OK;
  }
  HRESULT GetCount(int32_t* count) override {
    log_.Add("GetCount()");
    *count = 2;
    return S_OK;
  }
  HRESULT GetCall(int index, std::string* address, std::string* port, int32_t* page_count, int32_t* type) override {
    log_.Add("GetCall(" + N(index) + ")");
    // Row 1 lies within the count of 2 but holds no call, while indexes outside 0 and 1, negative
    // ones included, have no row. Both codes count as successes, and both return before an
    // out-value is written.
    if (index == 1) return kGetCallEmptyRow;
    if (index != 0) return kGetCallNoSuchRow;
    *address = "SNPP:pager.example:444";
    *port = "socket";
    *page_count = 3;
    *type = 1;
    return S_OK;
  }

 private:
  FakeLog& log_;
};

// Shared by all the sending methods. The call is logged before the outcome is decided, so a
// refused message appears in the log too. id_list is written without a check and must not be null
// when the call succeeds.
HRESULT Sent(FakeLog& log, const std::string& method, const std::vector<std::string>& values,
             const std::string& to_name, std::string* id_list) {
  log.Add(method + "(" + Join(values) + ")");
  // The recipient name lets a test choose the failure from the client's side; id_list stays
  // untouched then.
  if (to_name == "fail") return E_INVALIDARG;
  *id_list = "17;18";
  return S_OK;
}

class FakeMessaging : public IMessaging {
 public:
  explicit FakeMessaging(FakeLog& log) : log_(log) {}
  HRESULT SendTAP(const std::string& f, const std::string& t, const std::string& phone, const std::string& settings,
                  const std::string& password, int32_t per_call, int32_t chars, const std::string& pin,
                  const std::string& message, std::string* ids) override {
    return Sent(log_, "SendTAP", {f, t, phone, settings, password, N(per_call), N(chars), pin, message}, t, ids);
  }
  HRESULT SendSNPP(const std::string& f, const std::string& t, const std::string& address, const std::string& port,
                   int32_t chars, const std::string& pin, const std::string& message, std::string* ids) override {
    return Sent(log_, "SendSNPP", {f, t, address, port, N(chars), pin, message}, t, ids);
  }
  HRESULT SendWCTP(const std::string& f, const std::string& t, const std::string& address, const std::string& port,
                   const std::string& path, int32_t chars, const std::string& pin, const std::string& message,
                   std::string* ids) override {
    return Sent(log_, "SendWCTP", {f, t, address, port, path, N(chars), pin, message}, t, ids);
  }
  HRESULT SendSMPP(const std::string& f, const std::string& t, const std::string& address, const std::string& port,
                   const std::string& user, const std::string& password, const std::string& system_type,
                   const std::string& source, int32_t chars, const std::string& pin, const std::string& message,
                   std::string* ids) override {
    return Sent(log_, "SendSMPP",
                {f, t, address, port, user, password, system_type, source, N(chars), pin, message}, t, ids);
  }

 private:
  FakeLog& log_;
};

class FakeClient : public IClient {
 public:
  explicit FakeClient(FakeLog& log) : log_(log) {}
  HRESULT SendMessage(const std::string& f, const std::string& t, const std::string& address,
                      const std::string& message, std::string* ids) override {
    return Sent(log_, "SendMessage", {f, t, address, message}, t, ids);
  }
  HRESULT LogGroupSend(const std::string& f, const std::string& group, const std::string& message) override {
    log_.Add("LogGroupSend(" + Join({f, group, message}) + ")");
    return S_OK;
  }

 private:
  FakeLog& log_;
};

class FakeAdmin : public IQVNXAdmin {
 public:
  explicit FakeAdmin(FakeLog& log) : log_(log) {}
  HRESULT ConfigurationRefresh() override {
    log_.Add("ConfigurationRefresh()");
    return S_OK;
  }
  HRESULT RemindersRefreshPersonList() override {
    log_.Add("RemindersRefreshPersonList()");
    return S_OK;
  }

 private:
  FakeLog& log_;
};

// A served fake: the interface's stub in front of it.
template <typename Fake, typename Interface, HRESULT (*Stub)(Interface&, std::string_view, const Values&, Values&)>
class Served : public ServerObject {
 public:
  explicit Served(FakeLog& log) : fake_(log) {}
  // Stub is a template argument, so each Served type is tied to one interface when compiled. The
  // fake is passed as a reference to that interface, and the stub's result goes back unchanged.
  HRESULT Invoke(const std::string& method, const Values& in, Values& out) override {
    return Stub(fake_, method, in, out);
  }

 private:
  // Held by value, so every created object has its own fake and only the log is shared.
  Fake fake_;
};

// S is the Served type to create. The returned function keeps a reference to log, which must
// therefore outlive the server that holds the function; FakeService ensures this by declaring log_
// before server_.
template <typename S>
qvnx::rpc::ClassObject ClassOf(FakeLog& log, const IID& iid) {
  // iid is copied into the function because the parameter is a reference that need not last beyond
  // this call.
  return [&log, iid](const IID& asked, std::unique_ptr<ServerObject>& object) -> HRESULT {
    // Each class offers exactly one interface; for another one, object is left as it was.
    if (!(asked == iid)) return E_NOINTERFACE;
    object = std::make_unique<S>(log);
    return S_OK;
  };
}

}  // namespace

// The four classes are registered before Start, so none is missing once clients can connect. A
// constructor has no result to return, so the outcome of Start is kept and tests must check
// started() before they create a proxy.
FakeService::FakeService() {
  server_.RegisterClassObject(CLSID_CQVNXStatus,
                              ClassOf<Served<FakeCallList, ICallList, InvokeCallList>>(log_, IID_ICallList));
  server_.RegisterClassObject(CLSID_CQVNXMessaging,
                              ClassOf<Served<FakeMessaging, IMessaging, InvokeMessaging>>(log_, IID_IMessaging));
  server_.RegisterClassObject(CLSID_CQVNXClient, ClassOf<Served<FakeClient, IClient, InvokeClient>>(log_, IID_IClient));
  server_.RegisterClassObject(CLSID_CQVNXAdmin, ClassOf<Served<FakeAdmin, IQVNXAdmin, InvokeAdmin>>(log_, IID_IQVNXAdmin));
  qvnx::rpc::ServerOptions options;
  options.service_name = kFakeService;
  options.access = qvnx::rpc::MakeAccessPolicy("");
  started_ = server_.Start(options);
}
