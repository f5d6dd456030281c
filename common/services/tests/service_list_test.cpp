/*
 * Checks the provider list against real files under a temporary root, where shares/srv1 plays the
 * server. The fixture installs and inspects Services.dat directly through the file system, while
 * the list reaches the same file by its network path, so the bytes on disk are judged
 * independently of the code that wrote them. Golden files fix the format, hand-built records probe
 * its limits, and open share handles provoke sharing conflicts. The id and name tests at the end
 * work in memory and need no file.
 */
#include "common/services/service_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/binary/little_endian.h"
#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/share/share_file.h"
#include "tests/support/hex_fixture.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qvnx::testing::HexDump;
using qvnx::testing::LoadHexFixture;

std::string Fixture(const char* name) {
  return LoadHexFixture(fs::path(QVNX_SOURCE_ROOT) / "common/services/tests/data" / name);
}

// The values are placed by position, so the parameters follow the declaration order of
// ServiceProviderEntry, not the order in the file. Swapping two texts in that struct would still
// compile and silently shift the values here.
ServiceProviderEntry Entry(int16_t id, int16_t maxLength, int32_t maxPages, std::string name,
                           std::string comm, std::string dial, std::string pin, std::string access,
                           std::string type, std::string password, std::string separator) {
  return ServiceProviderEntry{id,
                              maxLength,
                              maxPages,
                              std::move(name),
                              std::move(comm),
                              std::move(dial),
                              std::move(pin),
                              std::move(access),
                              std::move(type),
                              std::move(password),
                              std::move(separator)};
}

// Copies the entries, so the result can be compared as a whole and does not depend on the list's
// pointers, which the next read frees.
std::vector<ServiceProviderEntry> Entries(const CServiceList& list) {
  std::vector<ServiceProviderEntry> out;
  for (size_t i = 0; i < list.GetCount(); ++i) out.push_back(*list.GetAt(i));
  return out;
}

class ServiceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    share_ = root_.path() / "shares" / "srv1" / "QuorvaneEX";
    fs::create_directories(share_);
    // The directory is "srv1" and the list asks for "SRV1", so the tests that use this list also
    // rely on server names matching in a different letter case.
    list_.SetServer("SRV1");
  }
  // A failed ASSERT leaves this helper only; the calling test goes on.
  void Install(const std::string& bytes) { ASSERT_TRUE(qvnx::base::WriteFileAtomic(file(), bytes)); }
  std::string FileBytes() const {
    std::string bytes;
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_TRUE(qvnx::base::ReadWholeFile(file(), bytes));
    return bytes;
  }
  fs::path file() const { return share_ / "Services.dat"; }

  qvnx::testing::TempRoot root_;
  fs::path share_;
  CServiceList list_;
};

TEST_F(ServiceListTest, GoldenFilesOfEveryRecordVersionReadAndWriteBack) {
  const std::string accessV3 = "TAP:5551234:1200:pw:0:80;SNPP:snpp.example.com:444:0:0:::240";
  struct Case {
    const char* input;
    std::vector<ServiceProviderEntry> want;
    // A version-3 file has to come back byte for byte. Older records are written as version 3,
    // with defaults for the fields they lack, so that file needs separate wanted bytes.
    const char* written;
  } cases[] = {
      {"services_v3.hex",
       {Entry(1, 240, 5, "Metro Paging", "300", "8", "2", accessV3, "1", "", "*"),
        Entry(32000, -2, -1, "Num\xE9ric", "1200,7,E,1", "10", "3", "5551000", "0", "pw1", "#")},
       "services_v3.hex"},
      {"services_old.hex",
       {Entry(7, 80, 0, "Old Two", "2400", "6", "4", "DTMF:5552000:8:2:*", "1", "", "*"),
        Entry(8, 0, 0, "Oldest", "300", "8", "2", "5553000", "0", "x", "#"),
        Entry(9, 12, 0, "Odd", "9600", "8", "2", "", "1", "", "*")},
       "services_old_written.hex"},
  };
  // The wanted entries include the highest id 32000, negative numbers and the single byte 0xE9, so
  // sign handling and non-ASCII text are covered by the round trip.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Install(Fixture(c.input));
    ASSERT_EQ(list_.ReadServiceFile(), ERROR_SUCCESS);
    EXPECT_EQ(Entries(list_), c.want);
    ASSERT_EQ(list_.WriteServiceFile(), ERROR_SUCCESS);
    const std::string want = Fixture(c.written);
    EXPECT_EQ(FileBytes(), want) << "got:\n" << HexDump(FileBytes()) << "\nwant:\n" << HexDump(want);
    ASSERT_EQ(list_.ReadServiceFile(), ERROR_SUCCESS);
    EXPECT_EQ(Entries(list_), c.want) << "read, write, read gives the same entries";
  }
}

TEST_F(ServiceListTest, RecordsCutShortAreRefusedWhereverTheyEnd) {
  const std::string whole = Fixture("services_v3.hex");
  // Version and MaxPages take 6 bytes, the next three texts 4, 4 and 3, the maximum length 2, name
  // to service type 15, 6, 4 and 4, the 60-byte access list 63 and the id 2: 113 in all. A change
  // to the first record of the fixture has to change this number.
  const size_t kFirstRecordSize = 113;  // record 1 of services_v3.hex
  // Starts at 1 because an empty file is a valid empty list, which another test covers.
  for (size_t size = 1; size < whole.size(); ++size) {
    Install(whole.substr(0, size));
    uint32_t rc = list_.ReadServiceFile();
    // The format has no header or record count, so a cut exactly between two records looks like a
    // complete shorter file.
    if (size == kFirstRecordSize) {
      EXPECT_EQ(rc, ERROR_SUCCESS);
      EXPECT_EQ(list_.GetCount(), 1u);
    } else {
      EXPECT_EQ(rc, ERROR_INVALID_DATA) << "cut after " << size << " bytes";
      EXPECT_TRUE(list_.IsEmpty()) << "cut after " << size << " bytes";
    }
  }
  // The first record, with id 1, was decoded before the last cut was noticed; getting 1 here shows
  // that it no longer occupies the id.
  EXPECT_EQ(list_.NextFreeId(), 1) << "the counter restarts after a refused read";
}

// One version-3 record whose name has the given count and bytes.
std::string RecordWithName(uint16_t count, const std::string& bytes) {
  // Built by hand rather than with EncodeServiceRecord, so that a test can store a name count the
  // encoder would not produce.
  binary::ByteWriter w;
  w.PutU16(3);
  w.PutI32(0);
  // In file order: pause after the PIN, separator and an empty password; the maximum length
  // follows.
  for (const char* text : {"2", "*", ""}) {
    w.PutU16(static_cast<uint16_t>(std::string(text).size() + 1));
    w.PutBytes(text);
    w.PutBytes(std::string(1, '\0'));
  }
  w.PutI16(0);
  w.PutU16(count);
  w.PutBytes(bytes);
  // The fields after the name: communication settings, pause after dialling, service type and
  // access list. The id 1 ends the record.
  for (const char* text : {"300", "8", "1", ""}) {
    w.PutU16(static_cast<uint16_t>(std::string(text).size() + 1));
    w.PutBytes(text);
    w.PutBytes(std::string(1, '\0'));
  }
  w.PutI16(1);
  return w.bytes();
}

// The refused counts are followed by as many bytes as they announce, 1001 and 65535, so the limit
// is what refuses them and not a shortage of data.
TEST_F(ServiceListTest, TextCountsAboveTheLimitAreRefused) {
  const std::string name999(999, 'n');
  struct Case {
    const char* label;
    std::string record;
    uint32_t want;
    size_t nameSize;
  } cases[] = {
      {"count 1000, 999 bytes of text", RecordWithName(1000, name999 + '\0'), ERROR_SUCCESS, 999},
      {"count 1001", RecordWithName(1001, name999 + "n" + '\0'), ERROR_INVALID_DATA, 0},
      {"count 65535 with the bytes", RecordWithName(65535, std::string(65535, 'n')), ERROR_INVALID_DATA, 0},
      {"count 0", RecordWithName(0, ""), ERROR_SUCCESS, 0},
  };
  for (const Case& c : cases) {
    Install(c.record);
    EXPECT_EQ(list_.ReadServiceFile(), c.want) << c.label;
    if (c.want == ERROR_SUCCESS) {
      ASSERT_EQ(list_.GetCount(), 1u) << c.label;
      EXPECT_EQ(list_.GetAt(0)->Name.size(), c.nameSize) << c.label;
    } else {
      EXPECT_TRUE(list_.IsEmpty()) << c.label;
    }
  }
}

TEST_F(ServiceListTest, WritesOnlyWhatReadsBackAndKeepsTheOldFileOnFailure) {
  // These bytes are no valid record. They are never read by the list and serve as a marker that
  // shows whether a failed write touched the file.
  Install("old bytes");
  ServiceProviderEntry* keep = list_.AddNewEntry();
  // 999 bytes is the longest text that fits, so this entry has to survive the save.
  keep->Name = std::string(999, 'k');
  ServiceProviderEntry* unsaved = list_.AddEmptyEntry();  // id 0: shown, never saved
  unsaved->Name = "zero";
  list_.AddEmptyEntry()->Id = -5;

  // The entry that fits comes first in the list, so this also shows that no partial file is
  // written when a later entry fails.
  ServiceProviderEntry* tooLong = list_.AddNewEntry();
  tooLong->Name = std::string(1000, 'x');
  EXPECT_EQ(list_.WriteServiceFile(), ERROR_INVALID_DATA);
  EXPECT_EQ(FileBytes(), "old bytes");
  // Has to go before the next writes, which would otherwise stop at the size check and never reach
  // the share.
  list_.RemoveEntry(tooLong);

  {
    qvnx::share::ShareFile reader;
    ASSERT_EQ(reader.Open(R"(\\srv1\QuorvaneEX\Services.dat)", qvnx::share::ShareMode::kDenyWrite),
              ERROR_SUCCESS);
    // The reader's handle denies writing, so the replacement is refused. The inner block ends
    // before the next write, because the handle has to be released for it to succeed.
    EXPECT_EQ(list_.WriteServiceFile(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(FileBytes(), "old bytes");
  }
  ASSERT_EQ(list_.WriteServiceFile(), ERROR_SUCCESS);
  EXPECT_EQ(list_.GetCount(), 3u) << "writing leaves the list as it was";

  CServiceList again;
  again.SetServer("srv1");
  {
    qvnx::share::ShareFile writer;
    ASSERT_EQ(writer.Open(R"(\\srv1\QuorvaneEX\Services.dat)", qvnx::share::ShareMode::kExclusive),
              ERROR_SUCCESS);
    EXPECT_EQ(again.ReadServiceFile(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(again.IsEmpty());
  }
  ASSERT_EQ(again.ReadServiceFile(), ERROR_SUCCESS);
  // Three entries were in the list, but the ones with ids 0 and -5 were left out of the file.
  ASSERT_EQ(again.GetCount(), 1u);
  // `keep` is still valid: list_ has been written since, but not read or emptied.
  EXPECT_EQ(*again.GetAt(0), *keep);
}

TEST_F(ServiceListTest, MissingFilesAreEmptyListsAndBadPathsAreRefused) {
  EXPECT_EQ(list_.GetPath(), R"(\\SRV1\QuorvaneEX\Services.dat)");
  // Gives the failed read something to clear; on a fresh list the checks below would prove
  // nothing.
  list_.AddNewEntry();
  // No providers saved yet: an empty list, and "file not found" so that a page can say so.
  EXPECT_EQ(list_.ReadServiceFile(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(list_.IsEmpty());
  EXPECT_EQ(list_.NextFreeId(), 1);
  list_.RemoveAll();
  // A file of zero bytes holds zero records and reads with success, unlike a missing file.
  Install("");
  EXPECT_EQ(list_.ReadServiceFile(), ERROR_SUCCESS);
  EXPECT_TRUE(list_.IsEmpty());

  // The device page names the file in capitals.
  Install(Fixture("services_v3.hex"));
  CServiceList page;
  page.SetPath(R"(\\srv1\QuorvaneEX\SERVICES.DAT)");
  EXPECT_EQ(page.ReadServiceFile(), ERROR_SUCCESS);
  EXPECT_EQ(page.GetCount(), 2u);

  // SetServer pastes the name into the path unchanged, so the fourth case asks for
  // \\srv1\QuorvaneEX\..\QuorvaneEX\Services.dat. The refusal has to come from the share layer
  // when the file is opened.
  struct Case {
    const char* label;
    std::string server;
    uint32_t want;
  } cases[] = {
      {"unknown server", "srv2", ERROR_BAD_NETPATH},
      {"dot-dot", "..", ERROR_BAD_NETPATH},
      {"climbing", "../../etc", ERROR_INVALID_NAME},
      {"share smuggled in", R"(srv1\QuorvaneEX\..)", ERROR_INVALID_NAME},
      {"empty", "", ERROR_BAD_NETPATH},
  };
  for (const Case& c : cases) {
    CServiceList hostile;
    hostile.SetServer(c.server);
    EXPECT_EQ(hostile.ReadServiceFile(), c.want) << c.label;
    // The failed read left the list empty with its counter at 1, so an id is free, and the write
    // has a real record to store.
    hostile.AddNewEntry()->Name = "x";
    EXPECT_EQ(hostile.WriteServiceFile(), c.want) << c.label;
  }
  CServiceList unset;
  EXPECT_EQ(unset.ReadServiceFile(), ERROR_PATH_NOT_FOUND) << "a path never set opens nothing";

  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(root_.path()); it != fs::recursive_directory_iterator(); ++it) {
    // Has to be called before the iterator moves on, since it cancels the descent into the
    // directory just reached.
    if (it->path() == root_.path() / "registry") it.disable_recursion_pending();  // the settings store
    files += it->is_regular_file();
  }
  // The one file is the Services.dat installed above; a leftover temp file would be counted as
  // well.
  EXPECT_EQ(files, 1u) << "nothing was written anywhere else";
}

TEST(ServiceListIds, NextFreeIdReusesGapsAndStopsWhenAllAreTaken) {
  CServiceList list;
  for (int16_t want = 1; want <= 10; ++want) EXPECT_EQ(list.AddNewEntry()->Id, want);
  // The counter falls from 11 to 4. The next entry takes 4, and the search then starts at 5, finds
  // 5 to 10 in use and gives 11.
  list.RemoveEntry(list.GetAt(3));  // id 4
  EXPECT_EQ(list.AddNewEntry()->Id, 4);
  EXPECT_EQ(list.AddNewEntry()->Id, 11);

  list.RemoveAll();
  // Setting ids directly does not move the counter, which is still 1; the search passes 1, 2 and
  // 3, returns 4 and leaves the counter at 5.
  for (int16_t id : {1, 2, 3}) list.AddEmptyEntry()->Id = id;
  EXPECT_EQ(list.NextFreeId(), 4);
  list.RemoveEntry(list.GetAt(1));  // id 2, below the counter 5
  EXPECT_EQ(list.NextFreeId(), 2);
  // 2 was returned but no entry holds it. The counter is 3, that id is taken, and so 4 follows.
  EXPECT_EQ(list.NextFreeId(), 4) << "a result does not enter the list but moves the counter";

  // Past 32000 the search goes on at 1, whether the counter or the candidate runs over.
  list.RemoveAll();
  for (int id = 2; id <= CServiceList::kMaxId; ++id) list.AddEmptyEntry()->Id = static_cast<int16_t>(id);
  EXPECT_EQ(list.NextFreeId(), 1);
  // The search starts at 2, finds every id up to 32000 taken, wraps and reaches 1 as its last try.
  EXPECT_EQ(list.NextFreeId(), 1) << "from 2 up every id is taken";
  list.RemoveEntry(list.GetAt(list.GetCount() - 1));  // id 32000, above the counter: counter stays 2
  // This leaves the counter at 32001, outside the range, which the next call turns into 1.
  EXPECT_EQ(list.NextFreeId(), 32000);
  EXPECT_EQ(list.NextFreeId(), 1) << "a counter above 32000 starts over at 1";

  list.RemoveAll();
  for (int id = 1; id <= CServiceList::kMaxId; ++id) list.AddEmptyEntry()->Id = static_cast<int16_t>(id);
  EXPECT_EQ(list.NextFreeId(), 0);
  EXPECT_EQ(list.AddNewEntry(), nullptr);
  EXPECT_EQ(list.GetCount(), static_cast<size_t>(CServiceList::kMaxId));
}

// Two entries share a name to fix the search order: the one added first wins. "Page" shows that a
// prefix is no match.
TEST(ServiceListNames, FindByNameIsExactAndTakesTheFirst) {
  CServiceList list;
  ServiceProviderEntry* first = list.AddNewEntry();
  first->Name = "Pager";
  list.AddNewEntry()->Name = "Pager";
  EXPECT_EQ(list.FindByName("Pager"), first);
  EXPECT_EQ(list.FindByName("pager"), nullptr);
  EXPECT_EQ(list.FindByName("Page"), nullptr);
  EXPECT_EQ(list.AddNewEntry()->ServiceType, "1");
  EXPECT_EQ(list.AddEmptyEntry()->ServiceType, "0");
}

}  // namespace
