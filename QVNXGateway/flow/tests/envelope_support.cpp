/*
 * Parses a text description into message data and wraps it in a message with a SessionLife of its
 * own. An invalid description fails the test but still yields a message.
 */
#include "QVNXGateway/flow/tests/envelope_support.h"

#include <gtest/gtest.h>

#include "platform/mapi/envelope_text.h"

namespace flow_test {

std::shared_ptr<qvnx::mapi::Message> MakeEnvelope(std::string_view description) {
  qvnx::mapi::MessageData data;
  std::string error;
  EXPECT_TRUE(qvnx::mapi::ParseEnvelopeDescription(description, data, error)) << error;
  return std::make_shared<qvnx::mapi::Message>(std::make_shared<qvnx::mapi::SessionLife>(), "", "",
                                               std::move(data), false, true);
}

}  // namespace flow_test
