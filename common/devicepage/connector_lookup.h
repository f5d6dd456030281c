#pragma once
// How the device page finds the connector server and its service provider file: the connector object
// (objectClass mailGateway, cn "QuorvaneEX" + server) under the Exchange services container of the
// forest, its configuration text, the ServerName line of that text, and the provider file
// \\<server>\QuorvaneEX\SERVICES.DAT on the connector share.
//
// Failures go to the page's report sink (code, message, advice) as they happen, so the sink can read
// the thread's extended directory error of the failing call. Nothing here shows a box itself.

#include <cstdint>
#include <functional>
#include <string>

#include "common/services/service_list.h"

namespace devicepage {

// One report: the failing call's code (0 for none), the message and the advice (null for none).
using ReportSink = std::function<void(uint32_t code, const std::string& message, const char* advice)>;
using TraceSink = std::function<void(const std::string& line)>;

// The search base: "LDAP://CN=Microsoft Exchange,CN=Services,CN=Configuration," + the forest root.
std::string GatewaySearchBase(const std::string& forest_root);

// 1 with the configuration text of the first connector object that has one, else 0 with an empty
// text. Reports each failing step (and, when nothing else was reported, that no connector was found);
// a naming context that cannot be read is not reported.
int FindGatewayConfig(std::string& config, const ReportSink& report);

// Sets `server_name` to the ServerName line (line 1) of the connector's configuration when the text
// has one; otherwise leaves it as it was.
void FindConnectorServer(std::string& server_name, const ReportSink& report);

// "\\" + server + "\QuorvaneEX\SERVICES.DAT".
std::string ServiceFilePath(const std::string& server_name);

// Reads the provider file of the server into `services`: nothing when the server name is empty;
// otherwise traces "Loading Services from " + path and reports a failed read. Returns the reader's code
// (0 also when nothing was read).
uint32_t LoadServiceProviders(const std::string& server_name, CServiceList& services, const ReportSink& report,
                              const TraceSink& trace);

}  // namespace devicepage
