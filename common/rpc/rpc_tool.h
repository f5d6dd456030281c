#pragma once
// qvnx-rpc: calls methods of the service's classes from the command line.
//
//   qvnx-rpc [--service NAME] [--server HOST[:PORT]] INTERFACE METHOD [ARG...] [METHOD [ARG...]]...
//
// INTERFACE is ICallList, IMessaging, IClient or IQVNXAdmin; METHOD one of its methods (both without
// regard to case), followed by exactly its in-arguments (numbers in decimal). Further methods are called
// on the same object, in order, which is how a snapshot is read:
//   qvnx-rpc ICallList Snapshot GetCount GetCall 0
// --service names the local service (otherwise the class registration does); --server calls the
// service's TLS listener on another machine (client certificate from the RPC settings).
//
// Every out-value is printed on its own line (texts as UTF-8, numbers in decimal). Whenever a result is
// not S_OK, "HRESULT 0x%08X" goes to standard error; a failed result ends the run. Exit status 0 when
// every result succeeded, 1 otherwise (also for a command line that cannot be used, with a message).

#include <ostream>
#include <string>
#include <vector>

int RunRpcTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
