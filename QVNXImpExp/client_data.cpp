/*
 * Keeps service providers, devices and groups in memory and writes them out as text blocks of
 * keyword lines. The lists own their records through unique_ptr, and groups and devices refer to
 * each other by plain pointers into those lists. Membership takes two steps: GUID texts are
 * collected on each group first, then ResolveGroupMembers turns them into device pointers.
 * FormatDevicesDat writes groups from those pointers, so texts not yet resolved do not appear in
 * its output.
 */
#include "QVNXImpExp/client_data.h"

#include "platform/base/strings.h"

namespace {

using qvnx::base::Format;

// The position of a name is the index stored in a record, so reordering changes what existing
// indexes mean; a new entry also needs the bound in TypeName raised.
constexpr const char* kTypeNames[] = {"PAGER_NUMERIC", "PAGER_ALPHANUMERIC_1WAY", "PAGER_ALPHANUMERIC_2WAY",
                                      "CELLPHONE"};
constexpr const char* kContentNames[] = {"DEFAULT", "PROMPT", "CUSTOM"};

// An index out of range gives an empty text, and the keyword line is still written, with nothing
// after "=".
const char* TypeName(int index) { return index >= 0 && index < 4 ? kTypeNames[index] : ""; }
const char* ContentName(int index) { return index >= 0 && index < 3 ? kContentNames[index] : ""; }
const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

void Line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// A line break inside a value would end its keyword line and turn the rest into a line of its own:
// each CR and LF is written as a blank.
void Value(std::string& out, std::string_view key, std::string_view value) {
  out += "   ";
  out += key;
  out += '=';
  // CR and LF are replaced one for one: "A", CR, LF, "B" is written as "A", two blanks, "B", all
  // on the same line.
  for (char c : value) out += c == '\r' || c == '\n' ? ' ' : c;
  out += "\r\n";
}

template <typename Record>
Record* FindNamed(const std::vector<std::unique_ptr<Record>>& records, std::string_view name) {
  // Searches in list order and ignores letter case; of several records with the same name the
  // earliest is returned. The list keeps ownership of the result.
  for (const auto& r : records) {
    if (qvnx::base::EqualsNoCase(r->DisplayName, name)) return r.get();
  }
  return nullptr;
}

}  // namespace

void ClientGroupRecord::AddMemberGuid(const std::string& guidText) {
  for (const std::string& g : MemberGuids) {
    // An exact repeat is ignored, so a GUID given twice does not make the device a member twice.
    // Order of first appearance is kept.
    if (g == guidText) return;
  }
  MemberGuids.push_back(guidText);
}

ServiceProviderRecord* CServiceProviderList::NewRecord() {
  // The record goes in with its default values and the caller fills it through the returned
  // pointer. That pointer survives later additions, because a growing vector moves the unique_ptrs
  // and not the records.
  records_.push_back(std::make_unique<ServiceProviderRecord>());
  return records_.back().get();
}

ServiceProviderRecord* CServiceProviderList::FindByName(std::string_view name) const { return FindNamed(records_, name); }

ClientGroupRecord* CGroupList::NewGroup() {
  records_.push_back(std::make_unique<ClientGroupRecord>());
  return records_.back().get();
}

ClientGroupRecord* CGroupList::FindByName(std::string_view name) const { return FindNamed(records_, name); }

ClientDeviceRecord* CDeviceList::NewDevice() {
  records_.push_back(std::make_unique<ClientDeviceRecord>());
  return records_.back().get();
}

ClientDeviceRecord* CDeviceList::FindByGuidText(std::string_view guidText) const {
  for (const auto& d : records_) {
    // The GUID is compared as text, so the argument needs the same layout as GuidToString
    // produces; letter case does not matter.
    if (qvnx::base::EqualsNoCase(qvnx::com::GuidToString(d->Id), guidText)) return d.get();
  }
  return nullptr;
}

// Call this once, when all devices and groups are loaded. It uses up MemberGuids, so a second call
// without new texts would leave Members empty.
void CDeviceList::ResolveGroupMembers() {
  for (const auto& group : groups_.records()) {
    group->Members.clear();
    for (const std::string& text : group->MemberGuids) {
      ClientDeviceRecord* device = FindByGuidText(text);
      // A GUID without a matching device is dropped silently, and the group is written without it.
      if (device == nullptr) continue;
      group->Members.push_back(device);
      // The link is made in both directions; neither pointer owns its target, so both are valid
      // only while the lists keep the records.
      device->Groups.push_back(group.get());
    }
    group->MemberGuids.clear();
  }
}

std::string FormatServiceProvidersDat(const CServiceProviderList& list) {
  std::string out;
  for (const auto& p : list.records()) {
    Line(out, "BEGINSERVICEPROVIDER");
    Value(out, "GUID", qvnx::com::GuidToString(p->Id));
    Value(out, "DISPLAYNAME", p->DisplayName);
    Value(out, "TYPE", TypeName(p->TypeIndex));
    Value(out, "ADDRESS", p->Address);
    // Line adds no indent of its own, so the closing keyword brings its three blanks to align with
    // the value lines, while the BEGIN line starts at the margin.
    Line(out, "   ENDSERVICEPROVIDER");
  }
  return out;
}

std::string FormatDevicesDat(const CDeviceList& list) {
  std::string out;
  for (const auto& d : list.records()) {
    Line(out, "BEGINDEVICE");
    Value(out, "GUID", qvnx::com::GuidToString(d->Id));
    const GUID& provider = d->ServiceProviderGuid;
    // A null GUID means that no provider is assigned: the key is written with an empty value
    // instead of a GUID of zeros.
    Value(out, "SERVICE_PROVIDER", provider == GUID_NULL ? "" : qvnx::com::GuidToString(provider));
    Value(out, "TYPE", TypeName(d->TypeIndex));
    Value(out, "DISPLAYNAME", d->DisplayName);
    Value(out, "ADDRESS", d->Address);
    Value(out, "DATA1", d->Data1);
    Value(out, "DATA2", d->Data2);
    Value(out, "DATA3", d->Data3);
    Value(out, "SINGLEPIN", YesNo(d->SinglePin));
    Value(out, "PIN-TAP", d->PinTap);
    Value(out, "PIN-SNPP", d->PinSnpp);
    Value(out, "PIN-WCTP", d->PinWctp);
    Value(out, "PIN-SMPP", d->PinSmpp);
    Value(out, "PIN-SMTP", d->PinSmtp);
    Value(out, "CONTENT", ContentName(d->ContentIndex));
    Value(out, "CUSTOMMESSAGE", d->CustomMessage);
    Value(out, "SENDCOUNTER", YesNo(d->SendCounter));
    Value(out, "COUNTER", Format("%i", d->Counter));
    Line(out, "   ENDDEVICE");
  }
  // Groups follow all devices, so reading from the top meets a member's device block before the
  // group that names it.
  for (const auto& g : list.groups().records()) {
    Line(out, "BEGINGROUP");
    Value(out, "GUID", qvnx::com::GuidToString(g->Id));
    Value(out, "DISPLAYNAME", g->DisplayName);
    // The key repeats, one line per member in the order of Members; a group without members has no
    // such line.
    for (const ClientDeviceRecord* member : g->Members) Value(out, "MEMBER-DEVICE", qvnx::com::GuidToString(member->Id));
    Line(out, "   ENDGROUP");
  }
  return out;
}
