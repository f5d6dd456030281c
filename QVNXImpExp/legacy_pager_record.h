#pragma once
// Pagers.dat, the device file of the older desktop paging client: LegacyPagerRecord, the list that
// numbers the records (CQVDeviceList) and the file's encoding.
//
// Layout, little-endian, no header and no count: the records one after another, each as the fields of
// kLegacyPagerFields in order. A word is 2 bytes; a text is a word holding its length plus one, its
// bytes and a zero byte; the group list is one text per group name followed by a word 0.
//
// Plain values; one list on one thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LegacyPagerRecord {
  int16_t Tag = 14;                          // 1
  int16_t MessagesPerConnection = 9999;      // 2
  std::string BaudRate = "<default>";        // 3
  std::string DtmfPauseAfterPin = "2";       // 4
  std::string ServiceName = "<None>";        // 5
  std::string DtmfSeparator = "*";           // 6
  std::string Password;                      // 7
  std::string Reserved8;                     // 8  meaning fixed by the older client
  int16_t MaxPageLength = 0;                 // 9
  int16_t Counter = 0;                       // 10
  int16_t SendCounter = 0;                   // 11
  std::string DisplayName;                   // 12
  std::vector<std::string> Groups;           // 13
  std::string Reserved14 = "60";             // 14
  std::string DtmfPauseAfterDial = "8";      // 15
  std::string Pin;                           // 16
  std::string Alphanumeric = "1";            // 17
  std::string Address;                       // 18 telephone number or provider address
  std::string Reserved19;                    // 19
  std::string Reserved20;                    // 20
  std::string Reserved21 = "1";              // 21
  std::string Reserved22;                    // 22
  int16_t Id = 0;                            // 23
};

// The longest text a record can hold (its count word is the length plus one).
inline constexpr size_t kMaxLegacyTextLength = 0xFFFE;

class CQVDeviceList {
 public:
  static constexpr int16_t kMaxId = 32000;

  // A record with the defaults, the next free id, appended; nullptr (nothing appended) when every id
  // from 1 to kMaxId is in use. Ids are the list's: callers do not change them.
  LegacyPagerRecord* NewRecord();
  // The first id from the counter on (after kMaxId comes 1) that no record has; the counter then
  // points after it. 0 when every id is in use.
  int16_t NextFreeId();
  // Drops the last record (one that cannot be written).
  void RemoveLast();

  const std::vector<std::unique_ptr<LegacyPagerRecord>>& records() const { return records_; }

 private:
  std::vector<std::unique_ptr<LegacyPagerRecord>> records_;
  std::vector<bool> usedIds_ = std::vector<bool>(kMaxId + 1, false);
  int32_t nextId_ = 1;
};

// Whether every text of the record fits its count word.
bool FitsLegacyPagerRecord(const LegacyPagerRecord& record);

// The file's bytes: every record with an id above 0, in list order (their texts must fit).
std::string EncodePagersDat(const CQVDeviceList& list);
