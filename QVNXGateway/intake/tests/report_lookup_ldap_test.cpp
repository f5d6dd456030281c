// The way back for the reports against a real directory: a device recipient's search key (its address
// type and address, upper-cased) finds the device contact whose proxy address is stored in mixed case,
// with an equality search, which the directory answers from its index however large it is.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QVNXGateway/intake/report_envelope.h"
#include "platform/base/strings.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/entry_ids.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/session.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace mapi = qvnx::mapi;
using mapi::PropValue;

const std::string kDevice = "A/SMTP:%p@sms.example/5550004///80/0/0/ffffff/ffffff";
const std::string kDeviceDn = "/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=sms4";

class ReportLookupLdap : public qvnx::testing::SlapdFixture {
 protected:
  bool LogOperations() const override { return true; }

  void TearDown() override {
    mapi::MAPIUninitialize();
    SlapdFixture::TearDown();
  }

  // The global address list of a session over the directory.
  std::shared_ptr<mapi::ABContainer> GlobalAddressList() {
    mapi::UseAddressSource(nullptr);
    EXPECT_EQ(mapi::MAPIInitialize(0), S_OK);
    std::shared_ptr<mapi::ProfAdmin> admin;
    EXPECT_EQ(mapi::MAPIAdminProfiles(0, admin), S_OK);
    EXPECT_EQ(admin->CreateProfile("reports", "", 0), S_OK);
    std::shared_ptr<mapi::Session> session;
    EXPECT_EQ(mapi::MAPILogonEx("reports", "", 0, session), S_OK);
    std::shared_ptr<mapi::AddrBook> book;
    EXPECT_EQ(session->OpenAddressBook(mapi::AB_NO_DIALOG, book), S_OK);
    uint32_t type = 0;
    std::shared_ptr<mapi::MapiObject> gal;
    EXPECT_EQ(book->OpenEntry(mapi::GlobalAddressListEntryId(), 0, type, gal), S_OK);
    return std::dynamic_pointer_cast<mapi::ABContainer>(gal);
  }
};

// The filters of slapd's searches that name proxyAddresses ("stats" lines: filter="..."), in lower case
// (slapd shows a value compared without case in its normalised form).
std::vector<std::string> ProxyFilters(const std::string& log) {
  std::vector<std::string> filters;
  for (size_t at = log.find("filter=\""); at != std::string::npos; at = log.find("filter=\"", at + 1)) {
    const size_t end = log.find("\"\n", at);
    std::string filter = log.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    filter = qvnx::base::ToLower(filter);
    if (filter.find("proxyaddresses") != std::string::npos) filters.push_back(filter);
  }
  return filters;
}

TEST_F(ReportLookupLdap, TheSearchKeyFindsAMixedCaseProxyWithAnEqualitySearch) {
  AddEntries("dn: CN=SMS Four,CN=Users,DC=quorvane,DC=test\nobjectClass: contact\ncn: SMS Four\n"
             "displayName: SMS Four\nmailNickname: sms4\nproxyAddresses: PAGE:" + kDevice +
             "\nlegacyExchangeDN: " + kDeviceDn + "\n");
  std::shared_ptr<mapi::ABContainer> gal = GlobalAddressList();
  ASSERT_NE(gal, nullptr);

  // The recipient as the report has it: the one-off device address with its search key.
  mapi::AdrList list{{PropValue::String(mapi::PR_DISPLAY_NAME, "SMS Four"), PropValue::String(mapi::PR_ADDRTYPE, "PAGE"),
                      PropValue::String(mapi::PR_EMAIL_ADDRESS, kDevice),
                      PropValue::Binary(mapi::PR_SEARCH_KEY, mapi::MakeSearchKey("PAGE", kDevice)),
                      PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeOneOffEntryId({"SMS Four", "PAGE", kDevice, false}))}};
  ASSERT_EQ(ResolveBySearchKey(*gal, list), S_OK);
  EXPECT_EQ(list[0][1].s, "EX");
  EXPECT_EQ(list[0][2].s, kDeviceDn) << "mapped back to the contact";

  const std::vector<std::string> filters = ProxyFilters(slapd().ReadLog());
  ASSERT_FALSE(filters.empty()) << slapd().ReadLog();
  for (const std::string& filter : filters) {
    EXPECT_NE(filter.find("(proxyaddresses=page:a/smtp:%p@sms.example/5550004///"), std::string::npos) << filter;
    EXPECT_EQ(filter.find("proxyaddresses=*"), std::string::npos) << "a substring search (a scan): " << filter;
  }
}

}  // namespace
