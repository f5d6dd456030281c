#pragma once
// Starting the SMSC kit that every SMPP engine uses (platform/smsc), with the events that tell the
// administrator why it did not start or what it started without.

#include <string>

#include "platform/smsc/smsc.h"

// Starts the kit with the configuration file `config_file` and the event callback `callback` (the
// dispatcher passes the SMPP engines' one, dispatch/engine_factory.h). When the kit cannot start,
// writes error event 4003 with the reason as its insertion string (the line of SMPP.cfg that is wrong,
// or the kit's result text); when it starts without something the file asks for (a pdu_log that cannot
// be written), writes that as error event 1001. True when the kit is up.
[[nodiscard]] bool StartSmscKit(const std::string& config_file, qvnx::smsc::SxCallback callback);
