/*
 * Builds a small domain in memory, makes it the current directory and swaps in a scripted
 * prompter, so a page can load and save without a real server or message boxes. A test calls
 * Contact, and Providers if it needs any, before Open, because Open runs the page's initialisation
 * at once. Values then reads back what the page stored.
 */
#include "common/devicepage/tests/page_fixture.h"

#include "common/services/service_list.h"

namespace devicepage_test {

namespace fs = std::filesystem;
using qvnx::directory::Attribute;
using qvnx::directory::Value;

void PageTest::SetUp() {
  // The assignment to use_ further down would construct the new scope before destroying an old
  // one, so an earlier scope is released here first.
  use_.reset();
  dir_ = std::make_shared<qvnx::directory::MemoryDirectory>();
  dir_->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  const std::string config = "10.0\r\nSRV1\r\n";
  std::string error;
  ASSERT_TRUE(dir_->LoadLdif(
      "dn: DC=quorvane,DC=test\nobjectClass: domain\ndc: quorvane\n\n"
      "dn: CN=Users,DC=quorvane,DC=test\nobjectClass: container\ncn: Users\n\n"
      "dn: CN=Configuration,DC=quorvane,DC=test\nobjectClass: container\ncn: Configuration\n\n"
      "dn: CN=Services,CN=Configuration,DC=quorvane,DC=test\nobjectClass: container\ncn: Services\n\n"
      "dn: CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test\nobjectClass: container\n"
      "cn: Microsoft Exchange\n\n"
      "dn: CN=User (One),CN=Users,DC=quorvane,DC=test\nobjectClass: user\ncn: User (One)\n"
      "displayName: Alice (Ops)\n",
      &error))
      << error;
  ASSERT_EQ(dir_->AddEntry("CN=QuorvaneEXSRV1,CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test",
                           {{"objectClass", {Value::String("mailGateway")}},
                            {"cn", {Value::String("QuorvaneEXSRV1")}},
                            {"delivEITs", {Value::Octets(config)}}}),
            S_OK);
  use_ = std::make_unique<qvnx::directory::ScopedProvider>(dir_);
  previous_ = qvnx::console::SetPrompter(&prompter_);
  // The share directory has to exist before Providers writes its file there.
  fs::create_directories(root_.path() / "shares" / "srv1" / "QuorvaneEX");
  Providers({});
}

void PageTest::TearDown() {
  // The page goes while the scripted prompter is still installed; the previous one must be back
  // before prompter_ is destroyed with the fixture.
  page_.reset();
  qvnx::console::SetPrompter(previous_);
}

void PageTest::Contact(const std::vector<Attribute>& attributes) {
  std::vector<Attribute> all = {{"objectClass", {Value::String("contact")}}, {"cn", {Value::String("Pager")}}};
  all.insert(all.end(), attributes.begin(), attributes.end());
  // A failed ASSERT leaves just this helper, and the test goes on.
  ASSERT_EQ(dir_->AddEntry(kDevice, all), S_OK);
}

void PageTest::Providers(const std::vector<Provider>& providers) {
  CServiceList list;
  list.SetServer("SRV1");
  for (const Provider& p : providers) {
    ServiceProviderEntry* e = list.AddNewEntry();
    e->Name = p.name;
    e->AccessList = p.access_list;
    e->DefaultMaxLength = p.max_length;
  }
  ASSERT_EQ(list.WriteServiceFile(), 0u);
}

devicepage::CProp& PageTest::Open() {
  page_ = std::make_unique<devicepage::CProp>(kPath, 0,
                                              devicepage::PageOwner{"QVNXRecipData", "Quorvane/ex Text Messaging Device Management", nullptr});
  auto host = std::make_unique<ScriptedHost>();
  // The page takes ownership of the host; host_ is a plain pointer for scripting its answers,
  // valid while the page keeps that host.
  host_ = host.get();
  page_->SetDialogHost(std::move(host));
  page_->OnInitDialog();
  return *page_;
}

std::vector<std::string> PageTest::Values(const std::string& attribute) const {
  qvnx::directory::Entry entry;
  std::vector<std::string> out;
  // A missing contact and a missing attribute both give an empty list.
  if (!dir_->Find(kDevice, entry)) return out;
  for (const Attribute& a : entry.attributes) {
    if (strcasecmp(a.name.c_str(), attribute.c_str()) != 0) continue;
    for (const Value& v : a.values) out.push_back(v.text);
  }
  return out;
}

}  // namespace devicepage_test
