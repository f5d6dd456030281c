#include <gtest/gtest.h>

#include "QVNXGateway/wctp/wctp_document.h"
#include "QVNXGateway/wctp/wctp_events.h"
#include "QVNXGateway/wctp/wctp_response.h"

namespace {

TEST(WctpDocument, EscapesEveryMarkupCharacterAndDropsBytesXmlCannotCarry) {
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
  v.Message = "hi %%pagerid%% %%responses%%";
  v.ReplyChoices = &choices;
  EXPECT_EQ(BuildSendDocument(templateText, v),
            "<a r=\"true\" n=\"true\" u=\"me&#x22;x\" p=\"s&#x27;c\" t=\"2024-01-02T03:04:05\" to=\"555\">"
            "hi %%pagerid%% %%responses%%</a>\n"
            "<wctp-Choice>\r\nYes\r\n</wctp-Choice>\r\n<wctp-Choice>\r\nNo &#x26; &#x3c;never&#x3e;\r\n</wctp-Choice>\r\n"
            "%%other%% 100%% %me&#x22;x");

  ReplyChoiceList none;
  for (const ReplyChoiceList* list : std::initializer_list<const ReplyChoiceList*>{nullptr, &none}) {
    v.AllowResponse = false;
    v.ReplyChoices = list;
    EXPECT_EQ(BuildSendDocument("[%%allowresponse%%|%%responses%%]", v), "[false|]");
  }
  EXPECT_EQ(BuildSendDocument("", v), "");
}

TEST(WctpDocument, QueryDocumentAndTimestamp) {
  EXPECT_EQ(BuildQueryDocument("%%UserID%%/%%pagerid%%/%%trackingnumber%%/%%message%%", "3152601", "77",
                               "T<1>&2"),
            "3152601/77/T&#x3c;1&#x3e;&#x26;2/%%message%%");
  EXPECT_EQ(WctpTimestamp(0), "1970-01-01T00:00:00");
  EXPECT_EQ(WctpTimestamp(1700000000), "2023-11-14T22:13:20");  // UTC whatever the local zone
}

TEST(WctpResponse, AttributeAndElementScans) {
  struct Case {
    const char* label;
    std::string response, opening;
    bool found;
    std::string want;
  } const cases[] = {
      {"attribute", "<x successCode=\"200\" successText=\"OK\"/>", "successCode=\"", true, "200"},
      {"first of two", "<a trackingNumber=\"1\"/><b trackingNumber=\"2\"/>", "trackingNumber=\"", true, "1"},
      {"empty value", "<a errorText=\"\"/>", "errorText=\"", true, ""},
      {"no closing quote", "<a errorText=\"abc", "errorText=\"", false, ""},
      {"missing", "<a/>", "errorText=\"", false, ""},
      {"element trimmed", "<wctp-Alphanumeric>  \nOn my way \n\n</wctp-Alphanumeric>", "<wctp-Alphanumeric>",
       true, "\nOn my way"},
      {"element CR LF", "<wctp-Alphanumeric>Yes\r\n</wctp-Alphanumeric>", "<wctp-Alphanumeric>", true, "Yes"},
      {"element ends at any wctp close", "<wctp-Alphanumeric>a<b/>c</wctp-X></wctp-Alphanumeric>",
       "<wctp-Alphanumeric>", true, "a<b/>c"},
      {"element unclosed", "<wctp-Alphanumeric>abc", "<wctp-Alphanumeric>", false, ""},
  };
  for (const Case& c : cases) {
    std::string got = "unchanged";
    const bool found = c.opening.front() == '<' ? GetElementText(c.response, c.opening, got)
                                                : GetAttributeValue(c.response, c.opening, got);
    EXPECT_EQ(found, c.found) << c.label;
    if (c.found) {
      EXPECT_EQ(got, c.want) << c.label;
    }
  }
}

TEST(WctpResponse, XmlTextResolvesReferencesAndConvertsToTheCodePage) {
  EXPECT_EQ(XmlText("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;"), "a & b <c> \"d\" 'e'");
  EXPECT_EQ(XmlText("&#x26;&#60;&#xE9;caf\xC3\xA9"), "&<\xE9" "caf\xE9");
  EXPECT_EQ(XmlText("&unknown; & &#xZZ; &#0; &"), "&unknown; & &#xZZ; &#0; &");
}

TEST(WctpResponse, SubmitResultPrefersSuccessCodeThenErrorCode) {
  struct Case {
    const char* label;
    std::string response;
    int32_t code;
    std::string lastText;
  } const cases[] = {
      {"success", "<wctp-Success successCode=\"200\" successText=\"Accepted\"/>", 200, "None"},
      {"success and error", "<s successCode=\"219\"/><e errorCode=\"403\" errorText=\"x\"/>", 219, "None"},
      {"error without text", "<wctp-Failure errorCode=\"401\"/>", 401, "None"},
      {"error with text", "<wctp-Failure errorCode=\"403\" errorText=\"Barred &amp; gone\"/>", 403, "Barred & gone"},
      {"no code", "<html>Not found</html>", 0, "before"},
      {"code that reads as 0", "<s successCode=\"OK\"/>", 0, "None"},
  };
  for (const Case& c : cases) {
    std::string lastText = "before";
    EXPECT_EQ(ReadSubmitResult(c.response, lastText), c.code) << c.label;
    EXPECT_EQ(lastText, c.lastText) << c.label;
  }
}

TEST(WctpResponse, EveryResultCodeMapsToItsEvent) {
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
      const uint32_t number = c.event == 0 ? 0 : c.event + (c.counts ? static_cast<uint32_t>(code - c.first) : 0);
      EXPECT_EQ(WctpResultEvent(code), number == 0 ? 0 : WctpEvent(number)) << "code " << code;
    }
  }
}

TEST(WctpResponse, QueryStatusReadsDeliveryAndReply) {
  struct Case {
    const char* label;
    std::string response;
    int delivered, replied;
    std::string text;
  } const cases[] = {
      {"nothing yet", "<wctp-Notification type=\"QUEUED\"/>", 0, 0, ""},
      {"delivered", "<wctp-Notification type=\"DELIVERED\"/>", 1, 0, ""},
      {"replied", "<wctp-Alphanumeric>\nOn my way &amp; fast\n</wctp-Alphanumeric>", 1, 1, "On my way & fast"},
      {"lower-case type is not it", "<n type=\"delivered\"/>", 0, 0, ""},
  };
  for (const Case& c : cases) {
    WctpQueryStatus s = ReadQueryStatus(c.response);
    EXPECT_EQ(s.Delivered, c.delivered) << c.label;
    EXPECT_EQ(s.Replied, c.replied) << c.label;
    EXPECT_EQ(s.ReplyText, c.text) << c.label;
  }
}

}  // namespace
