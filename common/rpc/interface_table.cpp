#include "common/rpc/interface_table.h"

#include "platform/base/strings.h"
#include "platform/rpc/rpc_errors.h"

namespace {

constexpr ParamKind T = ParamKind::kText;
constexpr ParamKind L = ParamKind::kLong;

std::vector<InterfaceInfo> MakeTable() {
  return {
      {"IQVNXAdmin",
       kIidIQVNXAdmin,
       "CQVNXAdmin",
       kClsidCQVNXAdmin,
       {
           {"ConfigurationRefresh", {}, {}},
           {"RemindersRefreshPersonList", {}, {}},
       }},
      {"ICallList",
       kIidICallList,
       "CQVNXStatus",
       kClsidCQVNXStatus,
       {
           {"Snapshot", {}, {}},
           {"GetCount", {}, {{"count", L}}},
           {"GetCall", {{"index", L}}, {{"address", T}, {"port", T}, {"page_count", L}, {"type", L}}},
       }},
      {"IMessaging",
       kIidIMessaging,
       "CQVNXMessaging",
       kClsidCQVNXMessaging,
       {
           {"SendTAP",
            {{"from_name", T}, {"to_name", T}, {"phone_number", T}, {"port_settings", T}, {"password", T},
             {"messages_per_call", L}, {"characters_per_message", L}, {"pin", T}, {"message", T}},
            {{"id_list", T}}},
           {"SendSNPP",
            {{"from_name", T}, {"to_name", T}, {"address", T}, {"port", T}, {"characters_per_message", L},
             {"pin", T}, {"message", T}},
            {{"id_list", T}}},
           {"SendWCTP",
            {{"from_name", T}, {"to_name", T}, {"address", T}, {"port", T}, {"path", T},
             {"characters_per_message", L}, {"pin", T}, {"message", T}},
            {{"id_list", T}}},
           {"SendSMPP",
            {{"from_name", T}, {"to_name", T}, {"address", T}, {"port", T}, {"username", T}, {"password", T},
             {"system_type", T}, {"source_address", T}, {"characters_per_message", L}, {"pin", T}, {"message", T}},
            {{"id_list", T}}},
       }},
      {"IClient",
       kIidIClient,
       "CQVNXClient",
       kClsidCQVNXClient,
       {
           {"SendMessage", {{"from_name", T}, {"to_name", T}, {"address", T}, {"message", T}}, {{"id_list", T}}},
           {"LogGroupSend", {{"from_name", T}, {"group_name", T}, {"message", T}}, {}},
       }},
  };
}

}  // namespace

const std::vector<InterfaceInfo>& QvnxInterfaces() {
  static const std::vector<InterfaceInfo> table = MakeTable();
  return table;
}

const InterfaceInfo* FindInterface(std::string_view name) {
  for (const InterfaceInfo& i : QvnxInterfaces()) {
    if (qvnx::base::EqualsNoCase(i.name, name)) return &i;
  }
  return nullptr;
}

const MethodInfo* FindMethod(const InterfaceInfo& interface_info, std::string_view name) {
  for (const MethodInfo& m : interface_info.methods) {
    if (qvnx::base::EqualsNoCase(m.name, name)) return &m;
  }
  return nullptr;
}

HRESULT CheckValues(const std::vector<ParamInfo>& params, const qvnx::rpc::Values& values) {
  if (params.size() != values.size()) return qvnx::rpc::DISP_E_BADPARAMCOUNT;
  for (size_t i = 0; i < params.size(); ++i) {
    bool text = qvnx::rpc::IsText(values[i]);
    if (text != (params[i].kind == ParamKind::kText)) return qvnx::rpc::DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}
