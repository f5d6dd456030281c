#pragma once
// Carries an edit or a removal of a service provider into the device contacts of the directory at
// once: every device contact (targetAddress of the connector's address type) whose DeviceRecord names
// the provider gets, after an edit, the provider's values in its record and the new address in
// targetAddress and in its proxy address of that type; after a removal, "<None>" as its service, in
// the record only. The names compared (exactly) are the provider's name after the edit and, for an edit
// that renamed it, its name before: a device of the former name then carries the new one.
//
// Runs on the console's thread and blocks it; the progress window shows the device being processed.
// Failures of the naming context, the search bind or the search end the pass without a message
// (devices already written stay written); each failure while writing a device is reported and the pass
// goes on with the next step and the next device.

#include <cstdint>
#include <functional>
#include <string>

#include "common/services/service_provider_entry.h"

namespace providers {

// The progress window "Service Provider List Change": opened before the first device, shown the
// distinguished name of each device as it is processed, closed at the end of the pass.
class PropagationProgress {
 public:
  virtual ~PropagationProgress() = default;
  virtual void Open() = 0;
  virtual void ShowDevice(const std::string& dn) = 0;
  virtual void Close() = 0;
};

// Receives one failure: the code (0 for none), the message and the advice; the caller shows it right
// away (the thread's extended error is then the failing call's).
using PropagationReport = std::function<void(uint32_t code, const std::string& message, const char* advice)>;

enum class ProviderChange { kEdited, kRemoved };

// The device pass. `addressType` is the connector's address type (the search looks for
// targetAddress = addressType + ":*"); `formerName` is the provider's name before an edit that renamed
// it ("" for none). Returns the number of devices written, or -1 when the naming context could not be
// read (no window was shown and nothing was done).
int PropagateProvider(const ServiceProviderEntry& provider, ProviderChange change, const std::string& addressType,
                      PropagationProgress& progress, const PropagationReport& report,
                      const std::string& formerName = "");

}  // namespace providers
