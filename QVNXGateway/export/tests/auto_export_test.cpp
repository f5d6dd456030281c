/*
 * Tests the export and the container lookup against an in-memory directory, without a server.
 * Three wrappers are stacked to make a search fail on demand: BreakingProvider hands out
 * BreakingSession objects, whose Search wraps the rows in BreakingRows. A ScopedProvider puts the
 * chosen provider in place for the code under test. The remaining tests check how names with
 * slashes, quotes and backslashes are turned into bind paths and back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "QVNXGateway/export/auto_export.h"
#include "common/directory/parent_container.h"
#include "common/csv/device_list_csv.h"
#include "platform/base/files.h"
#include "platform/directory/backend.h"
#include "platform/directory/memory_directory.h"
#include "platform/eventlog/eventlog.h"
#include "tests/support/temp_root.h"

namespace {

namespace dir = qvnx::directory;
namespace fs = std::filesystem;

const HRESULT kServerDown = HRESULT_FROM_WIN32(dir::ERROR_DS_SERVER_DOWN);

// A session whose searches break off after `rows` rows, as a server that goes away between two pages.
class BreakingRows : public dir::RowSource {
 public:
  BreakingRows(std::unique_ptr<dir::RowSource> inner, int rows) : inner_(std::move(inner)), left_(rows) {}
  // With rows = 1 the first call finds left_ at 1 and passes to the inner source; the second finds
  // 0 and returns kServerDown. The call that would report the end of the rows counts too, so a
  // search ends normally only if `rows` exceeds the number of rows found.
  HRESULT Next(dir::Entry& out) override { return left_-- > 0 ? inner_->Next(out) : kServerDown; }

 private:
  std::unique_ptr<dir::RowSource> inner_;
  int left_;
};

// Only Search is altered; the other operations go straight to the wrapped session.
class BreakingSession : public dir::Session {
 public:
  BreakingSession(std::shared_ptr<dir::Session> inner, int rows) : inner_(std::move(inner)), rows_(rows) {}
  HRESULT Read(const std::string& dn, const std::vector<std::string>& names, dir::Entry& out) override {
    return inner_->Read(dn, names, out);
  }
  HRESULT Modify(const std::string& dn, const std::vector<dir::AttributeChange>& changes) override {
    return inner_->Modify(dn, changes);
  }
  HRESULT Add(const std::string& dn, const std::vector<dir::Attribute>& attributes) override {
    return inner_->Add(dn, attributes);
  }
  HRESULT Remove(const std::string& dn) override { return inner_->Remove(dn); }
  HRESULT Search(const std::string& base, const dir::SearchPreferences& prefs, const dir::FilterNode& filter,
                 const std::vector<std::string>& names, std::unique_ptr<dir::RowSource>& out) override {
    std::unique_ptr<dir::RowSource> rows;
    HRESULT hr = inner_->Search(base, prefs, filter, names, rows);
    // Each search gets a fresh count of rows_. A search that fails at once returns its own error
    // and leaves `out` alone.
    if (SUCCEEDED(hr)) out = std::make_unique<BreakingRows>(std::move(rows), rows_);
    return hr;
  }

 private:
  std::shared_ptr<dir::Session> inner_;
  int rows_;
};

class BreakingProvider : public dir::Provider {
 public:
  BreakingProvider(std::shared_ptr<dir::Provider> inner, int rows) : inner_(std::move(inner)), rows_(rows) {}
  HRESULT Connect(const std::string& server, std::shared_ptr<dir::Session>& out) override {
    std::shared_ptr<dir::Session> session;
    HRESULT hr = inner_->Connect(server, session);
    if (SUCCEEDED(hr)) out = std::make_shared<BreakingSession>(std::move(session), rows_);
    return hr;
  }

 private:
  std::shared_ptr<dir::Provider> inner_;
  int rows_;
};

std::shared_ptr<dir::MemoryDirectory> SeededDirectory() {
  auto memory = std::make_shared<dir::MemoryDirectory>();
  // The first context has to be the suffix of the seed's entries, since the export searches below
  // it.
  memory->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  std::string error;
  EXPECT_TRUE(memory->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
  return memory;
}

TEST(AutoExport, ASearchThatBreaksOffLeavesThePreviousFileAndIsReported) {
  qvnx::testing::TempRoot root;
  qvnx::eventlog::MemoryEventSink events;
  const fs::path file = root.path() / "AutoExport.csv";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(file, "yesterday\r\n"));
  auto memory = SeededDirectory();

  struct {
    int rows;  // rows delivered before the search breaks off
    // The successful case has to come last: it replaces the "yesterday" text that the failing
    // cases expect to find. A limit of 1000 is far above the rows in the seed, so the wrapper
    // never cuts in.
    HRESULT want;
  } const cases[] = {{0, kServerDown}, {1, kServerDown}, {1000, S_OK}};
  for (const auto& c : cases) {
    dir::ScopedProvider use(std::make_shared<BreakingProvider>(memory, c.rows));
    int32_t devices = -1;
    EXPECT_EQ(ExportDevicesToFile("PAGE", file, &devices), c.want) << c.rows;
    std::string text;
    ASSERT_TRUE(qvnx::base::ReadWholeFile(file, text));
    if (c.want == S_OK) {
      EXPECT_EQ(devices, 2);
      // The header and the seed's two PAGE devices.
      EXPECT_EQ(csv::SplitCsvLines(text).size(), 3u);
    } else {
      EXPECT_EQ(text, "yesterday\r\n") << c.rows;
      // The count is set on success only, so the caller's -1 is still there.
      EXPECT_EQ(devices, -1) << c.rows;
    }
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root.path())) ++files;
  // AutoExport.csv alone: neither the failed runs nor the successful one left a temp file.
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(events.WithId(1001).size(), 2u);
}

TEST(AutoExport, ContainerBindPathQuotesRelativeNamesHoldingSlashes) {
  struct {
    const char* dn;
    const char* path;
  } const cases[] = {
      {"CN=Pager,CN=Users,DC=x", "LDAP://CN=Pager,CN=Users,DC=x"},
      {"CN=Pager,OU=Sales/Marketing,DC=x", "LDAP://CN=Pager,OU=\"Sales/Marketing\",DC=x"},
      {"CN=a/b\\, c,DC=x", "LDAP://CN=\"a/b, c\",DC=x"},
      {"CN=a/\\\"q\\\"\\\\,DC=x", "LDAP://CN=\"a/\\\"q\\\"\\\\\",DC=x"},
      {"CN=Smith\\, Ann,DC=x", "LDAP://CN=Smith\\, Ann,DC=x"},
      {"CN=x\\\\,DC=y", "LDAP://CN=x\\\\,DC=y"},
      {"not a name", "LDAP://not a name"},
  };
  for (const auto& c : cases) EXPECT_EQ(ContainerBindPath(c.dn), c.path) << c.dn;
}

// The unit's name holds both a slash and quotes, so it needs quoting on the way to the directory.
// The result must come back in the backslash form of the input, not in the quoted form of the bind
// path.
TEST(AutoExport, ParentContainerOfAQuotedNameIsFoundInMemoryToo) {
  auto memory = SeededDirectory();
  std::string error;
  ASSERT_TRUE(memory->LoadLdif("dn: OU=a/\\\"b\\\",DC=quorvane,DC=test\nobjectClass: organizationalUnit\n"
                               "ou: a/\"b\"\n\n"
                               "dn: CN=Pager,OU=a/\\\"b\\\",DC=quorvane,DC=test\nobjectClass: contact\ncn: Pager\n",
                               &error))
      << error;
  dir::ScopedProvider use(memory);
  std::string container;
  ASSERT_EQ(GetParentContainerDN("CN=Pager,OU=a/\\\"b\\\",DC=quorvane,DC=test", container), S_OK);
  EXPECT_EQ(container, "OU=a/\\\"b\\\",DC=quorvane,DC=test");
}

}  // namespace
