// Escaping, names, paths and filters: the pieces that keep outside values from changing the
// structure of a DN or a filter.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/directory/directory.h"
#include "platform/directory/directory_errors.h"
#include "platform/directory/dn.h"
#include "platform/directory/filter.h"

namespace qvnx::directory {
namespace {

TEST(Escaping, FilterAndDnValues) {
  struct Case {
    std::string value, filter, dn;
  };
  // The two escapings protect different characters: a(b)c becomes a\28b\29c in a filter and stays
  // as it is in a DN, while a comma is the other way round. A # needs escaping only at the start
  // of a DN value, and a space only at either end.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"*", "\\2a", "*"},
      {"a(b)c", "a\\28b\\29c", "a(b)c"},
      {"back\\slash", "back\\5cslash", "back\\\\slash"},
      {"com,ma+plus", "com,ma+plus", "com\\,ma\\+plus"},
      {"\"q\";<a>=", "\"q\";<a>=", "\\\"q\\\"\\;\\<a\\>\\="},
      {"#lead", "#lead", "\\#lead"},
      {"in#side", "in#side", "in#side"},
      {" both ", " both ", "\\ both\\ "},
      {std::string("nul\0x", 5), "nul\\00x", "nul\\00x"},
      {"caf\xe9", "caf\xe9", "caf\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeFilterValue(c.value), c.filter) << c.value;
    EXPECT_EQ(EscapeDnValue(c.value), c.dn) << c.value;
    Dn dn;
    ASSERT_TRUE(ParseDn("CN=" + EscapeDnValue(c.value) + ",DC=x", dn)) << c.value;
    // Exactly two parts must come out: a comma or plus sign inside the value must not start a new
    // one. The check also protects the index below.
    ASSERT_EQ(dn.size(), 2u);
    EXPECT_EQ(dn[0][0].value, c.value) << "escaped values parse back to themselves";
  }
}

TEST(Dn, ParsesLenientlyAndFormatsCanonically) {
  struct Case {
    std::string in, want;
  };
  // Spaces around separators, quotes, hex pairs and semicolons are accepted on input but written
  // in one form: CN=a\2Cb and CN="a,b" both give a\,b. cn and dc are written in capitals, while sn
  // stays as it was.
  const Case cases[] = {
      {"cn=Pager One,cn=Users,dc=quorvane,dc=test", "CN=Pager One,CN=Users,DC=quorvane,DC=test"},
      {"CN = a , OU=b", "CN=a,OU=b"},
      {"CN=\"a,b\",DC=x", "CN=a\\,b,DC=x"},
      {"CN=\"Say \\\"hi\\\"\",DC=x", "CN=Say \\\"hi\\\",DC=x"},
      {"CN=a\\2Cb,DC=x", "CN=a\\,b,DC=x"},
      {"CN=a\\/b,DC=x", "CN=a/b,DC=x"},
      {"CN=a+sn=b,DC=x", "CN=a+sn=b,DC=x"},
      {"CN=x;DC=y", "CN=x,DC=y"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(NormalizeDn(c.in, out)) << c.in;
    EXPECT_EQ(out, c.want) << c.in;
  }
  // In order: no equals sign, nothing after the comma, no attribute type, an open quote, a
  // backslash with nothing after it, and a space inside the type. An entirely empty name is valid,
  // as the table above shows.
  for (const char* bad : {"CN", "CN=a,", "=a", "CN=\"open", "CN=a\\", "C N=a"}) {
    std::string out;
    EXPECT_FALSE(NormalizeDn(bad, out)) << bad;
  }
}

// Plain names (the server's usual answers) are normalised in one pass; whatever way a name takes, the
// result is the parser's and formatter's, and a name called canonical is its own normal form.
TEST(Dn, PlainNamesNormaliseAsTheParserWritesThem) {
  // Names that are already in normal form are mixed with ones that need quoting, escaping or
  // trimming, so that both ways through NormalizeDn are compared with the parser.
  const std::string cases[] = {
      "CN=Device 00001,CN=Field,DC=quorvane,DC=test",
      "cn=Device 00001,cn=Field,dc=quorvane,dc=test",
      "Cn=x,oU=y,Dc=z",
      "displayName=x,DC=y",
      "CN=caf\xe9 (old),DC=x",
      "CN=in#side,DC=x",
      "CN=,DC=x",
      "1.2.3.4=x",
      "CN=#lead,DC=x",
      "CN=a ,DC=x",
      "CN= a,DC=x",
      "CN=a=b,DC=x",
      "CN=a<b>,DC=x",
      "CN=a\\,b,DC=x",
      "CN=a;DC=x",
      "CN=a+SN=b,DC=x",
      "CN=\"q\",DC=x",
      std::string("CN=nul\0x,DC=x", 13),
  };
  for (const std::string& in : cases) {
    Dn parsed;
    ASSERT_TRUE(ParseDn(in, parsed)) << in;
    std::string out;
    ASSERT_TRUE(NormalizeDn(in, out)) << in;
    EXPECT_EQ(out, FormatDn(parsed)) << in;
    // Holds in one direction only. The empty name normalises to itself and is still not called
    // canonical, as the list below shows.
    if (IsCanonicalDn(in)) EXPECT_EQ(out, in);
  }
  EXPECT_TRUE(IsCanonicalDn("CN=Device 00001,CN=Field,DC=quorvane,DC=test"));
  EXPECT_TRUE(IsCanonicalDn("displayName=x,DC=y"));
  for (const char* not_canonical : {"cn=x,DC=y", "CN=x,dc=y", "CN=a ,DC=x", "CN=a=b", "CN=x;DC=y", "", "CN=a,"}) {
    EXPECT_FALSE(IsCanonicalDn(not_canonical)) << not_canonical;
  }
  for (const char* bad : {"CN=a,", "CN=a,,DC=x", "C N=a", "=a"}) {
    // A failed call must leave the output as it was.
    std::string out = "kept";
    EXPECT_FALSE(NormalizeDn(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

TEST(Dn, PathsAndCanonicalNames) {
  struct Case {
    std::string path;
    HRESULT hr;
    std::string server, dn;
    bool root;
  };
  const Case cases[] = {
      {"LDAP://rootDSE", S_OK, "", "", true},
      {"LDAP://dc1.quorvane.test/rootDSE", S_OK, "dc1.quorvane.test", "", true},
      {"LDAP://CN=a/b,DC=x", S_OK, "", "CN=a/b,DC=x", false},
      {"LDAP://127.0.0.1:3890/cn=a,dc=x", S_OK, "127.0.0.1:3890", "CN=a,DC=x", false},
      {"ldap://DC=x", S_OK, "", "DC=x", false},
      {"GC://DC=x", E_ADS_BAD_PATHNAME, "", "", false},
      {"LDAP://", E_ADS_BAD_PATHNAME, "", "", false},
      {"LDAP://a b/DC=x", E_ADS_BAD_PATHNAME, "", "", false},
      {"LDAP://CN=\"unclosed", E_ADS_BAD_PATHNAME, "", "", false},
  };
  for (const Case& c : cases) {
    AdsPath p;
    EXPECT_EQ(ParseAdsPath(c.path, p), c.hr) << c.path;
    // Nothing is expected of the parsed fields when the path is refused.
    if (c.hr != S_OK) continue;
    EXPECT_EQ(p.server, c.server) << c.path;
    EXPECT_EQ(p.dn, c.dn) << c.path;
    EXPECT_EQ(p.root_dse, c.root) << c.path;
  }
  // DnOfPath reports no errors: it removes the prefix when a name follows it and otherwise returns
  // the text unchanged.
  for (const auto& [path, dn] : std::vector<std::pair<std::string, std::string>>{
           {"LDAP://CN=Users,DC=quorvane,DC=test", "CN=Users,DC=quorvane,DC=test"},
           {"CN=Users,DC=quorvane,DC=test", "CN=Users,DC=quorvane,DC=test"},
           {"LDAP://", "LDAP://"},  // nothing after the prefix: left as it is
           {"LDAP:CN=x", "LDAP:CN=x"},
           {"", ""}}) {
    EXPECT_EQ(DnOfPath(path), dn) << path;
  }
  Dn dn;
  ASSERT_TRUE(ParseDn("CN=Pager One,CN=Users,DC=quorvane,DC=test", dn));
  EXPECT_EQ(CanonicalName(dn), "quorvane.test/Users/Pager One");
  // The same Dn is used again, so ParseDn has to replace the old parts and not add to them. A
  // domain on its own keeps the closing slash.
  ASSERT_TRUE(ParseDn("DC=quorvane,DC=test", dn));
  EXPECT_EQ(CanonicalName(dn), "quorvane.test/");
}

TEST(Filter, ParsesAndWritesBack) {
  struct Case {
    std::string in, out;
  };
  // A filter without outer parentheses gets them; the others come back unchanged. An escaped star
  // stays \2a, so it is not turned into a wildcard on the way.
  const Case cases[] = {
      {"(targetAddress=PAGE:*)", "(targetAddress=PAGE:*)"},
      {"objectClass=contact", "(objectClass=contact)"},
      {"(&(objectClass=mailGateway)(cn=QuorvaneEX*))", "(&(objectClass=mailGateway)(cn=QuorvaneEX*))"},
      {"(|(a=1)(!(b=*)))", "(|(a=1)(!(b=*)))"},
      {"(cn=*a*b*c)", "(cn=*a*b*c)"},
      {"(cn=x\\2a\\28)", "(cn=x\\2a\\28)"},
      {"(n>=5)", "(n>=5)"},
  };
  for (const Case& c : cases) {
    FilterNode node;
    ASSERT_TRUE(ParseFilter(c.in, node)) << c.in;
    EXPECT_EQ(FormatFilter(node), c.out) << c.in;
  }
  // Covers unbalanced parentheses, an empty "and", a "not" with two operands, a missing or broken
  // attribute name, a bad hex pair and empty text.
  for (const char* bad : {"(cn=x", "cn=x)", "(&)", "(!(a=1)(b=2))", "(=x)", "(cn=\\zz)", "(c n=x)", ""}) {
    FilterNode node;
    EXPECT_FALSE(ParseFilter(bad, node)) << bad;
  }
}

TEST(Filter, AnrExpandsToNamingAttributes) {
  FilterNode node;
  // The value is "Jo Sm*" with a literal star. Most of the checks below look for a prefix match,
  // where the star stays \2a and a real wildcard follows it; legacyExchangeDN is matched whole.
  // The value is also split at the space, so that Jo can be the surname and Sm* the start of the
  // given name.
  ASSERT_TRUE(ParseFilter("(&(objectClass=contact)(anr=Jo Sm\\2a))", node));
  ExpandAnr(node);
  std::string text = FormatFilter(node);
  EXPECT_NE(text.find("(displayName=Jo Sm\\2a*)"), std::string::npos) << text;
  EXPECT_NE(text.find("(legacyExchangeDN=Jo Sm\\2a)"), std::string::npos) << text;
  EXPECT_NE(text.find("(&(givenName=Sm\\2a*)(sn=Jo*))"), std::string::npos) << text;
  // The anr term sits inside an "and", so the expansion has to reach nested terms and leave none
  // behind.
  EXPECT_EQ(text.find("anr"), std::string::npos) << text;
}

TEST(Filter, MatchesLikeTheServer) {
  // Plays the part of one entry; an empty list means that the attribute is absent. That makes
  // (!(mail=*)) true.
  auto values = [](const std::string& attr) -> std::vector<std::string> {
    if (attr == "targetAddress") return {"PAGE:A/x"};
    if (attr == "cn") return {"Pager One"};
    return {};
  };
  struct Case {
    std::string filter;
    bool want;
  };
  // (cn=P*r*e) fits "Pager One" because the pieces occur in that order and the last one ends the
  // value. (cn=\2a) looks for a literal star and finds none.
  const Case cases[] = {
      {"(targetAddress=page:*)", true}, {"(targetAddress=SMS:*)", false}, {"(cn=*one)", true},
      {"(cn=P*r*e)", true},             {"(cn=P*x*e)", false},           {"(cn=\\2a)", false},
      {"(!(mail=*))", true},            {"(|(mail=*)(cn=pager one))", true},
  };
  for (const Case& c : cases) {
    FilterNode node;
    ASSERT_TRUE(ParseFilter(c.filter, node)) << c.filter;
    EXPECT_EQ(MatchFilter(node, values), c.want) << c.filter;
  }
}

TEST(ResultCodes, MapLdapResultsToWin32Facility) {
  struct Case {
    int ldap;
    uint32_t hr;
  };
  // 32 gives 0x2030, which is 8240, in the Win32 facility. 999 is not an LDAP result code and
  // shows that an unknown number still gets a failure code.
  const Case cases[] = {
      {0, 0},           {32, 0x80072030}, {68, 0x80071392}, {50, 0x80070005}, {49, 0x8007052E},
      {66, 0x80072015}, {20, 0x8007200D}, {-1, 0x8007203A}, {999, 0x80072095},
  };
  for (const Case& c : cases) {
    HRESULT hr = LdapResultToHResult(c.ldap);
    EXPECT_EQ(static_cast<uint32_t>(hr), c.hr) << c.ldap;
    if (c.ldap != 0) {
      EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32) << c.ldap;
    }
  }
  EXPECT_NE(HRESULT_FACILITY(E_ADS_PROPERTY_NOT_FOUND), FACILITY_WIN32);
  // Running out of rows counts as success, so a loop that reads rows has to compare with S_OK.
  EXPECT_TRUE(SUCCEEDED(S_ADS_NOMORE_ROWS));
}

}  // namespace
}  // namespace qvnx::directory
