// The SMPP engine's pure rules: reading an "SMPP:" entry, reading a delivery receipt, and the submit
// interval after a throttled submit.

#include <gtest/gtest.h>

#include <vector>

#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "QVNXGateway/smpp/smpp_entry.h"
#include "QVNXGateway/smpp/smpp_receipt.h"

namespace {

// Checks three pieces of SMPP logic through plain function calls, with no connection or kit start.
// Entry and receipt parsing are driven by tables whose rows pair an input text with the expected
// result, and SCOPED_TRACE names the row that failed. The throttle test instead feeds each
// computed interval into the next call, so its expected values form a chain in which one wrong
// step shifts the later ones.
TEST(SmppEntry, FieldsAndDefaults) {
  struct Row {
    const char* label;
    const char* entry;
    SmppSettings want;
  };
  // Each expectation starts from a default SmppSettings and sets only what differs, so a field a
  // row leaves out is still compared, against its default. Changing a default can therefore break
  // rows that never mention the field.
  auto with = [](auto change) {
    SmppSettings s;
    change(s);
    return s;
  };
  const Row rows[] = {
      {"eight plain fields", "SMPP:smsc.example:2775:qvnx:secret:VMA:5551:",
       with([](SmppSettings& s) {
         s.Host = "smsc.example";
         s.Port = 2775;
         s.SystemIdField = s.TxSystemId = s.RxSystemId = "qvnx";
         s.PasswordField = s.TxPassword = s.RxPassword = "secret";
         s.SystemTypeField = s.TxSystemType = s.RxSystemType = "VMA";
         s.SourceAddress = "5551";
       })},
      {"TX~RX values, destination prefix, maximum length", "smpp:h~44:2000:tx~rx:p1~p2:T1~T2:1234:140",
       with([](SmppSettings& s) {
         // Port is not set here although the entry gives 2000, because that is also the default;
         // the same holds for the source address 1234.
         s.Host = "h";
         s.DestinationPrefix = "44";
         s.SystemIdField = "tx~rx";
         s.TxSystemId = "tx";
         s.RxSystemId = "rx";
         s.PasswordField = "p1~p2";
         s.TxPassword = "p1";
         s.RxPassword = "p2";
         s.SystemTypeField = "T1~T2";
         s.TxSystemType = "T1";
         s.RxSystemType = "T2";
         s.MaxLength = 140;
       })},
      {"two numbers after the source", "SMPP:h::id:pw:PC:77~5~0:0",
       with([](SmppSettings& s) {
         // The empty port and the maximum length 0 both leave the defaults in place. The explicit
         // NPI 0, by contrast, is a real value and must be stored.
         s.Host = "h";
         s.SystemIdField = s.TxSystemId = s.RxSystemId = "id";
         s.PasswordField = s.TxPassword = s.RxPassword = "pw";
         s.SourceAddress = "77";
         s.SourceTon = 5;
         s.SourceNpi = 0;
       })},
      {"all five numbers, the last takes what remains", "SMPP:h:1:a:b:c:9~2~3~4~5~6x~7:-5",
       with([](SmppSettings& s) {
         // The fifth number receives "6x~7" whole and reads as 6, since reading stops at the first
         // non-digit. The maximum length -5 leaves the default.
         s.Host = "h";
         s.Port = 1;
         s.SystemIdField = s.TxSystemId = s.RxSystemId = "a";
         s.PasswordField = s.TxPassword = s.RxPassword = "b";
         s.SystemTypeField = s.TxSystemType = s.RxSystemType = "c";
         s.SourceAddress = "9";
         s.SourceTon = 2;
         s.SourceNpi = 3;
         s.DestTon = 4;
         s.DestNpi = 5;
         s.BindTon = 6;
       })},
      {"source ending in ~ gives TON 0", "SMPP:h:2000:a:b:c:1234~",
       with([](SmppSettings& s) {
         // The tilde with nothing after it counts as a present but empty number, hence 0 instead
         // of the default TON.
         s.Host = "h";
         s.SystemIdField = s.TxSystemId = s.RxSystemId = "a";
         s.PasswordField = s.TxPassword = s.RxPassword = "b";
         s.SystemTypeField = s.TxSystemType = s.RxSystemType = "c";
         s.SourceTon = 0;
       })},
      {"short entry: missing fields read as empty", "SMPP:h",
       with([](SmppSettings& s) {
         // A missing system type or source address becomes empty rather than taking its default,
         // but a missing port still gives the default port.
         s.Host = "h";
         s.SystemTypeField = s.TxSystemType = s.RxSystemType = "";
         s.SourceAddress = "";
       })},
      {"a bracketed IPv6 host is one field", "SMPP:[::1]~9:17699:user:pw::",
       with([](SmppSettings& s) {
         // Colons inside the brackets do not separate fields, and the brackets are dropped from
         // Host. The prefix after "~" is still split off.
         s.Host = "::1";
         s.DestinationPrefix = "9";
         s.Port = 17699;
         s.SystemIdField = s.TxSystemId = s.RxSystemId = "user";
         s.PasswordField = s.TxPassword = s.RxPassword = "pw";
         s.SystemTypeField = s.TxSystemType = s.RxSystemType = "";
         s.SourceAddress = "";
       })},
      {"blanks around the protocol word", " smpp\t:h:2775",
       with([](SmppSettings& s) {
         s.Host = "h";
         s.Port = 2775;
         s.SystemTypeField = s.TxSystemType = s.RxSystemType = "";
         s.SourceAddress = "";
       })},
      {"another protocol is not read", "SNPP:h:444:x:y:z:w:9", SmppSettings{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const SmppSettings got = ParseSmppEntry(row.entry);
    const SmppSettings& w = row.want;
    EXPECT_EQ(got.Host, w.Host);
    EXPECT_EQ(got.DestinationPrefix, w.DestinationPrefix);
    EXPECT_EQ(got.Port, w.Port);
    EXPECT_EQ(got.SystemIdField, w.SystemIdField);
    EXPECT_EQ(got.PasswordField, w.PasswordField);
    EXPECT_EQ(got.SystemTypeField, w.SystemTypeField);
    EXPECT_EQ(got.TxSystemId + "|" + got.RxSystemId, w.TxSystemId + "|" + w.RxSystemId);
    EXPECT_EQ(got.TxPassword + "|" + got.RxPassword, w.TxPassword + "|" + w.RxPassword);
    EXPECT_EQ(got.TxSystemType + "|" + got.RxSystemType, w.TxSystemType + "|" + w.RxSystemType);
    EXPECT_EQ(got.SourceAddress, w.SourceAddress);
    EXPECT_EQ(std::vector<int32_t>({got.SourceTon, got.SourceNpi, got.DestTon, got.DestNpi, got.BindTon}),
              std::vector<int32_t>({w.SourceTon, w.SourceNpi, w.DestTon, w.DestNpi, w.BindTon}));
    EXPECT_EQ(got.MaxLength, w.MaxLength);
  }
}

// The id keeps all ten digits of 1509949441 when a sub field follows, but 0123456789abcdef
// directly before stat is cut to its first eight characters. The stat text is returned in its
// original case, while the delivery check ignores case, so "delivrd" counts as delivered. A
// receipt without a stat also counts as delivered.
TEST(SmppReceipt, IdStatAndDelivery) {
  struct Row {
    const char* text;
    const char* id;
    const char* stat;
    bool delivered;
  };
  const Row rows[] = {
      {"id:1509949441 sub:001 dlvrd:001 submit date:2401011200 done date:2401011201 stat:DELIVRD err:000 text:Hi",
       "1509949441", "DELIVRD", true},
      {"id:5a000001 sub:001 dlvrd:000 submit date:2401011200 done date:2401011201 stat:UNDELIV err:001", "5a000001",
       "UNDELIV", false},
      {"id:77 sub:001 dlvrd:000 stat:rejectd", "77", "rejectd", false},
      {"id:0123456789abcdef stat:EXPIRED", "01234567", "EXPIRED", false},
      {"id:12345678", "12345678", "", true},
      {"id:", "", "", true},
      {"id:ab sub:1 stat:delivrd", "ab", "delivrd", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ReceiptId(row.text), row.id);
    EXPECT_EQ(ReceiptStat(row.text), row.stat);
    EXPECT_EQ(ReceiptSaysDelivered(row.text), row.delivered);
  }
}

TEST(SmppThrottle, IntervalGrowsByTheRateRuleAndStopsBelowAFifthPagePerSecond) {
  // The values fit a rule that lowers the rate and truncates the new interval: 100 ms is 10 pages
  // per second, one less is 9, giving 111 ms. From 893 ms (about 1.12 per second) the step is 0.1,
  // giving about 1.02 and 980 ms.
  const std::vector<uint32_t> want = {111, 124, 141, 164, 196, 243, 321, 472, 893, 980, 1086};
  std::vector<uint32_t> got;
  uint32_t interval = 100;
  for (size_t i = 0; i < want.size(); ++i) got.push_back(interval = CPageEngineSMPP::SlowerInterval(interval));
  EXPECT_EQ(got, want);

  // Continues from 1086, the last value above; 200 more steps are ample to reach the interval that
  // no longer changes.
  for (int i = 0; i < 200; ++i) interval = CPageEngineSMPP::SlowerInterval(interval);
  const uint32_t settled = interval;
  EXPECT_GT(settled, 5000u);  // below 0.2 pages per second
  EXPECT_EQ(CPageEngineSMPP::SlowerInterval(settled), settled);
}

}  // namespace
