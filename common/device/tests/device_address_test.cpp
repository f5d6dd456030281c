#include "common/device/device_address.h"

#include <gtest/gtest.h>

#include "common/device/pin_list.h"
#include "platform/base/strings.h"

namespace device {
namespace {

using qvnx::base::Format;

// One line with every value the parsers set, so a table row states the whole outcome.
std::string Summary(const DeviceCallFields& c, const DevicePageFields& p) {
  return Format("alpha=%d addr=%s rest=%s pins=%s comm=%d,%d,%d,%d pw=%s mpl=%d feat=%d ppc=%d "
                "hours=%x/%x dtmf=%d,%d,%s 2way=%d",
                c.Alphanumeric, c.Address.c_str(), c.AddressRest.c_str(), p.PinList.c_str(), c.Baud, c.DataBits,
                c.Parity, c.StopBits, c.Password.c_str(), c.MaxPageLength, p.Features, c.MaxPagesPerCall,
                p.WeekdayHours, p.WeekendHours, c.DtmfPauseAfterDial, c.DtmfPauseAfterPin, c.DtmfSeparator.c_str(),
                p.TwoWay);
}

TEST(ParseDeviceAddress, FieldsAndValidity) {
  struct Case {
    const char* address;
    AddressStatus status;
    const char* want;
  } cases[] = {
      // Fewer than four "/" after the prefix: invalid (fields read so far stay).
      {"A/x/y/z", AddressStatus::kMissingField,
       "alpha=1 addr=x rest= pins=y comm=300,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"A/x/y/z/", AddressStatus::kMissingField,
       "alpha=1 addr=x rest= pins=y comm=0,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"A/x/y/z//", AddressStatus::kValid,
       "alpha=1 addr=x rest= pins=y comm=0,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"A/TAP:5551234////80", AddressStatus::kValid,
       "alpha=1 addr=TAP:5551234 rest= pins= comm=0,7,2,0 pw= mpl=80 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, "
       "2way=0"},
      {"A/a/b/2400,8,N,1/pw/160/14/3/ff00/ffffff/extra", AddressStatus::kValid,
       "alpha=1 addr=a rest= pins=b comm=2400,8,0,0 pw=pw mpl=160 feat=14 ppc=3 hours=ff00/ffffff dtmf=0,0, "
       "2way=0"},
      {"T/SNPP:h:444;TAP:555;SMTP:x/1~2/300/n/80/1", AddressStatus::kValid,
       "alpha=1 addr=SNPP:h:444 rest=TAP:555;SMTP:x pins=1~2 comm=300,7,2,0 pw=n mpl=80 feat=1 ppc=0 "
       "hours=ffffff/ffffff dtmf=0,0, 2way=1"},
      // Non-numeric numbers read as 0, masks too.
      {"A/a/b/c/d/xx/yy/zz/qq/rr", AddressStatus::kValid,
       "alpha=1 addr=a rest= pins=b comm=0,7,2,0 pw=d mpl=0 feat=0 ppc=0 hours=0/0 dtmf=0,0, 2way=0"},
      {"A/a/b(126)c/c/d/0x50/ 7/-1/0XFF/ F", AddressStatus::kValid,
       "alpha=1 addr=a rest= pins=b~c comm=0,7,2,0 pw=d mpl=0 feat=7 ppc=-1 hours=ff/f dtmf=0,0, 2way=0"},
      {"N/5551234/////1/ff00/ffffff", AddressStatus::kValid,
       "alpha=0 addr=5551234 rest= pins= comm=300,7,2,0 pw= mpl=20 feat=1 ppc=0 hours=ff00/ffffff dtmf=0,0, "
       "2way=0"},
      {"N/5551234/99/8/2/#*/1/ff/ff/more", AddressStatus::kValid,
       "alpha=0 addr=5551234 rest= pins=99 comm=300,7,2,0 pw= mpl=20 feat=1 ppc=0 hours=ff/ff dtmf=8,2,#* "
       "2way=0"},
      {"N/5551234/99/8/2", AddressStatus::kMissingField,
       "alpha=0 addr=5551234 rest= pins=99 comm=300,7,2,0 pw= mpl=20 feat=0 ppc=0 hours=ffffff/ffffff dtmf=8,0, "
       "2way=0"},
      {"N/a;b/p/x/y/", AddressStatus::kValid,
       "alpha=0 addr=a;b rest= pins=p comm=300,7,2,0 pw= mpl=20 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"X/a/b/c/d/e", AddressStatus::kUnknownKind,
       "alpha=1 addr= rest= pins= comm=300,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"a/a/b/c/d/e", AddressStatus::kUnknownKind,
       "alpha=1 addr= rest= pins= comm=300,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"", AddressStatus::kUnknownKind,
       "alpha=1 addr= rest= pins= comm=300,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=0"},
      {"T/", AddressStatus::kMissingField,
       "alpha=1 addr= rest= pins= comm=300,7,2,0 pw= mpl=0 feat=0 ppc=0 hours=ffffff/ffffff dtmf=0,0, 2way=1"},
  };
  for (const Case& c : cases) {
    DeviceCallFields call;
    DevicePageFields page;
    page.Features = 99;  // the parsers start features at 0
    AddressStatus got = ParseDeviceAddress(c.address, call, page, CompiledPinScrambleTable());
    EXPECT_EQ(got, c.status) << c.address;
    EXPECT_EQ(Summary(call, page), c.want) << c.address;
  }
}

// The port of an SNPP, WCTP or SMPP entry (field 2) must be a whole number from 1 to 65535 when given:
// any other makes the address invalid rather than reaching the engine as another port.
TEST(ParseDeviceAddress, PortsOutsideTheirRangeMakeTheAddressInvalid) {
  struct Case {
    const char* access_list;
    AddressStatus status;
  } cases[] = {
      {"SNPP:h:99999", AddressStatus::kBadEntry},
      {"SNPP:h:65536:0:1:u:p:80", AddressStatus::kBadEntry},
      {"WCTP:h:0:path", AddressStatus::kBadEntry},
      {"SMPP:h~1:-1:sys", AddressStatus::kBadEntry},
      {"snpp:h:44x", AddressStatus::kBadEntry},
      {"TAP:555;SNPP:h:4294967740", AddressStatus::kBadEntry},
      {"SMTP:x;SMPP|h|70000", AddressStatus::kBadEntry},
      {"SMPP:[::1]:99999:u:p", AddressStatus::kBadEntry},
      {" SMPP :h:0", AddressStatus::kBadEntry},
      {"SMPP:[::1:2775:u:p", AddressStatus::kBadEntry},  // a bracket never closed
      {"SMPP:[::1]:2775:u:p", AddressStatus::kValid},
      {"SNPP:h:65535", AddressStatus::kValid},
      {"SNPP:h:1;WCTP:h:443:p;SMPP:h:2775", AddressStatus::kValid},
      {"SNPP:h", AddressStatus::kValid},     // no port: the protocol's default
      {"SNPP:h::0", AddressStatus::kValid},  // an empty port: the same
      {"TAP:555:99999", AddressStatus::kValid},  // a TAP entry's field 2 is its serial settings
  };
  for (const Case& c : cases) {
    for (const char* kind : {"A/", "N/"}) {
      std::string address = std::string(kind) + c.access_list + "/1////0/ffffff/ffffff";
      DeviceCallFields call;
      DevicePageFields page;
      EXPECT_EQ(ParseDeviceAddress(address, call, page, CompiledPinScrambleTable()), c.status) << address;
    }
  }
}

TEST(ParseDeviceAddress, FieldNineIsTheWholeRestAndNumbersStayIn32Bits) {
  DeviceCallFields call;
  DevicePageFields page;
  ASSERT_EQ(ParseAlphaAddress("a/b/c/d/99999999999/-99999999999/1/fffffffff/ffffff/extra", call, page,
                              CompiledPinScrambleTable()),
            1);
  EXPECT_EQ(call.MaxPageLength, INT32_MAX);
  EXPECT_EQ(page.Features, INT32_MIN);
  EXPECT_EQ(page.WeekdayHours, 0xFFFFFFFFu);
  EXPECT_EQ(page.WeekendHours, 0xffffffu);
}

TEST(ParseDeviceAddress, UnscramblesPinsAndTracesMultiEntryLists) {
  std::string scrambled = "1234~5678M";
  ScramblePins(scrambled, CompiledPinScrambleTable());
  std::vector<std::string> traces;
  DeviceCallFields call;
  DevicePageFields page;
  ASSERT_EQ(ParseDeviceAddress("A/SNPP:h;SMTP:x/" + scrambled + "////", call, page, CompiledPinScrambleTable(),
                               [&](const std::string& t) { traces.push_back(t); }),
            AddressStatus::kValid);
  EXPECT_EQ(page.PinList, "1234~5678M");
  EXPECT_EQ(traces, std::vector<std::string>{"SNPP Parsed"});
  traces.clear();
  ASSERT_EQ(ParseDeviceAddress("A/SNPP:h/1////", call, page, CompiledPinScrambleTable(),
                               [&](const std::string& t) { traces.push_back(t); }),
            AddressStatus::kValid);
  EXPECT_TRUE(traces.empty());
}

TEST(ParseDeviceAddress, LongTextsAreTakenWhole) {
  std::string list(200000, '7');
  DeviceCallFields call;
  DevicePageFields page;
  ASSERT_EQ(ParseDeviceAddress("N/" + list + "/" + list + "////1", call, page, CompiledPinScrambleTable()),
            AddressStatus::kValid);
  EXPECT_EQ(call.Address, list);
  EXPECT_EQ(page.PinList, list);
  EXPECT_EQ(call.DtmfSeparator, "");
  EXPECT_EQ(page.Features, 1);
}

TEST(BuildDeviceAddress, WritesBothFormsAndReadsBack) {
  DeviceAddressParts alpha;
  alpha.TwoWay = true;
  alpha.AccessList = "SNPP:h:444:0:0:u:p:160;SMTP:%p@x:160";
  alpha.Pins = "1~2";
  alpha.MaxPageLength = "160";
  alpha.Features = "15";
  alpha.MaxPages = "3";
  alpha.WeekdayHours = 0xff00;
  alpha.WeekendHours = 0;
  EXPECT_EQ(BuildDeviceAddress(alpha), "T/SNPP:h:444:0:0:u:p:160;SMTP:%p@x:160/1~2///160/15/3/ff00/0");

  DeviceAddressParts numeric;
  numeric.Alphanumeric = false;
  numeric.AccessList = "DTMF:5551234:8:2:*";
  numeric.Pins = "42";
  numeric.Features = "1";
  EXPECT_EQ(BuildDeviceAddress(numeric), "N/DTMF:5551234:8:2:*/42////1/ffffff/ffffff");

  DeviceCallFields call;
  DevicePageFields page;
  ASSERT_EQ(ParseDeviceAddress(BuildDeviceAddress(alpha), call, page, CompiledPinScrambleTable()),
            AddressStatus::kValid);
  EXPECT_EQ(Summary(call, page),
            "alpha=1 addr=SNPP:h:444:0:0:u:p:160 rest=SMTP:%p@x:160 pins=1~2 comm=0,7,2,0 pw= mpl=160 feat=15 ppc=3 "
            "hours=ff00/0 dtmf=0,0, 2way=1");
}

TEST(MaskDeviceAddress, HidesPasswordsOfEntriesAndAddress) {
  struct Case {
    const char* address;
    const char* want;
  } cases[] = {
      {"A/TAP:555:300:tpw:0;SNPP:h:444:0:0:u:spw:80/12/300/apw/80/0/0/ffffff/ffffff",
       "A/TAP:555:300::0;SNPP:h:444:0:0:u::80/12/300//80/0/0/ffffff/ffffff"},
      {"T/WCTP:h:80:p:0:me:code:1/9/x/secret", "T/WCTP:h:80:p:0:me::1/9/x/"},
      {"N/TAP|555|300|pw/1////0/ff/ff", "N/TAP:555:300:/1////0/ff/ff"},
      {"X/TAP:555:300:pw", "/TAP:555:300:"},  // no device address: masked whole
      {"", ""},
      // A malformed address: access entries in other fields are masked too.
      {"A/123/SNPP:h:444:0:1:u:spw:80/TAP:555:300:tpw/apw/WCTP:h:80:p:0:me:code:1/SMPP:h:1:s:mpw",
       "A/123/SNPP:h:444:0:1:u::80/TAP:555:300://WCTP:h:80:p:0:me::1/SMPP:h:1:s:"},
      {"N/1/2/3/4/SNPP|h|444|0|1|u|spw", "N/1/2/3/4/SNPP:h:444:0:1:u:"},
      // A secret with a "/" in it: the part after the "/" is masked with it; the "/" stays, so the
      // masked address reads as the same fields.
      {"A/SNPP:h:444:0:1:u:pa/ss:80/12///80", "A/SNPP:h:444:0:1:u:/:80/12///80"},
      {"A/WCTP:h:80:a/b:0:me:code:1/9///80", "A/WCTP:h:80:a/b:0:me::1/9///80"},
      // Entries that are not well formed: blanks around the protocol word, a bracketed IPv6 host.
      {"A/ SMPP:127.0.0.1:17699:user:SECRET::/1///80", "A/ SMPP:127.0.0.1:17699:user:::/1///80"},
      {"A/SMPP\t:127.0.0.1:17699:user:SECRET::/1///80", "A/SMPP\t:127.0.0.1:17699:user:::/1///80"},
      {"A/SMPP :127.0.0.1:17699:user:SECRET::/1///80", "A/SMPP :127.0.0.1:17699:user:::/1///80"},
      {"A/ TAP:5551234:300:SECRET:0/1///80", "A/ TAP:5551234:300::0/1///80"},
      {"A/SMPP:[::1]:17699:user:SECRET::/1///80", "A/SMPP:[::1]:17699:user:::/1///80"},
      {"A/SMPP:[::1]:17699:user:SE/CRET::/1///80", "A/SMPP:[::1]:17699:user:/::/1///80"},
      // A host bracket the entry leaves open is not closed by a "]" in a later field.
      {"A/TAP:[:5551234:SECRET/x:y]/1///80", "A/TAP:[//1///80"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskDeviceAddress(c.address), c.want) << c.address;
}

// The parser and the masking read an address alike: whatever the parser takes as a device address,
// the masking masks as one; a text it refuses is masked whole, and an entry it refuses is masked with
// every field empty. No form lets a password ("PW" in an entry, "APW" as the address's password)
// through.
TEST(ParseDeviceAddress, ParserAndMaskingAgreeOnEveryForm) {
  struct Case {
    std::string address;
    AddressStatus status;
    std::string masked;
  } cases[] = {
      {"A/SMPP:h:1:u:PW::/123//APW/80", AddressStatus::kValid, "A/SMPP:h:1:u:::/123///80"},
      {"T/TAP:5551234:300:PW/123//APW/80", AddressStatus::kValid, "T/TAP:5551234:300:/123///80"},
      {"N/WCTP:h:80:p:0:me:PW:1/1////0/ff/ff", AddressStatus::kValid, "N/WCTP:h:80:p:0:me::1/1////0/ff/ff"},
      {"A/5551234/123//APW/80", AddressStatus::kValid, "A/5551234/123///80"},
      {"A/COM2/123//APW/80", AddressStatus::kValid, "A/COM2/123///80"},
      // A direct line with fields is the TAP entry it stands for.
      {"A/COM1:9600:PW/123//APW/80", AddressStatus::kValid, "A/COM1:9600:/123///80"},
      // The protocol word read without regard to case and without the blanks around it.
      {"A/smpp:h:1:u:PW::/123//APW/80", AddressStatus::kValid, "A/smpp:h:1:u:::/123///80"},
      {"A/ SMPP :h:1:u:PW::/123//APW/80", AddressStatus::kValid, "A/ SMPP :h:1:u:::/123///80"},
      // No device address: a kind in lower case, after a blank, or another letter; no kind at all.
      {"a/SMPP:h:1:u:PW::/123//APW/80", AddressStatus::kUnknownKind, "/SMPP:h:1:u:::////"},
      {" A/TAP:5551234/123//APW/80", AddressStatus::kUnknownKind, "/TAP:5551234////"},
      {"x/TAP:5551234/123//APW/80", AddressStatus::kUnknownKind, "/TAP:5551234////"},
      {"FOO:1:2:PW", AddressStatus::kUnknownKind, ":::"},
      {"x/PW:5551234/123//APW/80", AddressStatus::kUnknownKind, "/:////"},
      {"APW", AddressStatus::kUnknownKind, ""},
      // Entries that hold ":" but name no protocol: refused, never dialled as the digits in them.
      {"A/FOO:1:2:PW/123//APW/80", AddressStatus::kBadEntry, "A/:::/123///80"},
      {"A/S MPP:h:1:u:PW::/123//APW/80", AddressStatus::kBadEntry, "A/::::::/123///80"},
      {"A/\xA0SMPP:h:1:u:PW::/123//APW/80", AddressStatus::kBadEntry, "A/::::::/123///80"},
      {"A/\xC2\xA0SMPP:h:1:u:PW::/123//APW/80", AddressStatus::kBadEntry, "A/::::::/123///80"},
      {"N/5551234;FOO|PW/1////0/ff/ff", AddressStatus::kBadEntry, "N/5551234;:/1////0/ff/ff"},
      {"A/5551234:PW/123//APW/80", AddressStatus::kBadEntry, "A/:/123///80"},
      {"A/PW:5551234/123//APW/80", AddressStatus::kBadEntry, "A/:/123///80"},
      // SMPP values longer than SMPP allows: password 8, system id 15, system type 12 characters, each
      // of a "TX~RX" pair; source address 20 characters (the TONs after it not counted).
      {"A/SMPP:h:1:u:PW3456789::/1///80", AddressStatus::kBadEntry, "A/SMPP:h:1:u:::/1///80"},
      {"A/SMPP:h:1:u:PW345678~PW3456789::/1///80", AddressStatus::kBadEntry, "A/SMPP:h:1:u:::/1///80"},
      {"A/SMPP:h:1:u:PW345678~PW345678::/1///80", AddressStatus::kValid, "A/SMPP:h:1:u:::/1///80"},
      {"A/SMPP:h:1:0123456789abcdef:PW::/1///80", AddressStatus::kBadEntry, "A/SMPP:h:1:0123456789abcdef:::/1///80"},
      {"A/SMPP:h:1:0123456789abcde:PW::/1///80", AddressStatus::kValid, "A/SMPP:h:1:0123456789abcde:::/1///80"},
      {"A/SMPP:h:1:u:PW:0123456789abc:/1///80", AddressStatus::kBadEntry, "A/SMPP:h:1:u::0123456789abc:/1///80"},
      {"A/SMPP:h:1:u:PW::012345678901234567890/1///80", AddressStatus::kBadEntry,
       "A/SMPP:h:1:u:::012345678901234567890/1///80"},
      {"A/SMPP:h:1:u:PW::01234567890123456789~5~0~1~1~1/1///80", AddressStatus::kValid,
       "A/SMPP:h:1:u:::01234567890123456789~5~0~1~1~1/1///80"},
  };
  for (const Case& c : cases) {
    DeviceCallFields call;
    DevicePageFields page;
    EXPECT_EQ(ParseDeviceAddress(c.address, call, page, CompiledPinScrambleTable()), c.status) << c.address;
    const std::string masked = MaskDeviceAddress(c.address);
    EXPECT_EQ(masked, c.masked) << c.address;
    EXPECT_EQ(masked.find("PW"), std::string::npos) << c.address;
    EXPECT_EQ(MaskDeviceAddress(masked), masked) << "masking twice changes nothing: " << c.address;
  }
}

// A refused entry is traced with what is wrong with it, masked.
TEST(ParseDeviceAddress, ARefusedEntryIsTracedWithItsReason) {
  struct Case {
    const char* address;
    const char* trace;
  } cases[] = {
      {"A/TAP:1;FOO:1:2:PW/1///80", "Invalid access entry \":::\": the entry holds \":\" but names no protocol"},
      {"A/SNPP:h:0:0:1:u:PW/1///80",
       "Invalid access entry \"SNPP:h:0:0:1:u:\": the port is not a number from 1 to 65535, or a \"[\" host is "
       "not closed"},
      {"A/SMPP:h:1:u:PW3456789::/1///80",
       "Invalid access entry \"SMPP:h:1:u:::\": the SMPP password is longer than 8 characters"},
      {"A/SMPP:h:1:0123456789abcdef:p::/1///80",
       "Invalid access entry \"SMPP:h:1:0123456789abcdef:::\": the SMPP system id is longer than 15 characters"},
      {"A/SMPP:h:1:u:p::012345678901234567890~5/1///80",
       "Invalid access entry \"SMPP:h:1:u:::012345678901234567890~5\": the SMPP source address is longer than 20 "
       "characters"},
  };
  for (const Case& c : cases) {
    DeviceCallFields call;
    DevicePageFields page;
    std::vector<std::string> traces;
    ParseDeviceAddress(c.address, call, page, CompiledPinScrambleTable(),
                       [&](const std::string& line) { traces.push_back(line); });
    ASSERT_FALSE(traces.empty()) << c.address;
    EXPECT_EQ(traces.back(), c.trace) << c.address;
  }
}

}  // namespace
}  // namespace device
