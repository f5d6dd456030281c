#pragma once
// Envelopes for the message-list tests, built from the store's envelope description
// (platform/mapi/envelope_text.h).

#include <memory>
#include <string_view>

#include "platform/mapi/message.h"

namespace flow_test {

// An envelope message (not in a folder). Fails the test when the description is not valid.
std::shared_ptr<qvnx::mapi::Message> MakeEnvelope(std::string_view description);

}  // namespace flow_test
