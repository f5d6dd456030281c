/*
 * Numbers the records of Pagers.dat and turns them into the file's bytes. CQVDeviceList owns the
 * records and hands out their ids; kLegacyPagerFields gives the field order that EncodePagersDat
 * follows and FitsLegacyPagerRecord checks. A record has to pass that check before it is encoded,
 * because the encoder itself does not test lengths.
 */
#include "QVNXImpExp/legacy_pager_record.h"

#include "common/binary/little_endian.h"

namespace {

// The record's fields in file order, declared once for the encoder and the size check.
struct Field {
  enum Kind { kWord, kText, kTextList } kind;
  int16_t LegacyPagerRecord::*word = nullptr;
  std::string LegacyPagerRecord::*text = nullptr;
};

constexpr Field W(int16_t LegacyPagerRecord::*m) { return {Field::kWord, m, nullptr}; }
constexpr Field T(std::string LegacyPagerRecord::*m) { return {Field::kText, nullptr, m}; }

// The order is the file format: records carry no field tags or sizes, so moving, adding or
// dropping an entry shifts everything a reader finds after it. The entry without a member pointer
// stands for Groups.
constexpr Field kLegacyPagerFields[] = {
    W(&LegacyPagerRecord::Tag),
    W(&LegacyPagerRecord::MessagesPerConnection),
    T(&LegacyPagerRecord::BaudRate),
    T(&LegacyPagerRecord::DtmfPauseAfterPin),
    T(&LegacyPagerRecord::ServiceName),
    T(&LegacyPagerRecord::DtmfSeparator),
    T(&LegacyPagerRecord::Password),
    T(&LegacyPagerRecord::Reserved8),
    W(&LegacyPagerRecord::MaxPageLength),
    W(&LegacyPagerRecord::Counter),
    W(&LegacyPagerRecord::SendCounter),
    T(&LegacyPagerRecord::DisplayName),
    {Field::kTextList, nullptr, nullptr},
    T(&LegacyPagerRecord::Reserved14),
    T(&LegacyPagerRecord::DtmfPauseAfterDial),
    T(&LegacyPagerRecord::Pin),
    T(&LegacyPagerRecord::Alphanumeric),
    T(&LegacyPagerRecord::Address),
    T(&LegacyPagerRecord::Reserved19),
    T(&LegacyPagerRecord::Reserved20),
    T(&LegacyPagerRecord::Reserved21),
    T(&LegacyPagerRecord::Reserved22),
    W(&LegacyPagerRecord::Id),
};

void PutText(binary::ByteWriter& out, const std::string& text) {
  // "Dev" is written as the word 4, three letters and a zero byte. An empty text still has the
  // word 1, so an empty group name differs from the word 0 that ends the group list.
  out.PutU16(static_cast<uint16_t>(text.size() + 1));
  out.PutBytes(text);
  out.PutBytes(std::string_view("\0", 1));
}

}  // namespace

int16_t CQVDeviceList::NextFreeId() {
  // nextId_ is 32001 after id 32000 was given out, which is why it is wider than an id and is
  // brought back to 1 here.
  int32_t id = nextId_ > kMaxId || nextId_ < 1 ? 1 : nextId_;
  for (int32_t tries = 0; tries < kMaxId; ++tries) {
    if (!usedIds_[id]) {
      nextId_ = id + 1;
      return static_cast<int16_t>(id);
    }
    if (++id > kMaxId) id = 1;
  }
  return 0;
}

LegacyPagerRecord* CQVDeviceList::NewRecord() {
  int16_t id = NextFreeId();
  if (id == 0) return nullptr;
  // Records are held by pointer, so the returned address stays valid while the vector grows.
  records_.push_back(std::make_unique<LegacyPagerRecord>());
  records_.back()->Id = id;
  usedIds_[id] = true;
  return records_.back().get();
}

void CQVDeviceList::RemoveLast() {
  // Needs a list that is not empty. The counter is not moved back, so the freed id is given out
  // again only after the numbering has wrapped round.
  usedIds_[records_.back()->Id] = false;
  records_.pop_back();
}

bool FitsLegacyPagerRecord(const LegacyPagerRecord& record) {
  for (const Field& f : kLegacyPagerFields) {
    // A text of 65535 characters would need the count 65536, which becomes 0 in 16 bits.
    if (f.kind == Field::kText && (record.*f.text).size() > kMaxLegacyTextLength) return false;
  }
  for (const std::string& g : record.Groups) {
    if (g.size() > kMaxLegacyTextLength) return false;
  }
  return true;
}

std::string EncodePagersDat(const CQVDeviceList& list) {
  binary::ByteWriter out;
  for (const auto& r : list.records()) {
    if (r->Id <= 0) continue;
    for (const Field& f : kLegacyPagerFields) {
      switch (f.kind) {
        case Field::kWord: out.PutI16((*r).*f.word); break;
        case Field::kText: PutText(out, (*r).*f.text); break;
        case Field::kTextList:
          for (const std::string& g : r->Groups) PutText(out, g);
          out.PutU16(0);
          break;
      }
    }
  }
  return out.bytes();
}
