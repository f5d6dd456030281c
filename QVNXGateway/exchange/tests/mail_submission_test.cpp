// Receipt and reply mails through MTS-IN: what reaches the transfer agent's spool, the recipients that
// make no mail, and the primary SMTP address of an entry.

#include "QVNXGateway/exchange/mail_submission.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/exchange/smtp_address.h"
#include "QVNXGateway/exchange/tests/exchange_fixture.h"

namespace {

using namespace exchange_testing;
using mapi::PropTag;

using SubmitMailTest = ExchangeTest;

// A device that no contact holds: its mails come from its own address (which holds no secret).
constexpr const char* kDevice = "A/TAP:5551234/123///80/0/0/ffffff/ffffff";

// Follows one mail from the call to the spool. The sender's name and device address go into an
// envelope, the subject and body into a message embedded in it, and the recipient's name is
// resolved against the directory. The envelope passes through MTS-IN and must be found afterwards
// in the submitted folder alone.
TEST_F(SubmitMailTest, SubmitsAnEnvelopeWithTheMailEmbeddedToTheNamedUser) {
  AddUser("Ann Smith", "asmith");
  AddUser("Ann Smithers", "asmithers");  // a longer name with the same beginning is not taken

  ASSERT_EQ(SubmitMailToExchange("Ann's Pager", kDevice, "Ann Smith", "Text Message Delivery Receipt",
                                 "Your message has been received by 5551234"),
            S_OK);

  EXPECT_TRUE(InMtsIn().empty());  // deleted after submission
  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 1u);
  const mapi::MessageData& envelope = spool[0];
  // The envelope names the sender in the originator properties, while the embedded mail below uses
  // the sender and representing ones. Both sets have to agree, so they are checked separately.
  const std::vector<std::pair<PropTag, std::string>> envelopeTexts = {
      {mapi::PR_MESSAGE_CLASS, "ENVELOPE.IPM"},
      {mapi::PR_ORIGINATOR_NAME, "Ann's Pager"},
      {mapi::PR_ORIGINATOR_ADDR, kDevice},
      {mapi::PR_ORIGINATOR_ADDRTYPE, "QVNX"},
  };
  for (const auto& [tag, text] : envelopeTexts) EXPECT_EQ(Text(envelope.props, tag), text) << std::hex << tag;
  // Long gives -999 for a property that is not there, so a missing flag cannot pass as a false
  // one.
  EXPECT_EQ(Long(envelope.props, mapi::PR_DELETE_AFTER_SUBMIT), 1);

  // A fatal check, because the next line indexes the list; the same holds for the pointer check
  // before the embedded message is dereferenced.
  ASSERT_EQ(envelope.attachments.size(), 1u);
  const mapi::AttachmentData& attachment = envelope.attachments[0];
  EXPECT_EQ(attachment.number, 0);
  EXPECT_EQ(Long(attachment.props, mapi::PR_ATTACH_METHOD), mapi::ATTACH_EMBEDDED_MSG);
  ASSERT_NE(attachment.embedded, nullptr);
  const mapi::MessageData& content = *attachment.embedded;
  const std::vector<std::pair<PropTag, std::string>> contentTexts = {
      {mapi::PR_MESSAGE_CLASS, "IPM.NOTE"},
      {mapi::PR_SENDER_NAME, "Ann's Pager"},
      {mapi::PR_SENDER_ADDRTYPE, "QVNX"},
      {mapi::PR_SENDER_EMAIL_ADDRESS, kDevice},
      {mapi::PR_SENT_REPRESENTING_NAME, "Ann's Pager"},
      {mapi::PR_SENT_REPRESENTING_ADDRTYPE, "QVNX"},
      {mapi::PR_SUBJECT, "Text Message Delivery Receipt"},
      {mapi::PR_BODY, "Your message has been received by 5551234"},
  };
  for (const auto& [tag, text] : contentTexts) EXPECT_EQ(Text(content.props, tag), text) << std::hex << tag;

  // Both carry the one resolved recipient: the directory entry, to, number 1.
  for (const mapi::MessageData* m : {&envelope, &content}) {
    // The recipient row is compared with what AddUser stored: the address is the legacy DN built
    // from the alias "asmith", which also tells this entry from "asmithers".
    ASSERT_EQ(m->recipients.size(), 1u);
    const mapi::PropList& r = m->recipients[0].props;
    EXPECT_EQ(Text(r, mapi::PR_DISPLAY_NAME), "Ann Smith");
    EXPECT_EQ(Text(r, mapi::PR_ADDRTYPE), "EX");
    EXPECT_EQ(Text(r, mapi::PR_EMAIL_ADDRESS), "/o=Org/ou=Site/cn=Recipients/cn=asmith");
    EXPECT_NE(mapi::FindProp(r, mapi::PR_ENTRYID), nullptr);
    EXPECT_EQ(Long(r, mapi::PR_RECIPIENT_TYPE), mapi::MAPI_TO);
    EXPECT_EQ(Long(r, mapi::PR_RECIPIENT_NUMBER), 1);
  }
}

// With both entries present, a name cut to 98 characters would still resolve and give S_OK. The
// wrong recipient would show only in the display name, which is why the last check compares it
// with the full 120 characters.
TEST_F(SubmitMailTest, ANameOverNinetyEightCharactersIsResolvedInFull) {
  const std::string longName(120, 'x');
  AddUser(longName, "long");
  AddUser(longName.substr(0, 98), "short");  // what a cut name would find

  ASSERT_EQ(SubmitMailToExchange("Pager", "1", longName, "Reply from Text Message Device", "yes"), S_OK);
  std::vector<mapi::MessageData> spool = Submitted();
  ASSERT_EQ(spool.size(), 1u);
  ASSERT_EQ(spool[0].recipients.size(), 1u);
  EXPECT_EQ(Text(spool[0].recipients[0].props, mapi::PR_DISPLAY_NAME), longName);
}

// Resolution has to end in exactly one entry. The two entries called Bob Jones differ in alias but
// share the display name, so that name is ambiguous, while "Ann" is just the beginning of a name
// and counts as not found.
TEST_F(SubmitMailTest, ARecipientThatDoesNotResolveToOneEntryMakesNoMail) {
  AddUser("Ann Smith", "asmith");
  AddUser("Bob Jones", "bjones1");
  AddUser("Bob Jones", "bjones2");
  struct Case {
    const char* toName;
    HRESULT expected;
  } cases[] = {
      {"Nobody", mapi::MAPI_E_NOT_FOUND},
      {"Ann", mapi::MAPI_E_NOT_FOUND},  // only an exact name counts
      {"Bob Jones", mapi::MAPI_E_AMBIGUOUS_RECIP},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubmitMailToExchange("Pager", "1", c.toName, "s", "b"), c.expected) << c.toName;
  }
  // "Ann Smith" would resolve, so the E_FAIL comes from the directory itself and must reach the
  // caller unchanged.
  source_->FailNextCalls(1, E_FAIL);
  EXPECT_EQ(SubmitMailToExchange("Pager", "1", "Ann Smith", "s", "b"), E_FAIL);

  // Checked after the three unresolved names and the directory failure, so a message left by one
  // of these four calls would show here.
  EXPECT_TRUE(Submitted().empty());
  EXPECT_TRUE(InMtsIn().empty());  // nothing half-built left behind
}

// The recipient may be given as an address of type EX instead of a display name, with or without
// square brackets. It is matched with the entry's legacy DN, and the resulting row must be the
// same as if the name had been used.
TEST_F(SubmitMailTest, ASenderKnownByItsDirectoryAddressGetsTheMail) {
  AddUser("Ann Smith", "asmith");
  AddUser("Bob Jones", "bjones");
  const std::string dn = "/o=Org/ou=Site/cn=Recipients/cn=asmith";
  for (const std::string& toName : {"[EX:" + dn + "]", "EX:" + dn}) {
    SCOPED_TRACE(toName);
    // Without emptying the folder, the second round would count two mails and look at the first
    // round's mail in spool[0].
    ASSERT_EQ(mapi::FolderFiles(mapi::kSubmittedFolder).DeleteAll(), S_OK);
    ASSERT_EQ(SubmitMailToExchange("Ann's Pager", kDevice, toName, "Reply from Text Message Device", "yes"), S_OK);
    const std::vector<mapi::MessageData> spool = Submitted();
    ASSERT_EQ(spool.size(), 1u);
    ASSERT_EQ(spool[0].recipients.size(), 1u);
    EXPECT_EQ(Text(spool[0].recipients[0].props, mapi::PR_DISPLAY_NAME), "Ann Smith");
    EXPECT_EQ(Text(spool[0].recipients[0].props, mapi::PR_EMAIL_ADDRESS), dn);
  }
  // A well-formed address with no entry behind it fails like an unknown name; it is not sent on as
  // it stands.
  EXPECT_EQ(SubmitMailToExchange("Pager", "1", "[EX:/o=Org/ou=Site/cn=Recipients/cn=gone]", "s", "b"),
            mapi::MAPI_E_NOT_FOUND);
}

// The device address has a password among its fields, and a mail would carry it to the reader.
// Without a contact the address is sent with that field emptied, "user1:S3cretPW:80" becoming
// "user1::80", so the colons and the places of the other fields stay. With a contact, the
// contact's directory address and the type EX replace the device address altogether.
TEST_F(SubmitMailTest, AMailFromADeviceCarriesNoSecretOfItsAccessEntries) {
  const std::string device = "T/SNPP:h:444:0:1:user1:S3cretPW:80/12///80/0/0/ffffff/ffffff";
  const std::string contactDn = "/o=Org/ou=Site/cn=Recipients/cn=pager6";
  AddUser("Ann Smith", "asmith");
  struct Case {
    const char* label;
    bool contact;  // the device is a contact of the directory, with the device address as its proxy
    std::string addressType, address;
  } cases[] = {
      {"no contact: the device address masked", false, "QVNX", "T/SNPP:h:444:0:1:user1::80/12///80/0/0/ffffff/ffffff"},
      {"a device contact: its directory address", true, "EX", contactDn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The entry stays in the directory once added, so the case without a contact has to run first.
    if (c.contact) AddUser("Pager Six", "pager6", {"QVNX:" + device});
    ASSERT_EQ(mapi::FolderFiles(mapi::kSubmittedFolder).DeleteAll(), S_OK);
    ASSERT_EQ(SubmitMailToExchange("Pager Six", device, "Ann Smith", "Reply from Text Message Device", "yes"), S_OK);
    const std::vector<mapi::MessageData> spool = Submitted();
    ASSERT_EQ(spool.size(), 1u);
    // The address and its type must change together, in the envelope and in the embedded mail
    // alike; a type EX beside a device address would not match any entry's address.
    EXPECT_EQ(Text(spool[0].props, mapi::PR_ORIGINATOR_ADDR), c.address);
    EXPECT_EQ(Text(spool[0].props, mapi::PR_ORIGINATOR_ADDRTYPE), c.addressType);
    ASSERT_EQ(spool[0].attachments.size(), 1u);
    ASSERT_NE(spool[0].attachments[0].embedded, nullptr);
    const mapi::PropList& content = spool[0].attachments[0].embedded->props;
    EXPECT_EQ(Text(content, mapi::PR_SENDER_EMAIL_ADDRESS), c.address);
    EXPECT_EQ(Text(content, mapi::PR_SENDER_ADDRTYPE), c.addressType);
    EXPECT_EQ(Text(content, mapi::PR_SENT_REPRESENTING_ADDRTYPE), c.addressType);
    EXPECT_EQ(Text(content, mapi::PR_SENDER_NAME), "Pager Six");
    // Searches the encoded message as a whole, so the check is not limited to the properties
    // compared above.
    EXPECT_EQ(mapi::EncodeMessage(spool[0]).find("S3cretPW"), std::string::npos) << mapi::EncodeMessage(spool[0]);
  }
}

// A failed submission returns its code and also leaves an event naming the subject, sender and
// recipient. The sender's address passes through the same failure path, so the password must not
// turn up in the log.
TEST_F(SubmitMailTest, AMailThatCannotBeSubmittedIsAnErrorEventWithTheSecretsMasked) {
  const std::string from = "T/SNPP:h:444:0:1:user1:S3cretPW:80/12///80/0/0/ffffff/ffffff";
  EXPECT_EQ(SubmitMailToExchange("Pager", from, "[EX:/o=Org/cn=gone]", "Text Message Delivery Receipt", "b"),
            mapi::MAPI_E_NOT_FOUND);
  const std::string events = Events();
  // Two separate searches leave open how the text between the sender's name and the recipient is
  // worded.
  EXPECT_NE(events.find("The mail \"Text Message Delivery Receipt\" from Pager"), std::string::npos) << events;
  EXPECT_NE(events.find("to [EX:/o=Org/cn=gone] could not be submitted"), std::string::npos) << events;
  EXPECT_EQ(events.find("S3cretPW"), std::string::npos) << events;
}

// SetUp has installed the gateway objects, so they are cleared here to get the state before a
// logon. The user exists, which makes the missing objects the one reason for failure. TearDown
// clears the objects a second time.
TEST_F(SubmitMailTest, WithoutGatewayObjectsNothingIsSubmitted) {
  AddUser("Ann Smith", "asmith");
  ClearGatewayMapiObjects();
  EXPECT_EQ(SubmitMailToExchange("Pager", "1", "Ann Smith", "s", "b"), E_UNEXPECTED);
  std::string address = "unchanged";
  // The address lookup needs the same objects and must not touch the caller's string when it
  // fails.
  EXPECT_EQ(MAPI_GetSMTPAddress("Ann Smith", address), E_UNEXPECTED);
  EXPECT_EQ(address, "unchanged");
  EXPECT_TRUE(Submitted().empty());
}

// Four threads send five mails each through the one shared session and MTS-IN. The body "t/i"
// makes each mail recognisable, for example "2/3" for the fourth mail of the third thread.
TEST_F(SubmitMailTest, ThreadsSubmittingAtOnceEachGetTheirMail) {
  AddUser("Ann Smith", "asmith");
  constexpr int kThreads = 4;
  constexpr int kMails = 5;
  std::vector<std::thread> threads;
  // Each thread writes just its own element, so no lock is needed; the totals are read after the
  // threads have been joined.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the thread
    // runs; failures outlives the threads and can be captured by reference.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kMails; ++i) {
        std::string body = std::to_string(t) + "/" + std::to_string(i);
        if (SubmitMailToExchange("Pager", "1", "Ann Smith", "s", body) != S_OK) ++failures[t];
      }
    });
  }
  // Joining has to come before the counters and the spool are read, and destroying a thread that
  // is still joinable would end the process.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  std::set<std::string> bodies;
  for (const mapi::MessageData& m : Submitted()) {
    ASSERT_EQ(m.attachments.size(), 1u);
    bodies.insert(Text(m.attachments[0].embedded->props, mapi::PR_BODY));
  }
  // The set drops equal bodies, so a lost mail, or one that took another mail's body, leaves fewer
  // than 4 * 5 = 20.
  EXPECT_EQ(bodies.size(), static_cast<size_t>(kThreads * kMails));
}

using SmtpAddressTest = ExchangeTest;

// The primary address is the proxy whose prefix is "SMTP:" in capitals; lower-case "smtp:" marks
// further addresses and is not used as a substitute. An entry without a primary one still gives
// S_OK, so callers have to look at the text to see whether an address was found.
TEST_F(SmtpAddressTest, ThePrimaryProxyIsTakenWhateverItsPlace) {
  struct Case {
    const char* name;
    std::vector<std::string> proxies;
    std::string expected;  // "unchanged": the result text is left as it was
  } cases[] = {
      {"First", {"SMTP:ann@example.com", "smtp:a@example.com", "X400:c=US;a= ;p=Org;"}, "ann@example.com"},
      {"Last", {"smtp:a@example.com", "X400:c=US;", "SMTP:ann@example.com"}, "ann@example.com"},
      {"Lower only", {"smtp:a@example.com", "smtp:b@example.com"}, "unchanged"},
      {"None", {}, "unchanged"},
      {"Short", {"SMTP", "SMTP:"}, ""},
  };
  for (const Case& c : cases) {
    std::string alias = c.name;
    // The alias becomes part of the legacy DN, so the blank is taken out: "Lower only" becomes
    // "Loweronly".
    std::erase(alias, ' ');
    AddUser(c.name, alias, c.proxies);
  }
  for (const Case& c : cases) {
    std::string address = "unchanged";
    EXPECT_EQ(MAPI_GetSMTPAddress(c.name, address), S_OK) << c.name;
    // For "Short", the proxy "SMTP" lacks the colon and is passed over, while "SMTP:" counts as a
    // primary address with nothing after the prefix. The result is therefore set to an empty text
    // rather than left as "unchanged".
    EXPECT_EQ(address, c.expected) << c.name;
  }
}

// An EX address, bracketed or not, and a display name must lead to the same entry and so to the
// same SMTP address. An address with no entry gives the not-found code and leaves the result
// alone.
TEST_F(SmtpAddressTest, AnExchangeSenderIsFoundByItsDirectoryAddress) {
  AddUser("Alice Admin", "alice", {"SMTP:alice@example.com"});
  const std::string dn = "/o=Org/ou=Site/cn=Recipients/cn=alice";
  // As the envelope gives an Exchange sender, and as a name.
  for (const std::string& sender : {"[EX:" + dn + "]", "EX:" + dn, std::string("Alice Admin")}) {
    std::string address;
    EXPECT_EQ(MAPI_GetSMTPAddress(sender, address), S_OK) << sender;
    EXPECT_EQ(address, "alice@example.com") << sender;
  }
  std::string address = "unchanged";
  EXPECT_EQ(MAPI_GetSMTPAddress("[EX:/o=Org/ou=Site/cn=Recipients/cn=gone]", address), mapi::MAPI_E_NOT_FOUND);
  EXPECT_EQ(address, "unchanged");
}

// The device address takes two ways into the traces here: as the sender of a mail, and as a proxy
// of the entry whose SMTP address is looked up. Both traces must show it with the password field
// emptied.
TEST_F(SmtpAddressTest, TracesOfTheSubmissionAndTheProxiesMaskDeviceSecrets) {
  const std::string device = "A/SNPP:h:444:0:1:user1:S3cretPW:80/12///80/0/0/ffffff/ffffff";
  AddUser("Ann Smith", "asmith", {"SMTP:ann@example.com", "QVNX:" + device});
  // The mask is kept and put back by hand, as the fixture's TearDown does not reset it and later
  // tests would otherwise run with full tracing.
  const uint32_t mask = GetDebugMask();
  // With all bits set, no trace is held back by its category.
  SetDebugMask(0xFFFFFFFF);
  EXPECT_EQ(SubmitMailToExchange("Pager", device, "Ann Smith", "s", "b"), S_OK);
  std::string address;
  EXPECT_EQ(MAPI_GetSMTPAddress("Ann Smith", address), S_OK);
  SetDebugMask(mask);
  const std::string events = Events();
  EXPECT_NE(events.find("A/SNPP:h:444:0:1:user1::80/12///80"), std::string::npos) << events;
  EXPECT_NE(events.find("QVNX:A/SNPP:h:444:0:1:user1::80/12///80"), std::string::npos) << events;
  EXPECT_EQ(events.find("S3cretPW"), std::string::npos) << events;
}

// Both entries named Bob Jones have a primary address, so picking one of them instead of reporting
// the ambiguity would change the text as well as the code.
TEST_F(SmtpAddressTest, ANameThatDoesNotResolveLeavesTheResultAndGivesTheCode) {
  AddUser("Bob Jones", "bjones1", {"SMTP:b1@example.com"});
  AddUser("Bob Jones", "bjones2", {"SMTP:b2@example.com"});
  struct Case {
    const char* name;
    HRESULT expected;
  } cases[] = {
      {"Nobody", mapi::MAPI_E_NOT_FOUND},
      {"Bob Jones", mapi::MAPI_E_AMBIGUOUS_RECIP},
  };
  for (const Case& c : cases) {
    std::string address = "unchanged";
    EXPECT_EQ(MAPI_GetSMTPAddress(c.name, address), c.expected) << c.name;
    EXPECT_EQ(address, "unchanged") << c.name;
  }
}

}  // namespace
