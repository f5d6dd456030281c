// The kit's calls that need no SMSC: dictionaries, argument checks, a refused connection.

#include "platform/smsc/smsc.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/net/socket_calls.h"
#include "platform/smsc/tests/kit_test_support.h"
#include "tests/support/temp_root.h"

namespace qvnx::smsc {
namespace {

using testing::EventRecorder;

// The recorder registers itself when the fixture is constructed, before SetUp starts the kit, and
// TearDown releases the kit before the members are destroyed. Keep that order: an event that finds
// no registered recorder is dropped.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uint32_t rc = 0;
    // The tests below pass a null callback to sx_connect and still receive its events in rec_, so
    // the callback given here serves connections that name none of their own.
    ASSERT_TRUE(sx_init("", &EventRecorder::Callback, &rc)) << SxResultText(rc);
  }
  void TearDown() override { sx_release(nullptr); }

  qvnx::testing::TempRoot root_;
  EventRecorder rec_;
};

TEST_F(KitTest, DictionaryKeepsTypedValuesAndConverts) {
  constexpr SxKeyDef keys[] = {{"COMMAND_ID", 0, kSxTypeLong},
                               {"SYSTEM_TYPE", 0, kSxTypeString},
                               {"INTERFACE_VERSION", 0, kSxTypeChar},
                               {"SHORT_MESSAGE", 0, kSxTypeBinary}};
  // Paired with keys by position: COMMAND_ID gets 2, SYSTEM_TYPE "PC", INTERFACE_VERSION 0x33, and
  // SHORT_MESSAGE starts without bytes. Numbers come from the first member and text from the
  // second.
  constexpr SxDefault defaults[] = {{2, nullptr}, {0, "PC"}, {0x33, nullptr}, {0, nullptr}};
  uint32_t rc = 0;
  SxDictio d = sx_dictio_create();
  ASSERT_NE(d, 0u);
  ASSERT_TRUE(sx_dictio_add_list(d, keys, defaults, &rc));
  // Added keys take the place of the template's values.
  int32_t ton = 5;
  // Stored as an Integer and read below as a Long, which shows that number types convert to each
  // other.
  ASSERT_TRUE(sx_dictio_add(d, "ADDR_TON", &ton, 4, kSxTypeInteger, &rc));
  // The length 3 cuts the text to "VMA", so the bytes after it must not turn up when the key is
  // read back.
  ASSERT_TRUE(sx_dictio_add(d, "SYSTEM_TYPE", "VMA~X", 3, kSxTypeString, &rc));
  const char bytes[] = {'a', '\0', 'b'};
  ASSERT_TRUE(sx_dictio_add(d, "SHORT_MESSAGE", bytes, 3, kSxTypeBinary, &rc));

  uint32_t number = 0;
  EXPECT_TRUE(sx_dictio_inquire(d, "ADDR_TON", kSxTypeLong, &number, 4, &rc));
  EXPECT_EQ(number, 5u);
  uint8_t one = 0;
  EXPECT_TRUE(sx_dictio_inquire(d, "INTERFACE_VERSION", kSxTypeChar, &one, 1, &rc));
  EXPECT_EQ(one, 0x33);
  char text[8];
  EXPECT_TRUE(sx_dictio_inquire(d, "SYSTEM_TYPE", kSxTypeString, text, sizeof(text), &rc));
  EXPECT_STREQ(text, "VMA");
  char small[3];
  EXPECT_TRUE(sx_dictio_inquire(d, "SYSTEM_TYPE", kSxTypeString, small, sizeof(small), &rc));
  EXPECT_STREQ(small, "VM") << "a String is cut to the buffer and ends in NUL";
  char raw[5];
  // The fill tells bytes the kit wrote from bytes it left alone: the three value bytes are
  // followed by a zero instead of 'z'. The fifth byte is not checked.
  std::memset(raw, 'z', sizeof(raw));
  EXPECT_TRUE(sx_dictio_inquire(d, "SHORT_MESSAGE", kSxTypeBinary, raw, sizeof(raw), &rc));
  EXPECT_EQ(std::string(raw, 4), std::string("a\0b\0", 4));
  std::string whole;
  // The string overload needs no buffer size and returns exactly three bytes, with the NUL inside
  // kept.
  EXPECT_TRUE(sx_dictio_inquire(d, "SHORT_MESSAGE", &whole, &rc));
  EXPECT_EQ(whole, std::string(bytes, 3));

  // The short-buffer case names a key that exists and a type that fits, so only its size can fail:
  // 2 bytes are offered where a Long needs 4.
  struct Case {
    const char* label;
    const char* key;
    uint32_t type;
    uint32_t buffer_length;
    uint32_t want;
  } failures[] = {
      {"absent key", "MESSAGE_ID", kSxTypeString, 8, kSxErrKeyNotFound},
      {"number as text", "COMMAND_ID", kSxTypeString, 8, kSxErrType},
      {"text as number", "SYSTEM_TYPE", kSxTypeLong, 4, kSxErrType},
      {"number into a short buffer", "COMMAND_ID", kSxTypeLong, 2, kSxErrArgument},
      {"unknown type", "COMMAND_ID", 7, 4, kSxErrType},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.label);
    char buffer[8];
    EXPECT_FALSE(sx_dictio_inquire(d, c.key, c.type, buffer, c.buffer_length, &rc));
    EXPECT_EQ(rc, c.want);
  }
  // 300 fits a Long but not the single byte of a Char, whose limit is 255. The kit must report
  // this rather than hand back the low byte, 44.
  uint32_t big = 300;
  ASSERT_TRUE(sx_dictio_add(d, "ADDR_NPI", &big, 4, kSxTypeLong, &rc));
  EXPECT_FALSE(sx_dictio_inquire(d, "ADDR_NPI", kSxTypeChar, &one, 1, &rc));
  EXPECT_EQ(rc, kSxErrRange);
  EXPECT_FALSE(sx_dictio_add(d, "X", &big, 4, 2, &rc));
  EXPECT_EQ(rc, kSxErrType);
  // Two keys against one default: the lists are matched by position, so unequal lengths are
  // refused.
  EXPECT_FALSE(sx_dictio_add_list(d, std::span<const SxKeyDef>(keys, 2), std::span<const SxDefault>(defaults, 1), &rc));
  EXPECT_EQ(rc, kSxErrArgument);

  sx_dictio_release(d);
  // The handle is stale from here on, and both reading and sending must notice it. No connection 1
  // was opened in this test either, so for the send only the failure is checked, not its code.
  EXPECT_FALSE(sx_dictio_inquire(d, "COMMAND_ID", kSxTypeLong, &number, 4, &rc));
  EXPECT_EQ(rc, kSxErrDictio);
  EXPECT_FALSE(sx_send(1, d, &rc));
}

TEST_F(KitTest, ConnectRefusesWhatTheKitDoesNotDo) {
  // Each row changes one argument of a call that is otherwise accepted (protocol 3, type 0,
  // "Scheme1", no local address or port, remote port 2775), so the result code can only come from
  // that argument.
  struct Case {
    const char* label;
    uint32_t protocol;
    uint32_t type;
    const char* scheme;
    const char* local_address;
    uint32_t local_port;
    uint32_t remote_port;
    uint32_t want;
  } cases[] = {
      {"another protocol", 2, 0, "Scheme1", "", 0, 2775, kSxErrArgument},
      {"a listening connection", 3, 1, "Scheme1", "", 0, 2775, kSxErrNotSupported},
      {"a local port", 3, 0, "Scheme1", "", 2775, 2775, kSxErrNotSupported},
      {"a local address", 3, 0, "Scheme1", "127.0.0.1", 0, 2775, kSxErrNotSupported},
      {"port 0", 3, 0, "Scheme1", "", 0, 0, kSxErrArgument},
      {"port above 65535", 3, 0, "Scheme1", "", 0, 65536, kSxErrArgument},
      {"unknown retry scheme", 3, 0, "Scheme9", "", 0, 2775, kSxErrScheme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    uint32_t rc = 0;
    EXPECT_FALSE(sx_connect(c.protocol, c.type, 0, 1, 0, c.scheme, 0, c.local_address, 0, c.local_port,
                            "127.0.0.1", c.remote_port, 1, nullptr, &rc));
    EXPECT_EQ(rc, c.want);
  }
  EXPECT_EQ(rec_.Count(), 0u) << "a refused call raises no event";

  // A connect response gets the same code as a listening connection does above.
  SxEvent indication{kSxEvConnectResponse, 1, 0, 0, 0, 1, 0};
  uint32_t rc = 0;
  EXPECT_FALSE(sx_post(&indication, &rc));
  EXPECT_EQ(rc, kSxErrNotSupported);
}

TEST_F(KitTest, RefusedConnectionIsRejectedAfterConnectReturns) {
  // A port that was just free: nothing listens on it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one and getsockname writes it back into addr. Closing
  // the socket then leaves that port without a listener.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);

  struct Case {
    const char* label;
    const char* host;
    uint32_t want;
  } cases[] = {
      {"nothing listens", "127.0.0.1", kSxErrRefused},
      {"empty host", "", kSxErrHostNotFound},
  };
  // Raised before each use, so the two connections carry 41 and 42.
  uint32_t user = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ++user;
    uint32_t rc = 0;
    // The call itself succeeds in both cases, even for the empty host. The failure arrives later
    // as an event, so rc says nothing about it.
    ASSERT_TRUE(sx_connect(3, 0, 0, 1, 0, "Scheme1", 0, "", 0, 0, c.host, ntohs(addr.sin_port), user, nullptr, &rc));
    // Take removes the event it returns, so the second case cannot pick up the rejection of the
    // first.
    auto seen = rec_.Take([](const testing::Seen& s) { return s.event.event == kSxEvConnectReject; });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->event.result, c.want) << SxResultText(seen->event.result);
    EXPECT_NE(seen->event.handle, 0u);
  }
  // Count includes events already taken: two connections with one rejection each make 2.
  EXPECT_EQ(rec_.Count(), 2u) << "a rejection is the only event of its connection";
}

// The POSIX socket calls, of which the one chosen fails with the errno chosen.
class FailingCalls : public net::PosixSocketCalls {
 public:
  enum Call { kNone, kSocket, kConnect };
  void Fail(Call call, int err) {
    // The errno is stored before the call is chosen. A kit thread that sees the new call therefore
    // sees its errno too, and not the one of the previous case.
    err_.store(err);
    call_.store(call);
  }
  int Socket(int d, int t, int p) override { return Failed(kSocket) ? -1 : PosixSocketCalls::Socket(d, t, p); }
  int Connect(int fd, const sockaddr* a, socklen_t l) override {
    return Failed(kConnect) ? -1 : PosixSocketCalls::Connect(fd, a, l);
  }

 private:
  bool Failed(Call call) const {
    if (call_.load() != call) return false;
    // errno belongs to the calling thread, so it has to be set here, inside the call that is about
    // to return -1.
    errno = err_.load();
    return true;
  }
  std::atomic<Call> call_{kNone};
  std::atomic<int> err_{0};
};

TEST_F(KitTest, SocketCallsThatFailRejectTheConnection) {
  // Static: the kit's threads may still be ending when the test body ends.
  static FailingCalls calls;
  net::ScopedSocketCalls scoped(&calls);
  // No row reaches the network, so it does not matter whether something listens on port 2775.
  // ECONNREFUSED has a result of its own; the other two errors share kSxErrSocket.
  struct Case {
    const char* label;
    FailingCalls::Call call;
    int err;
    uint32_t want;
  } cases[] = {
      {"no descriptors left", FailingCalls::kSocket, EMFILE, kSxErrSocket},
      {"connect refused at once", FailingCalls::kConnect, ECONNREFUSED, kSxErrRefused},
      {"network unreachable", FailingCalls::kConnect, ENETUNREACH, kSxErrSocket},
  };
  uint32_t user = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    calls.Fail(c.call, c.err);
    uint32_t rc = 0;
    ASSERT_TRUE(sx_connect(3, 0, 0, 1, 0, "Scheme1", 0, "", 0, 0, "127.0.0.1", 2775, ++user, nullptr, &rc));
    auto seen = rec_.Take([](const testing::Seen& s) { return s.event.event == kSxEvConnectReject; });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->event.result, c.want) << SxResultText(seen->event.result);
  }
  // The object is static and outlives the test, so the chosen failure is cleared for whatever
  // calls still come through it.
  calls.Fail(FailingCalls::kNone, 0);
}

// Runs without the fixture, so text lookup must work with no kit started. Events and results are
// looked up by the same function.
TEST(KitResultTextTest, NamesEventsAndResults) {
  char text[kSxTextSize];
  uint32_t rc = 0;
  ASSERT_TRUE(sx_result_text(kSxEvConnectConfirm, text, &rc));
  EXPECT_STREQ(text, "Connect confirmation");
  ASSERT_TRUE(sx_result_text(kSxErrNoMemory, text, &rc));
  EXPECT_STREQ(text, "Out of memory");
  // An unknown code is no failure: the call succeeds and puts the number into the text.
  ASSERT_TRUE(sx_result_text(0x12345678, text, &rc));
  EXPECT_STREQ(text, "Unknown result code 0x12345678");
}

// Without the fixture nothing has called sx_init; where KitTest ran earlier in the process, its
// TearDown has released the kit again. sx_dictio_create has no result parameter, so its failure
// shows only as handle 0.
TEST(KitLifeTest, CallsFailBeforeInit) {
  uint32_t rc = 0;
  EXPECT_EQ(sx_dictio_create(), 0u);
  EXPECT_FALSE(sx_connect(3, 0, 0, 1, 0, "Scheme1", 0, "", 0, 0, "127.0.0.1", 2775, 1, nullptr, &rc));
  EXPECT_EQ(rc, kSxErrNotInitialized);
  EXPECT_FALSE(sx_disconnect(1, 0, &rc));
  EXPECT_EQ(rc, kSxErrNotInitialized);
}

}  // namespace
}  // namespace qvnx::smsc
