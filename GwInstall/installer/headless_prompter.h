#pragma once
// The boxes of a run without a display: each written to standard error with the answer given, the
// answers taken from a list in order (then No for a question, Abort for a failed step, OK otherwise).

#include <deque>
#include <string>
#include <vector>

#include "platform/console/runtime/console_runtime.h"

namespace gwinstall {

class HeadlessPrompter : public qvnx::console::Prompter {
 public:
  explicit HeadlessPrompter(const std::vector<std::string>& answers);
  int Show(const std::string& caption, const std::string& text, uint32_t style) override;

 private:
  std::deque<std::string> answers_;
};

}  // namespace gwinstall
