#pragma once
// The connector program's message table: the service's own events and every engine's texts, compiled
// in (message_table.cpp).

#include <span>

#include "platform/eventlog/eventlog.h"

// All rows of the table.
std::span<const qvnx::eventlog::MessageText> GatewayMessageTable();

// Registers the table with the event log; safe to call more than once and from any thread. The event
// writers call it before their first event.
void RegisterGatewayMessageTable();
