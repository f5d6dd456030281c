/*
 * Checks the text encoders, the address rules and the finished message without a relay. The
 * encoders are called directly, while the rest goes through MailMessage and looks at
 * BuildMessage's text or at return codes. The Send calls here are all refused by the checks at its
 * start, so nothing is put on the network.
 */
#include <gtest/gtest.h>

#include "platform/mail/mail.h"
#include "platform/mail/mime_text.h"

namespace qvnx::mail {
namespace {

// In the long-line row, 75 letters plus the "=" of the soft break fill the 76 characters allowed.
// In the escape row, 74 letters leave room for one more character, so the three of "=C3" move on
// together.
TEST(MimeText, QuotedPrintableKeepsLinesShortAndBytesSafe) {
  struct Case {
    const char* label;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "Meeting at 10", "Meeting at 10"},
      {"equals sign", "a=b", "a=3Db"},
      {"utf-8 letters", "caf\xc3\xa9", "caf=C3=A9"},
      {"blank before line end", "end \r\nnext\t", "end=20\r\nnext=09"},
      {"blank inside stays", "a b", "a b"},
      {"long line soft-broken", std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
      {"escape not split", std::string(74, 'x') + "\xc3", std::string(74, 'x') + "=\r\n=C3"},
      {"empty lines kept", "a\r\n\r\nb", "a\r\n\r\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedPrintable(c.in), c.want) << c.label;
}

TEST(MimeText, HeaderTextsAreEncodedAndCannotInjectLines) {
  EXPECT_EQ(EncodeHeaderText("Page from John", 9), "Page from John");
  // CR and LF each become one blank, hence two blanks before "Bcc:", which stays part of the same
  // header value.
  EXPECT_EQ(EncodeHeaderText("x\r\nBcc: evil@example.org", 9), "x  Bcc: evil@example.org");
  EXPECT_EQ(EncodeHeaderText("R\xc3\xa9union", 9), "=?UTF-8?B?UsOpdW5pb24=?=");
  // 46 two-byte letters: the word boundary falls between characters, never inside one.
  std::string many;
  for (int i = 0; i < 46; ++i) many += "\xc3\xa9";
  const std::string encoded = EncodeHeaderText(many, 9);
  // The first fold marks the end of the first word: 44 bytes give 60 base64 characters, and 12 of
  // framing make 72, under the limit of 75.
  const size_t fold = encoded.find("\r\n ");
  ASSERT_NE(fold, std::string::npos);
  EXPECT_LE(fold, 75u);
  EXPECT_EQ(encoded.substr(0, 10), "=?UTF-8?B?");
  EXPECT_EQ(EncodeDisplayName("Smith, \"J\""), "\"Smith, \\\"J\\\"\"");
  EXPECT_EQ(EncodeDisplayName(""), "");
  EXPECT_EQ(NormalizeLineEnds("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
}

TEST(MailMessage, RefusesAddressesThatCouldChangeTheDialogue) {
  struct Case {
    std::string address;
    bool ok;
  };
  // The rows with line breaks or angle brackets would end the address early and begin a command of
  // their own. The last row passes its length so that the zero byte and what follows it stay in
  // the string.
  const Case cases[] = {
      {"5551234@pager.example.com", true},
      {"first.last+tag@example.org", true},
      {"", false},
      {"a@b\r\nRCPT TO:<x@y>", false},
      {"a@b\nDATA", false},
      {"<>", false},
      {"<a@b>", false},
      {"a@b>", false},
      {"a b@c", false},
      {"caf\xe9@example.org", false},
      {std::string("a\0b@c", 5), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptableAddress(c.address), c.ok) << c.address;
    MailMessage m;
    EXPECT_EQ(m.AddRecipient("", c.address), c.ok ? 0 : kErrorBadAddress) << c.address;
  }
  MailMessage none;
  EXPECT_EQ(none.Send(), kErrorBadAddress) << "no recipient";
  MailMessage bad_sender;
  ASSERT_EQ(bad_sender.AddRecipient("", "a@example.org"), 0);
  // The setter takes any text, so the refusal can come only from Send. The valid recipient above
  // is needed to get past the recipient check, which comes first.
  bad_sender.SetFromAddress("me@example.org>\r\nRSET");
  EXPECT_EQ(bad_sender.Send(), kErrorBadAddress);
  EXPECT_FALSE(bad_sender.LastErrorText().empty());
}

TEST(MailMessage, BuildsHeadersAndBodyInTheRightCharset) {
  MailMessage ascii;
  ascii.SetFromName("Help Desk");
  ascii.SetFromAddress("desk@example.org");
  ASSERT_EQ(ascii.AddRecipient("", "5551234@pager.example.com"), 0);
  // The name and address of this recipient belong in the envelope alone, so neither a To nor a Cc
  // line may show them.
  ASSERT_EQ(ascii.AddRecipient("Bcc Person", "hidden@example.org", RecipientType::kBcc), 0);
  ascii.SetBody("Server down\nCall 555");
  const std::string a = ascii.BuildMessage();
  EXPECT_NE(a.find("From: \"Help Desk\" <desk@example.org>\r\n"), std::string::npos) << a;
  EXPECT_NE(a.find("To: 5551234@pager.example.com\r\n"), std::string::npos) << a;
  EXPECT_EQ(a.find("hidden@example.org"), std::string::npos) << "Bcc stays out of the headers";
  // No subject was set; the header is still written, with an empty value.
  EXPECT_NE(a.find("Subject: \r\n"), std::string::npos) << a;
  EXPECT_NE(a.find("charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\nServer down\r\nCall 555\r\n"),
            std::string::npos)
      << a;

  // The bytes change length on the way to UTF-8: 0xE9 becomes C3 A9, the dash 0x96 becomes E2 80
  // 93 and the euro sign 0x80 becomes E2 82 AC. The expected texts below show these as base64 in
  // headers and as =XX in the body.
  MailMessage accented;  // Windows-1252 texts
  ASSERT_EQ(accented.AddRecipient("Jos\xe9", "jose@example.org"), 0);
  accented.SetSubject("R\xe9union \x80");
  accented.SetBody("Caf\xe9 \x96 5\x80");
  const std::string b = accented.BuildMessage();
  EXPECT_NE(b.find("To: =?UTF-8?B?Sm9zw6k=?= <jose@example.org>\r\n"), std::string::npos) << b;
  EXPECT_NE(b.find("Subject: =?UTF-8?B?UsOpdW5pb24g4oKs?=\r\n"), std::string::npos) << b;
  EXPECT_NE(b.find("charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nCaf=C3=A9 =E2=80=93 5=E2=82=AC\r\n"),
            std::string::npos)
      << b;
  EXPECT_EQ(b.find("From:"), std::string::npos) << "no sender: no From header";
}

}  // namespace
}  // namespace qvnx::mail
