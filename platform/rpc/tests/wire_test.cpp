// Frames and message bodies: what a receiver accepts and what makes a body malformed.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "platform/rpc/frame.h"
#include "platform/rpc/messages.h"

namespace qvnx::rpc {
namespace {

// The bytes `written` arrive at a channel, then the writer closes.
std::unique_ptr<Channel> ChannelReading(const std::string& written) {
  int fds[2];
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has one to
  // return. All bytes are written before anyone reads, so they must fit the socket's buffer.
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto writer = MakeSocketChannel(fds[0]);
  EXPECT_TRUE(writer->WriteAll(written.data(), written.size()));
  return MakeSocketChannel(fds[1]);  // writer goes out of scope: the stream ends after the bytes
}

// A frame is a four-byte length, high byte first, and then the body. The limit counts the body
// alone: four bytes pass a limit of 4, five do not. A stream that ends before any byte is kClosed,
// while one that ends inside the header or the body is kBroken. Strings with zero bytes are given
// an explicit length, as they would otherwise stop at the first one.
TEST(Frame, ReadFrameByHeaderAndLimit) {
  struct Case {
    const char* label;
    std::string bytes;
    size_t limit;
    FrameStatus want;
    std::string want_body;
  } cases[] = {
      {"one frame", FrameHeader(5) + "hello", 16, FrameStatus::kOk, "hello"},
      {"exactly the limit", FrameHeader(4) + "abcd", 4, FrameStatus::kOk, "abcd"},
      {"one byte over the limit", FrameHeader(5) + "hello", 4, FrameStatus::kTooLarge, ""},
      {"length beyond any limit", std::string("\xff\xff\xff\xff", 4), kDefaultMaxFrameBytes, FrameStatus::kTooLarge, ""},
      {"zero length", FrameHeader(0), 16, FrameStatus::kEmpty, ""},
      {"nothing at all", "", 16, FrameStatus::kClosed, ""},
      {"cut inside the header", std::string("\0\0", 2), 16, FrameStatus::kBroken, ""},
      {"cut inside the body", FrameHeader(10) + "short", 16, FrameStatus::kBroken, ""},
  };
  for (const Case& c : cases) {
    auto channel = ChannelReading(c.bytes);
    std::string body;
    EXPECT_EQ(ReadFrame(*channel, c.limit, body), c.want) << c.label;
    if (c.want == FrameStatus::kOk) {
      EXPECT_EQ(body, c.want_body) << c.label;
    }
  }
  // Pins the byte order, which a round trip alone would not show.
  EXPECT_EQ(FrameHeader(0x01020304), std::string("\x01\x02\x03\x04", 4));
}

TEST(Frame, FramesFollowOneAnother) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto a = MakeSocketChannel(fds[0]);
  auto b = MakeSocketChannel(fds[1]);
  ASSERT_TRUE(WriteFrame(*a, "first"));
  // Both frames are in the stream before the first read, so ReadFrame must take exactly its own
  // bytes; reading ahead would lose the start of "second".
  ASSERT_TRUE(WriteFrame(*a, "second"));
  std::string body;
  ASSERT_EQ(ReadFrame(*b, 64, body), FrameStatus::kOk);
  EXPECT_EQ(body, "first");
  ASSERT_EQ(ReadFrame(*b, 64, body), FrameStatus::kOk);
  EXPECT_EQ(body, "second");
}

TEST(Messages, RequestsRoundTripWithTextsConvertedAtTheEdge) {
  Request call;
  call.op = Op::kCall;
  call.handle = 7;
  call.method = "SendMessage";
  // The text holds two Windows-1252 bytes above 0x7F, which must become UTF-8 in the body and come
  // back unchanged. The numbers are the two ends of int32_t; the lowest is written as a
  // subtraction because 2147483648 does not fit an int.
  call.in = {std::string("caf\xe9 \x80"), int32_t{-2147483647 - 1}, int32_t{2147483647}, std::string()};
  std::string body = EncodeRequest(call);
  // The wire carries UTF-8: e-acute and the euro sign.
  EXPECT_NE(body.find("caf\xc3\xa9 \xe2\x82\xac"), std::string::npos) << body;
  Request back;
  ASSERT_TRUE(DecodeRequest(body, back));
  EXPECT_EQ(back.op, Op::kCall);
  EXPECT_EQ(back.handle, 7u);
  EXPECT_EQ(back.method, "SendMessage");
  // Values are variants, so equality also demands that each element kept its type: a number that
  // came back as text would fail.
  EXPECT_EQ(back.in, call.in);

  Request create;
  create.op = Op::kCreate;
  create.clsid = "{C}";
  create.iid = "{I}";
  // back still holds the decoded call, so this also checks that op is overwritten when a Request
  // is used again.
  ASSERT_TRUE(DecodeRequest(EncodeRequest(create), back));
  EXPECT_EQ(back.op, Op::kCreate);
  EXPECT_EQ(back.clsid, "{C}");
  EXPECT_EQ(back.iid, "{I}");

  // A failure code has its top bit set, so this checks that the sign survives the trip.
  Response r{MakeHResult(0x80070057), 0, {}};
  Response rb;
  ASSERT_TRUE(DecodeResponse(EncodeResponse(r), rb));
  EXPECT_EQ(rb.hr, r.hr);
  r = Response{S_OK, 3, {std::string("a"), int32_t{4}}};
  ASSERT_TRUE(DecodeResponse(EncodeResponse(r), rb));
  EXPECT_EQ(rb.handle, 3u);
  EXPECT_EQ(rb.out, r.out);

  HRESULT hr = S_OK;
  ASSERT_TRUE(DecodeGreeting(EncodeGreeting(E_ACCESSDENIED), hr));
  EXPECT_EQ(hr, E_ACCESSDENIED);
  // The hr of 0 is valid, so the refusal can come only from the protocol number.
  EXPECT_FALSE(DecodeGreeting(R"({"protocol": 2, "hr": 0})", hr)) << "another protocol version";
}

TEST(Messages, NullIsAnEmptyText) {
  Request r;
  ASSERT_TRUE(DecodeRequest(R"({"op":"call","handle":1,"method":"M","in":[null,"x"]})", r));
  // The null keeps its place in the list, so later arguments do not shift.
  EXPECT_EQ(r.in, (Values{std::string(), std::string("x")}));
}

TEST(Messages, MalformedRequestsAreRefused) {
  // Most bodies are a valid call with one thing wrong. The numbers sit just past their ranges:
  // 4294967296 is one more than a 32-bit handle holds, and 2147483648 and -2147483649 are one
  // beyond int32_t at either end. In the last body 0xC3 announces a second UTF-8 byte, but 0x28 is
  // an opening parenthesis.
  const char* bodies[] = {
      "",
      "not json",
      "[1, 2]",
      R"("just a string")",
      R"({"op":"call","handle":1,"method":"M","in":[1]} trailing)",
      R"({"op":"unknown"})",
      R"({"handle":1,"method":"M","in":[]})",
      R"({"op":"call","method":"M","in":[]})",
      R"({"op":"call","handle":-1,"method":"M","in":[]})",
      R"({"op":"call","handle":4294967296,"method":"M","in":[]})",
      R"({"op":"call","handle":"1","method":"M","in":[]})",
      R"({"op":"call","handle":1,"method":5,"in":[]})",
      R"({"op":"call","handle":1,"method":"M"})",
      R"({"op":"call","handle":1,"method":"M","in":{}})",
      R"({"op":"call","handle":1,"method":"M","in":[1.5]})",
      R"({"op":"call","handle":1,"method":"M","in":[true]})",
      R"({"op":"call","handle":1,"method":"M","in":[[1]]})",
      R"({"op":"call","handle":1,"method":"M","in":[2147483648]})",
      R"({"op":"call","handle":1,"method":"M","in":[-2147483649]})",
      R"({"op":"create","clsid":"{C}"})",
      R"({"op":"release"})",
      "{\"op\":\"call\",\"handle\":1,\"method\":\"M\",\"in\":[\"\xc3\x28\"]}",  // invalid UTF-8
  };
  for (const char* body : bodies) {
    Request r;
    EXPECT_FALSE(DecodeRequest(body, r)) << body;
  }
}

TEST(Messages, MalformedResponsesAreRefused) {
  // In turn: no hr, an hr given as text, a negative handle, an object as an output value, and an
  // hr of 2 to the power 32, one past what 32 bits hold.
  const char* bodies[] = {"{}", R"({"hr":"0"})", R"({"hr":0,"handle":-3})", R"({"hr":0,"out":[{}]})",
                          R"({"hr":4294967296})"};
  for (const char* body : bodies) {
    Response r;
    EXPECT_FALSE(DecodeResponse(body, r)) << body;
  }
}

}  // namespace
}  // namespace qvnx::rpc
