/*
 * Table tests for the SNPP text helpers, which work on strings alone and need no connection. A
 * configured entry is split into its fields with defaults filled in. A reply line becomes a code
 * and a text, and the code is then classed as refused or as ending the connection. The last test
 * cuts claim IDs and reply texts and strips control bytes from arguments.
 */
#include "QVNXGateway/snpp/snpp_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(SnppProtocol, EntryFieldsAndTheirDefaults) {
  struct Case {
    const char* entry;
    std::string host;
    int32_t port;
    bool tls;
    int32_t pages;
    std::string user, password;
    int32_t maxCharacters;
  };
  // An empty field keeps its default, but a port that is not a number gives 0, not 444. The TLS
  // field counts only as exactly "1": "yes" and "1 " both read as false. Page counts of 0 and -2
  // both become -1, and another prefix leaves the whole entry at its defaults.
  const Case cases[] = {
      {"SNPP:pager.example.com", "pager.example.com", 444, false, 1, "", "", -1},
      {"snpp:h:7777:1:3:ann:pw:80", "h", 7777, true, 3, "ann", "pw", 80},
      {"SNPP:h:::::", "h", 444, false, 1, "", "", -1},
      {"SNPP:h:444:yes:0:::0", "h", 444, false, -1, "", "", -1},
      {"SNPP:h:444:1 :-2:::-5", "h", 444, false, -1, "", "", -1},
      {"SNPP:h:abc", "h", 0, false, 1, "", "", -1},
      {"WCTP:h:99:1:3:u:p:80", "", 444, false, 1, "", "", -1},
      {"", "", 444, false, 1, "", "", -1},
  };
  for (const Case& c : cases) {
    SnppEntry e = ParseSnppEntry(c.entry);
    EXPECT_EQ(e.Host, c.host) << c.entry;
    EXPECT_EQ(e.Port, c.port) << c.entry;
    EXPECT_EQ(e.Tls, c.tls) << c.entry;
    EXPECT_EQ(e.PagesPerConnection, c.pages) << c.entry;
    EXPECT_EQ(e.User, c.user) << c.entry;
    EXPECT_EQ(e.Password, c.password) << c.entry;
    EXPECT_EQ(e.MaxCharacters, c.maxCharacters) << c.entry;
  }
}

TEST(SnppProtocol, ReplyLinesAndTheirClasses) {
  struct Case {
    const char* line;
    int32_t code;
    std::string text;
    bool refused;
    bool ends;
  };
  // The text starts after the fourth character and loses the last two, whatever they are: "250 no
  // line end" gives "no line e". The code stops at the first character that is no digit, so "2x0"
  // gives 2.
  const Case cases[] = {
      {"250 Pager ID Accepted\r\n", 250, "Pager ID Accepted", false, false},
      {"250\r\n", -2, "No Response was Received", true, false},  // 5 characters: no reply
      {"250 x\r\n", 250, "x", false, false},
      {"", -2, "No Response was Received", true, false},
      {"421 Too Many Errors, Goodbye\r\n", 421, "Too Many Errors, Goodbye", true, true},
      {"554 Message failed\r\n", 554, "Message failed", true, false},
      {"600 strange\r\n", 600, "strange", false, false},
      {"960 1234 5678 OK, Message Queued\r\n", 960, "1234 5678 OK, Message Queued", false, false},
      {"250 no line end", 250, "no line e", false, false},  // what came before the time-out
      {"2x0 odd code\r\n", 2, "odd code", false, false},
  };
  for (const Case& c : cases) {
    SnppReply r = ParseReplyLine(c.line);
    EXPECT_EQ(r.Code, c.code) << c.line;
    EXPECT_EQ(r.Text, c.text) << c.line;
    EXPECT_EQ(IsRefused(r.Code), c.refused) << c.line;
    EXPECT_EQ(EndsConnection(r.Code), c.ends) << c.line;
  }
}

TEST(SnppProtocol, ClaimIdsReplyTextsAndCleanArguments) {
  // A leading space is dropped, but of the two spaces after "5678" one stays in the ID.
  const std::pair<const char*, const char*> claims[] = {
      {"1234 5678 OK, Message Queued for Delivery", "1234 5678"},
      {" 1234 5678  queued", "1234 5678 "},
      {"77", "77"},
      {"queued", ""},
      {"", ""},
  };
  for (const auto& [text, want] : claims) EXPECT_EQ(ClaimIdOf(text), want) << text;

  // The cut needs something after the first space: "trailing " comes back whole, just like a text
  // without spaces.
  const std::pair<const char*, const char*> words[] = {
      {"1234 5678 On my way", "5678 On my way"},
      {"5678 On my way", "On my way"},
      {"lonely", "lonely"},
      {"trailing ", "trailing "},
      {"", ""},
  };
  for (const auto& [text, want] : words) EXPECT_EQ(AfterFirstWord(text), want) << text;

  EXPECT_EQ(CleanArgument("Yes\r\nSEND"), "YesSEND");
  // The length 8 is given because the text holds a NUL, which would otherwise end it after "a".
  // The literal is split after \x7f since the "d" would be read as another hex digit.
  EXPECT_EQ(CleanArgument(std::string("a\0b\tc\x7f" "d\xe9", 8)), "abcd\xe9");
}

}  // namespace
