/*
 * Checks how access entries map to protocols and how a maker set by a test takes the place of the
 * factory's own, with nothing sent.
 */
#include "QVNXGateway/dispatch/engine_factory.h"

#include <gtest/gtest.h>

#include "QVNXGateway/smpp/page_engine_smpp.h"

namespace {

// An engine that is only built, never sent with.
class BuiltEngine : public PageEngine {
 public:
  void QueueNumeric(QueuedPage) override {}
  void QueueAlphaWithBreaks(QueuedPage, PageLimits) override {}
  int SendAlpha(int) override { return 1; }
};

TEST(EngineFactory, TestMakersReplaceTheBuiltInOnesAndProtocolsAreRecognised) {
  EngineProtocol p{};
  EXPECT_TRUE(EngineProtocolOf("SMPP:host:1", p));
  EXPECT_EQ(p, EngineProtocol::kSmpp);
  // A lower-case prefix is expected to be refused, and so is TAP, whose engines come from a
  // separate modem maker.
  EXPECT_FALSE(EngineProtocolOf("snpp:host", p));
  EXPECT_FALSE(EngineProtocolOf("TAP:555", p));
  std::string seenEntry;
  // The factory keeps this maker, which refers to the local seenEntry, so it has to be removed
  // before the test returns.
  SetEngineMaker(EngineProtocol::kWctp, [&](const std::string& entry, int32_t retries, MessageLog*) {
    seenEntry = entry + "/" + std::to_string(retries);
    return std::make_unique<BuiltEngine>();
  });
  EXPECT_NE(MakePageEngine(EngineProtocol::kWctp, "WCTP:h", 3, nullptr), nullptr);
  EXPECT_EQ(seenEntry, "WCTP:h/3");
  SetEngineMaker(EngineProtocol::kWctp, nullptr);
  EXPECT_EQ(SmppKitCallback(), &CPageEngineSMPP::Callback) << "the built-in callback is the SMPP engine's";
}

}  // namespace
