#pragma once
// How a call thread gets the engine of an access entry's protocol, and the SMSC kit's event callback.
//
// Each engine class lives in its own folder under the header named below; this factory builds it:
//
//   protocol  header                                   class            constructor
//   "SNPP:"   QVNXGateway/snpp/page_engine_snpp.h      CPageEngineSNPP  (entry, retries, MessageLog*)
//   "WCTP:"   QVNXGateway/wctp/page_engine_wctp.h      CPageEngineWCTP  (entry, retries, MessageLog*)
//   "SMTP:"   QVNXGateway/smtp/page_engine_smtp.h      CPageEngineSMTP  (entry, retries, MessageLog*)
//   "SMPP:"   QVNXGateway/smpp/page_engine_smpp.h      CPageEngineSMPP  (entry, retries, MessageLog*)
//   TAP/DTMF  QVNXGateway/tap/page_engine_tap.h        CPageEngineTAP   (the ModemEngineArgs fields in order)
//
// The four network classes derive from PageEngine (normally through PageEngineBase), CPageEngineTAP from
// ModemPageEngine; CPageEngineSMPP also has `static int Callback(qvnx::smsc::SxEvent*)`, the kit's event
// callback. A maker set with SetEngineMaker / SetModemEngineMaker replaces the
// built-in one (tests install scripted engines this way); an empty one restores it.
//
// A maker that gives nullptr makes the call thread fail that entry's pages.
// All functions may be called from any thread. The makers live in the process-wide state
// (section `engines` of process/process_state.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "QVNXGateway/engine/page_engine.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/smsc/smsc.h"

enum class EngineProtocol { kSnpp, kWctp, kSmtp, kSmpp };

// The protocol of an entry that begins "SNPP:", "WCTP:", "SMTP:" or "SMPP:" (case-sensitive), or false.
bool EngineProtocolOf(std::string_view entry, EngineProtocol& protocol);

using EngineMaker = EngineState::EngineMaker;
using ModemEngineMaker = EngineState::ModemEngineMaker;

// A new engine of that protocol built from the entry (nullptr only from a maker that gives none).
std::unique_ptr<PageEngine> MakePageEngine(EngineProtocol protocol, const std::string& entry, int32_t retries,
                                           MessageLog* log);
// A new TAP and DTMF engine (nullptr only from a maker that gives none).
std::unique_ptr<ModemPageEngine> MakeModemEngine(const ModemEngineArgs& args);
// The callback the dispatcher hands to sx_init: the SMPP engine's.
qvnx::smsc::SxCallback SmppKitCallback();

void SetEngineMaker(EngineProtocol protocol, EngineMaker maker);
void SetModemEngineMaker(ModemEngineMaker maker);
