/*
 * Builds property values, compares them and edits property lists. The factories force the tag's
 * type to fit the field they fill, so the type tells later readers which field holds the value.
 * The list functions pass over PR_NULL entries.
 */
#include <algorithm>

#include "platform/mapi/mapi_types.h"

namespace qvnx::mapi {

PropValue PropValue::Long(PropTag tag, int32_t v) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_LONG);
  p.l = v;
  return p;
}

PropValue PropValue::Bool(PropTag tag, bool v) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_BOOLEAN);
  p.l = v ? 1 : 0;
  return p;
}

PropValue PropValue::String(PropTag tag, std::string v) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
  p.s = std::move(v);
  return p;
}

PropValue PropValue::Binary(PropTag tag, std::string bytes) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_BINARY);
  p.s = std::move(bytes);
  return p;
}

PropValue PropValue::SysTime(PropTag tag, int64_t filetime) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_SYSTIME);
  p.ft = filetime;
  return p;
}

PropValue PropValue::MvString(PropTag tag, std::vector<std::string> v) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_MV_STRING8);
  p.mv = std::move(v);
  return p;
}

PropValue PropValue::Object(PropTag tag) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_OBJECT);
  return p;
}

// The identifier is kept but the type becomes PT_ERROR, so FindProp with the property's normal tag
// does not return this entry.
PropValue PropValue::Error(PropTag tag, HRESULT code) {
  PropValue p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_ERROR);
  p.l = code;
  return p;
}

bool PropValue::IsPlaceholder() const {
  uint16_t t = type();
  return t == PT_ERROR || t == PT_NULL || t == PT_OBJECT;
}

bool operator==(const PropValue& a, const PropValue& b) {
  if (a.tag != b.tag) return false;
  switch (a.type()) {
    case PT_LONG:
    case PT_BOOLEAN:
    case PT_ERROR:
      return a.l == b.l;
    case PT_STRING8:
    case PT_BINARY:
      return a.s == b.s;
    case PT_SYSTIME:
      return a.ft == b.ft;
    case PT_MV_STRING8:
      return a.mv == b.mv;
    // Types without a compared payload, such as PT_OBJECT, are equal once their tags are.
    default:
      return true;
  }
}

namespace {

bool Matches(const PropValue& v, PropTag tag) {
  if (v.id() != PROP_ID(tag)) return false;
  return PROP_TYPE(tag) == PT_UNSPECIFIED || v.type() == PROP_TYPE(tag);
}

}  // namespace

// The pointer goes into the list itself, so adding or removing entries may invalidate it.
const PropValue* FindProp(const PropList& props, PropTag tag) {
  for (const PropValue& v : props)
    if (v.tag != PR_NULL && Matches(v, tag)) return &v;
  return nullptr;
}

PropValue* FindProp(PropList& props, PropTag tag) {
  return const_cast<PropValue*>(FindProp(static_cast<const PropList&>(props), tag));
}

// Matches by identifier alone, so a value of another type replaces the old one in place instead of
// standing beside it.
void SetProp(PropList& props, PropValue value) {
  for (PropValue& v : props) {
    if (v.tag != PR_NULL && v.id() == value.id()) {
      v = std::move(value);
      return;
    }
  }
  props.push_back(std::move(value));
}

void RemoveProp(PropList& props, PropTag tag) {
  props.erase(std::remove_if(props.begin(), props.end(),
                             [&](const PropValue& v) { return v.tag != PR_NULL && v.id() == PROP_ID(tag); }),
              props.end());
}

// 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600LL;

// Counts 100-nanosecond units from 1601: Unix time 0 becomes 116444736000000000.
int64_t FileTimeFromUnix(time_t t) { return (static_cast<int64_t>(t) + kEpochDelta) * 10000000LL; }

// The division drops fractions of a second.
time_t UnixFromFileTime(int64_t ft) { return static_cast<time_t>(ft / 10000000LL - kEpochDelta); }

}  // namespace qvnx::mapi
