/*
 * Checks the text helpers one at a time, with tables of inputs and exact results: format codes,
 * the forwarding and signature cuts, numeric characters, control bytes, accent folding and reply
 * tags. Several helpers change their string in place, so those tests work on a copy of the row's
 * text.
 */
#include "QVNXGateway/flow/message_text.h"

#include <gtest/gtest.h>

#include "QVNXGateway/flow/tests/flow_test_support.h"

namespace {

using namespace message_text;

TEST(MessageText, FormatCodesAreReplacedInOrder) {
  flow_test::ScopedTimeZone tz("UTC0");
  const time_t now = flow_test::LocalTime(2024, 3, 5, 14, 7, 9);
  // The codes are replaced step by step over the whole string: %f before %s, and %s before %F. A
  // sender of "%s and %f" thus gets its %s filled but keeps its %f, and a subject of "%F" turns
  // into the sender. %m is left standing for the caller.
  struct Row {
    const char* format;
    const char* sender;
    const char* subject;
    const char* want;
  } rows[] = {
      {"From %f Sub:%s Msg:%m", "Ann", "Hi 5", "From Ann Sub:Hi 5 Msg:%m"},
      {"%F|%S|%T|%D", "Ann", "Hi", "Ann|Hi|14:07:09|03/05/24"},
      {"%t %d %f%f", "x", "y", "14:07:09 03/05/24 xx"},
      // A code inside an inserted value is replaced by a later step, but not by its own step.
      {"%f", "%s and %f", "S", "S and %f"},
      {"%s", "N", "%F", "N"},
      {"no codes", "N", "S", "no codes"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ApplyFormatCodes(r.format, r.sender, r.subject, now), r.want) << r.format;
  }
}

TEST(MessageText, ForwardingCut) {
  // The cut needs text in front of the marker. What follows it is kept without the punctuation,
  // blanks and line breaks that come first, so "Rule:  \n \r Hi there" leaves "Hi there".
  struct Row {
    std::string body;
    std::string want;
  } rows[] = {
      {"x Auto forwarded by a Rule\r\nHello", "Hello"},
      {"Auto forwarded by a Rule\r\nHello", "Auto forwarded by a Rule\r\nHello"},  // at 0: unchanged
      {"x Auto forwarded by a Rule", "x Auto forwarded by a Rule"},
      {"  x Auto forwarded by a Rule", "x Auto forwarded by a Rule"},  // nothing follows: only trimmed
      {"x Auto forwarded by a Rule:  \n \r Hi there", "Hi there"},
      {"x Auto forwarded by a Rule!", ""},
      {"plain body", "plain body"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(CutAutoForward(r.body), r.want) << r.body;
}

TEST(MessageText, SignatureCutAndNumericCharacters) {
  struct Row {
    const char* text;
    const char* separator;
    const char* want;
  } rows[] = {
      {"Hello--Bob", "--", "Hello"},
      {"--Bob", "--", "NO MESSAGE CONTENT"},
      {"Hello", "--", "Hello"},
      {"Hello--Bob", "", "Hello--Bob"},
      {"a--b--c", "--", "a"},
  };
  for (const Row& r : rows) {
    std::string text = r.text;
    CutAutoSignature(text, r.separator);
    EXPECT_EQ(text, r.want) << r.text;
  }
  // Digits, # and * are kept in their order. The result may be empty; the 01234567 seen in message
  // records is not put in here.
  EXPECT_EQ(NumericCharacters("Call 555-1212 #4*x9"), "5551212#4*9");
  EXPECT_EQ(NumericCharacters("none"), "");
}

TEST(MessageText, DropControlBytesKeepsLowAndHighBytes) {
  // The dropped range runs from 0x0E to 0x1F, and its neighbours 0x0D and 0x20 stay. 0x80 and 0xFF
  // are included because they are negative where char is signed.
  std::string text = "a\x01\x0d\x0e\x1f\x20\x80\xff";
  DropControlBytes(text);
  EXPECT_EQ(text, "a\x01\x0d\x20\x80\xff");
}

TEST(MessageText, FoldAccentsOnEveryByte) {
  // Every byte of 0xC0-0xFF and what it becomes (unchanged when the letter has no plain form).
  const std::string want =
      "AAAAAAACEEEEIIII"
      "DNOOOOO\xD7\xD8UUUUY\xDE\xDF"
      "aaaaaa\xE6\xE7"
      "eeeeiiii"
      "\xF0nooooo\xF7\xF8uuuuy\xFEy";
  std::string text;
  // The counter is an int because an unsigned char could never exceed 0xFF and the loop would not
  // end.
  for (int b = 0xC0; b <= 0xFF; ++b) text.push_back(static_cast<char>(b));
  FoldAccents(text);
  EXPECT_EQ(text, want);
  std::string other = "plain \x80\x9f\xbf text";
  FoldAccents(other);
  EXPECT_EQ(other, "plain \x80\x9f\xbf text");
}

TEST(MessageText, ReplyTags) {
  // A closed tag cuts the text from its bracket to the end, including anything behind the tag. An
  // unclosed one changes nothing. [REPLY: wins even over an earlier [Reply:, and empty choices are
  // skipped.
  struct Row {
    const char* text;
    const char* want;
    std::vector<std::string> choices;
  } rows[] = {
      {"Meet? [Reply:Yes,No, Maybe]", "Meet? ", {"Yes", "No", " Maybe"}},
      {"Meet? [Reply:Yes,No", "Meet? [Reply:Yes,No", {}},
      {"a [Reply:x] b [REPLY:y] c", "a [Reply:x] b ", {"y"}},
      {"a [reply:x] b [Reply:y]", "a ", {"x"}},
      {"[REPLY:,,a,,b,]tail", "", {"a", "b"}},
      {"[REPLY:]", "", {}},
      {"no tag", "no tag", {}},
      {"[RePlY:a]", "[RePlY:a]", {}},
  };
  for (const Row& r : rows) {
    std::string text = r.text;
    std::vector<std::string> choices;
    ParseReplyTags(text, choices);
    EXPECT_EQ(text, r.want) << r.text;
    EXPECT_EQ(choices, r.choices) << r.text;
  }
}

}  // namespace
