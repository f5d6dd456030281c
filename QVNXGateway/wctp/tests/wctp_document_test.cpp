/*
 * Checks the text side of WCTP without any network: filling the request templates, reading a
 * response body into its values, and turning those values into a result code, an event or a
 * delivery status. Reading goes in two steps, as in the engine: ReadWctpResponse parses the body
 * once, and ReadSubmitResult or ReadQueryStatus then judges what it found. The functions get
 * everything as arguments, so the cases need no fixture and no order.
 */
#include <gtest/gtest.h>

#include "QVNXGateway/wctp/wctp_document.h"
#include "QVNXGateway/wctp/wctp_events.h"
#include "QVNXGateway/wctp/wctp_response.h"

namespace {

TEST(WctpDocument, EscapesEveryMarkupCharacterAndDropsBytesXmlCannotCarry) {
  // The control byte case gives its length, 9, explicitly. Its literal is split after \x1f because
  // the "b" that follows is a hexadecimal digit and would otherwise join the escape. Bytes 01 and
  // 1f are dropped, while tab, carriage return and line feed stay.
  struct Case {
    std::string in, want;
  } const cases[] = {
      {"Tom & Jerry", "Tom &#x26; Jerry"},
      {"a<b>c", "a&#x3c;b&#x3e;c"},
      {"say \"hi\" it's", "say &#x22;hi&#x22; it&#x27;s"},
      {"&#x26;", "&#x26;#x26;"},  // an escaped text is escaped again, not taken as markup
      {std::string("a\x01\x1f" "b\tc\r\nd", 9), "ab\tc\r\nd"},
      {"caf\xE9", "caf\xE9"},  // single-byte text; converted to UTF-8 with the whole document
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.in), c.want) << c.in;
}

TEST(WctpDocument, SendDocumentFillsEveryPlaceholderOnceAndNeverRescansAValue) {
  // Holds one placeholder twice, an unknown one that must stay, and percent signs that belong to
  // none. In "%%%UserID%%" the first sign is kept as text and the placeholder starts at the
  // second.
  const std::string templateText =
      "<a r=\"%%allowresponse%%\" n=\"%%allowresponse%%\" u=\"%%UserID%%\" p=\"%%Password%%\" t=\"%%timestamp%%\" "
      "to=\"%%pagerid%%\">%%message%%</a>\n%%responses%%%%other%% 100%% %%%UserID%%";
  ReplyChoiceList choices{"Yes", "No & <never>"};
  WctpSendValues v;
  v.AllowResponse = true;
  v.SenderId = "me\"x";
  v.SecurityCode = "s'c";
  v.Timestamp = "2024-01-02T03:04:05";
  v.Pin = "555";
  // A value that looks like placeholders must come out unchanged; otherwise a sender could pull
  // the PIN or the choices into the text.
  v.Message = "hi %%pagerid%% %%responses%%";
  v.ReplyChoices = &choices;
  // No wctp-Alphanumeric element: the choices stand where the template says.
  EXPECT_EQ(BuildSendDocument(templateText, v),
            "<a r=\"true\" n=\"true\" u=\"me&#x22;x\" p=\"s&#x27;c\" t=\"2024-01-02T03:04:05\" to=\"555\">"
            "hi %%pagerid%% %%responses%%</a>\n"
            "<wctp-Choice>Yes</wctp-Choice>\r\n<wctp-Choice>No &#x26; &#x3c;never&#x3e;</wctp-Choice>\r\n"
            "%%other%% 100%% %me&#x22;x");

  ReplyChoiceList none;
  // No list and an empty list must behave alike: the placeholder vanishes and the
  // wctp-Alphanumeric element stays as the template has it.
  for (const ReplyChoiceList* list : std::initializer_list<const ReplyChoiceList*>{nullptr, &none}) {
    v.AllowResponse = false;
    v.ReplyChoices = list;
    EXPECT_EQ(BuildSendDocument("[%%allowresponse%%|%%responses%%]", v), "[false|]");
    EXPECT_EQ(BuildSendDocument("<p><wctp-Alphanumeric>%%message%%</wctp-Alphanumeric>\n%%responses%%</p>", v),
              "<p><wctp-Alphanumeric>hi %%pagerid%% %%responses%%</wctp-Alphanumeric>\n</p>");
  }
  // An empty template gives an empty document, which is what the engine posts when the template
  // file cannot be read.
  EXPECT_EQ(BuildSendDocument("", v), "");
}

// With choices, the first closed wctp-Alphanumeric becomes a wctp-MCR holding the text and then
// the choices. The %%responses%% placeholders before and after it are emptied, so no choice
// appears twice, and a later wctp-Alphanumeric is left as it is.
TEST(WctpDocument, ReplyChoicesMakeTheAlphanumericElementAMultipleChoiceOne) {
  ReplyChoiceList choices{"Yes", "No & <never>"};
  WctpSendValues v;
  v.Message = "Lunch %%responses%% & more?";
  v.ReplyChoices = &choices;
  EXPECT_EQ(BuildSendDocument("<p>%%responses%%\n  <wctp-Alphanumeric>%%message%%</wctp-Alphanumeric>\n"
                              "%%responses%%  </p><wctp-Alphanumeric>x</wctp-Alphanumeric>",
                              v),
            "<p>\n  <wctp-MCR>\r\n<wctp-MessageText>Lunch %%responses%% &#x26; more?</wctp-MessageText>\r\n"
            "<wctp-Choice>Yes</wctp-Choice>\r\n<wctp-Choice>No &#x26; &#x3c;never&#x3e;</wctp-Choice>\r\n"
            "</wctp-MCR>\n  </p><wctp-Alphanumeric>x</wctp-Alphanumeric>");
  // An element that is not closed is left alone.
  EXPECT_EQ(BuildSendDocument("<wctp-Alphanumeric>%%message%%|%%responses%%", v),
            "<wctp-Alphanumeric>Lunch %%responses%% &#x26; more?|"
            "<wctp-Choice>Yes</wctp-Choice>\r\n<wctp-Choice>No &#x26; &#x3c;never&#x3e;</wctp-Choice>\r\n");
}

TEST(WctpDocument, QueryDocumentAndTimestamp) {
  // %%message%% is no placeholder of a query, so it stays as text. The tracking number is escaped
  // like any other value.
  EXPECT_EQ(BuildQueryDocument("%%UserID%%/%%pagerid%%/%%trackingnumber%%/%%message%%", "3152601", "77",
                               "T<1>&2"),
            "3152601/77/T&#x3c;1&#x3e;&#x26;2/%%message%%");
  EXPECT_EQ(WctpTimestamp(0), "1970-01-01T00:00:00");
  EXPECT_EQ(WctpTimestamp(1700000000), "2023-11-14T22:13:20");  // UTC whatever the local zone
}

// Wraps the given elements in the root element that ReadWctpResponse demands, so a case needs to
// show only what it is about.
std::string Operation(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<wctp-Operation wctpVersion=\"wctp-dtd-v1r3\">" + inner + "</wctp-Operation>";
}

TEST(WctpResponse, OnlyWellFormedWctpOperationsAreResponses) {
  // The refused bodies include two that carry code 200 in plain sight and one that would yield it
  // through its own entity, so a reader that skipped the checks would report success.
  struct Case {
    const char* label;
    std::string body;
    bool isWctp;
  } const cases[] = {
      {"operation", Operation("<wctp-Success successCode=\"200\"/>"), true},
      {"external DOCTYPE, not loaded",
       "<!DOCTYPE wctp-Operation SYSTEM \"http://dtd.wctp.org/wctp-dtd-v1r3.dtd\"><wctp-Operation/>", true},
      {"DOCTYPE with declarations of its own",
       "<!DOCTYPE wctp-Operation [<!ENTITY c \"200\">]><wctp-Operation><x successCode=\"&c;\"/></wctp-Operation>",
       false},
      {"another root", "<wctp-Success successCode=\"200\"/>", false},
      {"not well-formed", "<wctp-Operation><wctp-Success successCode=\"200\">", false},
      {"HTML", "<html><body>Service Unavailable</body></html>", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    const WctpResponse r = ReadWctpResponse(c.body);
    EXPECT_EQ(r.IsWctp, c.isWctp) << c.label;
    if (!c.isWctp) {
      // A rejected body must leave no values behind, as a caller might look at the code without
      // asking IsWctp first.
      EXPECT_FALSE(r.SuccessCode) << c.label;
    }
  }
}

TEST(WctpResponse, ValuesAreReadWhereverAndHoweverTheServerWritesThem) {
  // Each value has a decoy or a second candidate. The code 500 stands in a comment and 403 in
  // CDATA, so neither counts; of 402 and 9, and of T&1 and T2, the first in the document wins. The
  // reply text joins its CDATA and plain parts and loses the blanks at both ends.
  const WctpResponse r = ReadWctpResponse(Operation(
      "<!-- successCode=\"500\" --><a><![CDATA[errorCode=\"403\"]]></a>"
      "<wctp-SubmitClientResponse trackingNumber = 'T&amp;1'><wctp-Failure errorCode\t=\n'402' "
      "errorText=\"caf&#xE9; &lt;x&gt;\"/></wctp-SubmitClientResponse><b trackingNumber=\"T2\" errorCode=\"9\"/>"
      "<n type=\"delivered\"/><wctp-Alphanumeric>\r\n  <![CDATA[On <my> way]]> &amp; fast \n</wctp-Alphanumeric>"
      "<wctp-Alphanumeric>second</wctp-Alphanumeric>"));
  ASSERT_TRUE(r.IsWctp);
  EXPECT_FALSE(r.SuccessCode) << "comments are not markup";
  EXPECT_EQ(r.ErrorCode.value_or("-"), "402") << "CDATA is not markup; the first value counts";
  // The character reference &#xE9; comes back as the single byte E9, not as the two bytes of
  // UTF-8.
  EXPECT_EQ(r.ErrorText.value_or("-"), "caf\xE9 <x>") << "references resolved, in the program's code page";
  EXPECT_EQ(r.TrackingNumber.value_or("-"), "T&1");
  EXPECT_FALSE(r.Delivered) << "the type is matched exactly";
  EXPECT_EQ(r.Alphanumeric.value_or("-"), "On <my> way & fast");
}

TEST(WctpResponse, SubmitResultPrefersSuccessCodeThenErrorCode) {
  // Two rows give 0 for different reasons. Without any code the last text keeps its earlier value,
  // while a success code that is no number reads as 0 and still sets the text to "None".
  struct Case {
    const char* label;
    std::string inner;
    int32_t code;
    std::string lastText;
  } const cases[] = {
      {"success", "<wctp-Success successCode=\"200\" successText=\"Accepted\"/>", 200, "None"},
      {"success and error", "<e errorCode=\"403\" errorText=\"x\"/><s successCode='219'/>", 219, "None"},
      {"error without text", "<wctp-Failure errorCode=\"401\"/>", 401, "None"},
      {"error with text", "<wctp-Failure errorCode=\"403\" errorText=\"Barred &amp; gone\"/>", 403, "Barred & gone"},
      {"no code", "<wctp-SubmitRequestResponse/>", 0, "before"},
      {"code that reads as 0", "<s successCode=\"OK\"/>", 0, "None"},
      {"blanks before the digits", "<s successCode=\" 200 \"/>", 200, "None"},
  };
  for (const Case& c : cases) {
    // A marker that no response contains, so the no-code row can show that the text was not
    // touched.
    std::string lastText = "before";
    EXPECT_EQ(ReadSubmitResult(ReadWctpResponse(Operation(c.inner)), lastText), c.code) << c.label;
    EXPECT_EQ(lastText, c.lastText) << c.label;
  }
}

TEST(WctpResponse, EveryResultCodeMapsToItsEvent) {
  // Where counts is set, events rise with the codes: 404 to 410 give 2004 to 2010, and 500 to 504
  // give 2016 to 2020. Codes 400 to 403 run the other way, from 2003 down to 2000, and need a row
  // each. The codes just outside the ranges must fall to 2021.
  struct Case {
    int32_t first, last;
    uint32_t event;  // event of `first`; the range counts up from it (0: accepted)
    bool counts;
  } const cases[] = {
      {200, 200, 0, false},     {219, 219, 0, false},     {0, 0, 2022, false},      {300, 304, 2011, true},
      {400, 400, 2003, false},  {401, 401, 2002, false},  {402, 402, 2001, false},  {403, 403, 2000, false},
      {404, 410, 2004, true},   {500, 504, 2016, true},   {201, 201, 2021, false},  {305, 305, 2021, false},
      {411, 411, 2021, false},  {505, 505, 2021, false},  {-1, -1, 2021, false},
  };
  for (const Case& c : cases) {
    for (int32_t code = c.first; code <= c.last; ++code) {
      // For code 302 this is 2011 + (302 - 300) = 2013. Accepted codes keep 0, which must not go
      // through WctpEvent.
      const uint32_t number = c.event == 0 ? 0 : c.event + (c.counts ? static_cast<uint32_t>(code - c.first) : 0);
      EXPECT_EQ(WctpResultEvent(code), number == 0 ? 0 : WctpEvent(number)) << "code " << code;
    }
  }
}

TEST(WctpResponse, QueryStatusReadsDeliveryAndReply) {
  // A reply implies delivery: the replied rows expect both flags although their bodies contain no
  // DELIVERED notification.
  struct Case {
    const char* label;
    std::string inner;
    int delivered, replied;
    std::string text;
  } const cases[] = {
      {"nothing yet", "<wctp-Notification type=\"QUEUED\"/>", 0, 0, ""},
      {"delivered", "<wctp-Notification type='DELIVERED'/>", 1, 0, ""},
      {"replied", "<wctp-Alphanumeric>\nOn my way &amp; fast\n</wctp-Alphanumeric>", 1, 1, "On my way & fast"},
      {"replied in CDATA", "<wctp-Alphanumeric><![CDATA[Yes & <maybe>]]></wctp-Alphanumeric>", 1, 1, "Yes & <maybe>"},
      {"lower-case type is not it", "<n type=\"delivered\"/>", 0, 0, ""},
  };
  for (const Case& c : cases) {
    WctpQueryStatus s = ReadQueryStatus(ReadWctpResponse(Operation(c.inner)));
    EXPECT_EQ(s.Delivered, c.delivered) << c.label;
    EXPECT_EQ(s.Replied, c.replied) << c.label;
    EXPECT_EQ(s.ReplyText, c.text) << c.label;
  }
  // The notification alone would count as delivered, but without the wctp-Operation root it is
  // ignored.
  const WctpQueryStatus none = ReadQueryStatus(ReadWctpResponse("<n type=\"DELIVERED\"/>"));
  EXPECT_EQ(none.Delivered, 0) << "not a WCTP response";
}

}  // namespace
