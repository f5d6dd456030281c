/*
 * Holds the one description of the four interfaces that the proxies, the stubs and the type
 * library registration work from. The table is built on first use and not changed afterwards, so
 * the lookups can hand out pointers and references into it. Entries are found by name, by C++ type
 * or by invoker function. CheckValues compares a list of values with the parameters recorded for a
 * method.
 */
#include "common/rpc/interface_table.h"

#include "common/rpc/method_binding.h"
#include "platform/base/strings.h"
#include "platform/rpc/rpc_errors.h"

namespace {

using qvnx::rpc_binding::Bind;

// One entry: the member function, its name spelled once, and the names of its parameters in order.
#define QVNX_METHOD(Interface, Method, ...) Bind<&Interface::Method>(#Method __VA_OPT__(, ) __VA_ARGS__)

// Each row ties an interface to the class that serves it, for example ICallList to CQVNXStatus.
// The parameter names follow the member function's declaration and include the outputs, so GetCall
// lists five names although only index is an input. A change to a signature needs the same change
// in its name list.
std::vector<InterfaceInfo> MakeTable() {
  return {
      {"IQVNXAdmin",
       kIidIQVNXAdmin,
       "CQVNXAdmin",
       kClsidCQVNXAdmin,
       &typeid(IQVNXAdmin),
       {
           QVNX_METHOD(IQVNXAdmin, ConfigurationRefresh),
           QVNX_METHOD(IQVNXAdmin, RemindersRefreshPersonList),
       }},
      {"ICallList",
       kIidICallList,
       "CQVNXStatus",
       kClsidCQVNXStatus,
       &typeid(ICallList),
       {
           QVNX_METHOD(ICallList, Snapshot),
           QVNX_METHOD(ICallList, GetCount, {"count"}),
           QVNX_METHOD(ICallList, GetCall, {"index", "address", "port", "page_count", "type"}),
       }},
      {"IMessaging",
       kIidIMessaging,
       "CQVNXMessaging",
       kClsidCQVNXMessaging,
       &typeid(IMessaging),
       {
           QVNX_METHOD(IMessaging, SendTAP,
                       {"from_name", "to_name", "phone_number", "port_settings", "password", "messages_per_call",
                        "characters_per_message", "pin", "message", "id_list"}),
           QVNX_METHOD(IMessaging, SendSNPP,
                       {"from_name", "to_name", "address", "port", "characters_per_message", "pin", "message",
                        "id_list"}),
           QVNX_METHOD(IMessaging, SendWCTP,
                       {"from_name", "to_name", "address", "port", "path", "characters_per_message", "pin",
                        "message", "id_list"}),
           QVNX_METHOD(IMessaging, SendSMPP,
                       {"from_name", "to_name", "address", "port", "username", "password", "system_type",
                        "source_address", "characters_per_message", "pin", "message", "id_list"}),
       }},
      {"IClient",
       kIidIClient,
       "CQVNXClient",
       kClsidCQVNXClient,
       &typeid(IClient),
       {
           QVNX_METHOD(IClient, SendMessage, {"from_name", "to_name", "address", "message", "id_list"}),
           QVNX_METHOD(IClient, LogGroupSend, {"from_name", "group_name", "message"}),
       }},
  };
}

#undef QVNX_METHOD

}  // namespace

const std::vector<InterfaceInfo>& QvnxInterfaces() {
  // A function-local static is initialised once even when several threads arrive together, and it
  // is ready for callers that run during static initialisation.
  static const std::vector<InterfaceInfo> table = MakeTable();
  return table;
}

const InterfaceInfo* FindInterface(std::string_view name) {
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    if (qvnx::base::EqualsNoCase(i.name, name)) return &i;
  }
  return nullptr;
}

// Case is ignored and the first match wins, so two methods of one interface must not have names
// that differ only in case.
const MethodInfo* FindMethod(const InterfaceInfo& interface_info, std::string_view name) {
  for (const MethodInfo& m : interface_info.methods) {
    if (qvnx::base::EqualsNoCase(m.name, name)) return &m;
  }
  return nullptr;
}

const InterfaceInfo& InterfaceOf(const std::type_info& type) {
  const std::vector<InterfaceInfo>& table = QvnxInterfaces();
  for (const InterfaceInfo& i : table) {
    // Compares the type_info objects and not their addresses, since one type is not guaranteed a
    // single type_info object.
    if (*i.type == type) return i;
  }
  return table.front();  // not reached: the template form is only used with the four interfaces
}

// Identifies a method by its function pointer alone. The first match is returned, so the answer is
// right only while no two methods share an invoker; an unknown one gives null.
const MethodInfo* FindMethodByInvoker(HRESULT (*invoke)(void*, const qvnx::rpc::Values&, qvnx::rpc::Values&)) {
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    for (const MethodInfo& m : i.methods) {
      if (m.invoke == invoke) return &m;
    }
  }
  return nullptr;
}

// The count is compared first, which keeps values[i] within range in the loop. For GetCall's
// single index, an empty list gives DISP_E_BADPARAMCOUNT and one text gives DISP_E_TYPEMISMATCH.
// Two empty lists match.
HRESULT CheckValues(const std::vector<ParamInfo>& params, const qvnx::rpc::Values& values) {
  if (params.size() != values.size()) return qvnx::rpc::DISP_E_BADPARAMCOUNT;
  for (size_t i = 0; i < params.size(); ++i) {
    bool text = qvnx::rpc::IsText(values[i]);
    // Only text against non-text is told apart here; the range of a number is not examined.
    if (text != (params[i].kind == ParamKind::kText)) return qvnx::rpc::DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}
