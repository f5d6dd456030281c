/*
 * Maps an access entry's prefix to a protocol and builds the engine for it, from a maker set at
 * run time or else from the built-in class. A caller first gets the protocol from EngineProtocolOf
 * and then passes it with the same entry to MakePageEngine; modem engines skip that step. The
 * makers are process-wide state behind one mutex, which setters hold to store a maker and builders
 * hold only to copy one out.
 */
#include "QVNXGateway/dispatch/engine_factory.h"

#include <mutex>

#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/smpp/page_engine_smpp.h"
#include "QVNXGateway/smtp/page_engine_smtp.h"
#include "QVNXGateway/snpp/page_engine_snpp.h"
#include "QVNXGateway/tap/page_engine_tap.h"
#include "QVNXGateway/wctp/page_engine_wctp.h"

namespace {

// The makers set in place of the built-in ones.
EngineState& State() { return Process().engines; }

template <typename Engine>
std::unique_ptr<PageEngine> Build(const std::string& entry, int32_t retries, MessageLog* log) {
  return std::make_unique<Engine>(entry, retries, log);
}

std::unique_ptr<PageEngine> BuildBuiltIn(EngineProtocol protocol, const std::string& entry, int32_t retries,
                                         MessageLog* log) {
  switch (protocol) {
    case EngineProtocol::kSnpp: return Build<CPageEngineSNPP>(entry, retries, log);
    case EngineProtocol::kWctp: return Build<CPageEngineWCTP>(entry, retries, log);
    case EngineProtocol::kSmtp: return Build<CPageEngineSMTP>(entry, retries, log);
    case EngineProtocol::kSmpp: return Build<CPageEngineSMPP>(entry, retries, log);
  }
  return nullptr;  // not reached: every protocol has its engine
}

}  // namespace

// On false, `protocol` keeps the value the caller had in it, so the result must be tested before
// it is used.
bool EngineProtocolOf(std::string_view entry, EngineProtocol& protocol) {
  static constexpr std::pair<std::string_view, EngineProtocol> kPrefixes[] = {
      {"SNPP:", EngineProtocol::kSnpp},
      {"WCTP:", EngineProtocol::kWctp},
      {"SMTP:", EngineProtocol::kSmtp},
      {"SMPP:", EngineProtocol::kSmpp},
  };
  for (const auto& [prefix, p] : kPrefixes) {
    // substr cuts at the end of the entry, so a short or empty one compares unequal instead of
    // throwing: "SNP" matches nothing, while "SNPP:s1:444" yields "SNPP:" and gives kSnpp.
    if (entry.substr(0, prefix.size()) == prefix) {
      protocol = p;
      return true;
    }
  }
  return false;
}

std::unique_ptr<PageEngine> MakePageEngine(EngineProtocol protocol, const std::string& entry, int32_t retries,
                                           MessageLog* log) {
  EngineState& s = State();
  EngineMaker maker;
  {
    // The maker is copied under the lock and run after it is released, so a slow maker holds up no
    // other thread and one that sets a maker itself cannot deadlock. A replacement made meanwhile
    // takes effect from the next call.
    std::lock_guard<std::mutex> lock(s.lock);
    maker = s.makers[static_cast<size_t>(protocol)];
  }
  if (maker) return maker(entry, retries, log);
  return BuildBuiltIn(protocol, entry, retries, log);
}

std::unique_ptr<ModemPageEngine> MakeModemEngine(const ModemEngineArgs& args) {
  EngineState& s = State();
  ModemEngineMaker maker;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    maker = s.modem_maker;
  }
  if (maker) return maker(args);
  return std::make_unique<CPageEngineTAP>(args.PortName, args.DirectLine, args.Port, args.Number, args.Password,
                                          args.DtmfPauseAfterDial, args.DtmfPauseAfterPin, args.DtmfSeparator,
                                          args.Retries, args.Log);
}

qvnx::smsc::SxCallback SmppKitCallback() { return &CPageEngineSMPP::Callback; }

void SetEngineMaker(EngineProtocol protocol, EngineMaker maker) {
  EngineState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  // The enum value is the index, so `makers` needs a slot for every protocol, up to kSmpp at 3.
  s.makers[static_cast<size_t>(protocol)] = std::move(maker);
}

void SetModemEngineMaker(ModemEngineMaker maker) {
  EngineState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.modem_maker = std::move(maker);
}
