/*
 * Checks the conversion between a DeviceRecord and the slash-separated device address, in both
 * directions. ReadLegacyDeviceAddress looks at the letter before the first slash and fills a
 * record from the alphanumeric (A or T) or numeric (N) layout; fields it does not reach keep the
 * values of NewDeviceRecord. AddressPartsOfRecord and BuildDeviceAddress go the other way,
 * choosing the letter, the PIN list and the fields to write from the record's type and switches.
 */
#include "common/device/record_address.h"

#include <gtest/gtest.h>

#include "common/device/pin_list.h"
#include "platform/base/strings.h"

namespace device {
namespace {

using qvnx::base::Format;

// Puts the fields an address can fill on one line, so a wrong field shows up beside its
// neighbours. TwoWay is left out and checked on its own.
std::string Summary(const DeviceRecord& r) {
  return Format("al=%s pins=%s comm=%s text=%s mpl=%s counter=%s maxp=%s dtmf=%s,%s,%s feat=%s hours=%x/%x type=%s",
                r.AccessList.c_str(), r.Pins.c_str(), r.LegacyComm.c_str(), r.LegacyText.c_str(),
                r.LegacyMaxPageLength.c_str(), r.Counter.c_str(), r.MaxPages.c_str(), r.DtmfPauseAfterDial.c_str(),
                r.DtmfPauseAfterPin.c_str(), r.DtmfSeparator.c_str(), r.Features.c_str(), r.WeekdayHours,
                r.WeekendHours, r.Type.c_str());
}

// Most fields count once a slash ends them: in "PAGE:A/TAP:555/1234" the access list is read, but
// 1234 is not and the PINs stay empty. The alphanumeric page length is taken without one, as
// "A/a/b/c/d/80" shows, and so is a closing hour mask. "PAGE:" itself may be absent. In the
// numeric layout the feature field gives 1 for an ended "1" but 0 for "11".
TEST(LegacyAddress, OlderLayoutsFillTheRecord) {
  std::string scrambled = "4321";
  // The PIN is scrambled here with the same table the reader is given, so the "P" both restores
  // 4321 and sets the encrypt flag.
  ScramblePins(scrambled, CompiledPinScrambleTable());
  struct Case {
    std::string target;
    bool recognised;
    bool encrypt;
    std::string want;
  } cases[] = {
      {"PAGE:A/TAP:555/1234/2400,8,N,1/pw/80/17/3/ff00/ff", true, false,
       "al=TAP:555 pins=1234 comm=2400,8,N,1 text=pw mpl=80 counter=17 maxp=3 dtmf=8,2,* feat=0 hours=ff00/ff "
       "type=Alphanumeric"},
      {"PAGE:T/a/" + scrambled + "/c/d/", true, true,
       "al=a pins=4321 comm=c text=d mpl= counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Alphanumeric"},
      {"A/a/b/c/d/80", true, false,
       "al=a pins=b comm=c text=d mpl=80 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Alphanumeric"},
      {"PAGE:A/TAP:555/1234", true, false,
       "al=TAP:555 pins= comm=300 text= mpl=0 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff "
       "type=Alphanumeric"},
      {"PAGE:A/TAP:555", true, false,
       "al= pins= comm=300 text= mpl=0 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Alphanumeric"},
      {"PAGE:N/555/12/9/3/#/1/ff00/ff", true, false,
       "al=555 pins=12 comm=300 text= mpl=0 counter=1 maxp=0 dtmf=9,3,# feat=1 hours=ff00/ff type=Numeric"},
      {"PAGE:N/555/12/9/3/#/1", true, false,
       "al=555 pins=12 comm=300 text= mpl=0 counter=1 maxp=0 dtmf=9,3,# feat=0 hours=ffffff/ffffff type=Numeric"},
      {"PAGE:N/555/12/9/3/#/11/zz", true, false,
       "al=555 pins=12 comm=300 text= mpl=0 counter=1 maxp=0 dtmf=9,3,# feat=0 hours=0/ffffff type=Numeric"},
      {"PAGE:N/555/12/9", true, false,
       "al=555 pins=12 comm=300 text= mpl=0 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Numeric"},
      {"PAGE:new", false, false,
       "al= pins= comm=300 text= mpl=0 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Alphanumeric"},
      {"PAGE:X/a/b/c/d", false, false,
       "al= pins= comm=300 text= mpl=0 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Alphanumeric"},
      {"", false, false,
       "al= pins= comm=300 text= mpl=0 counter=1 maxp=0 dtmf=8,2,* feat=0 hours=ffffff/ffffff type=Alphanumeric"},
  };
  for (const Case& c : cases) {
    DeviceRecord rec = NewDeviceRecord();
    bool encrypt = false;
    EXPECT_EQ(ReadLegacyDeviceAddress(c.target, rec, encrypt, CompiledPinScrambleTable()), c.recognised) << c.target;
    EXPECT_EQ(encrypt, c.encrypt) << c.target;
    EXPECT_EQ(Summary(rec), c.want) << c.target;
    EXPECT_FALSE(rec.TwoWay) << c.target << ": \"T/\" does not set 2-Way";
  }
}

TEST(LegacyAddress, AlphaReaderResetsEncryptAndTracesMaskedAccessList) {
  DeviceRecord rec = NewDeviceRecord();
  bool encrypt = true;
  std::vector<std::string> traces;
  ParseLegacyAlphaAddress("TAP:555:300:secret/12/", rec, encrypt, CompiledPinScrambleTable(),
                          [&](const std::string& t) { traces.push_back(t); });
  EXPECT_FALSE(encrypt);
  // The trace carries the access list with the TAP password cut off, while the colon before it
  // remains.
  EXPECT_EQ(traces, std::vector<std::string>{"TAP:555:300:"});

  // Set to true again because the alphanumeric reader has just cleared it; otherwise an untouched
  // flag could not be told from a cleared one.
  encrypt = true;
  ParseLegacyNumericAddress("555/12/", rec, CompiledPinScrambleTable());
  EXPECT_TRUE(encrypt) << "the numeric reader leaves the check box";
}

TEST(AddressPartsOfRecord, ImportsAndPropagationWriteTheRecordsAddress) {
  DeviceRecord rec = NewDeviceRecord();
  rec.AccessList = "SNPP:h:444";
  rec.Pins = "P123";
  rec.AlternatePins = "9~8";
  rec.LegacyMaxPageLength = "160";
  rec.Features = "3";
  rec.MaxPages = "2";
  rec.WeekendHours = 0xff;
  // The PINs are written as they stand, without unscrambling. LegacyComm is 300 in a new record,
  // yet its place is empty here; the 3 and 2 after the page length come from Features and
  // MaxPages.
  EXPECT_EQ(BuildDeviceAddress(AddressPartsOfRecord(rec)), "A/SNPP:h:444/P123///160/3/2/ffffff/ff");
  rec.TwoWay = true;
  rec.UseAlternatePins = true;
  rec.Type = "alpha";
  EXPECT_EQ(BuildDeviceAddress(AddressPartsOfRecord(rec)), "T/SNPP:h:444/9~8///160/3/2/ffffff/ff");
  rec.Type = "Numeric";
  // A numeric address has no two-way form, so the letter is N although TwoWay is still set. Page
  // length and MaxPages drop out, and three empty fields stand before the features. An empty type
  // is written the same way.
  EXPECT_EQ(BuildDeviceAddress(AddressPartsOfRecord(rec)), "N/SNPP:h:444/9~8////3/ffffff/ff");
  rec.Type = "";
  EXPECT_EQ(BuildDeviceAddress(AddressPartsOfRecord(rec)), "N/SNPP:h:444/9~8////3/ffffff/ff");
}

}  // namespace
}  // namespace device
