#pragma once
// The gateway logon to Exchange (the `logon` member of the gateway link): the checks of the Exchange
// services, MAPI initialised, a temporary profile with the gateway service, the session, the gateway
// store, its root folder, MTS-IN and MTS-OUT, the address book and its global address list, and the
// new-mail advise on MTS-OUT, installed as GatewayMapiObjects (gateway_mapi_objects.h).
//
// Runs on the service thread during the start-up. On failure nothing of it stays behind (session logged
// off, MAPI uninitialised) and the reason is noted for the start-up's error event (FailStartup). The
// temporary profile is deleted at the end when this logon created it (also on success).

#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/notify.h"
#include "platform/mapi/session.h"

[[nodiscard]] HRESULT HrExchangeGatewayLogon();

// The logoff: ends the new-mail advise, drops the gateway's MAPI objects, logs the session off and
// uninitialises MAPI. Nothing when no logon succeeded.
void ExchangeGatewayLogoff();

// The entry id of the session's default store (GW_E_NOT_FOUND without stores, E_FAIL when none is the
// default).
[[nodiscard]] HRESULT FindDefaultStore(qvnx::mapi::Session& session, qvnx::mapi::EntryId& out);

// The entry id of the global address list: exactly one container of the Exchange directory provider
// with container id 0 (else E_FAIL).
[[nodiscard]] HRESULT FindGlobalAddressList(qvnx::mapi::AddrBook& addressBook, qvnx::mapi::EntryId& out);

// The advise callback of MTS-OUT: sets the new-mail event; returns 0.
uint32_t NewMailNotify(void* context, const std::vector<qvnx::mapi::Notification>& notifications);
