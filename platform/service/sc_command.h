#pragma once
// The qvnx-sc command line, in the style of sc.exe:
//   qvnx-sc create NAME binPath= PATH [DisplayName= TEXT] [start= auto|demand|disabled] [depend= A/B]
//                        [obj= ACCOUNT]
//   qvnx-sc delete|start|stop|pause|continue|query NAME [start arguments...]
//   qvnx-sc qc NAME
// "query" and the controls print the status block, whose state line is "STATE : <n> <NAME>" (1 STOPPED,
// 2 START_PENDING, 3 STOP_PENDING, 4 RUNNING, 7 PAUSED) followed by "WIN32_EXIT_CODE : <n> (0x<hex>)".
// A failure prints "[SC] <operation> FAILED <code>:" and ends with 1; success ends with 0.

#include <ostream>
#include <string>
#include <vector>

namespace qvnx::service {

int RunScCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qvnx::service
