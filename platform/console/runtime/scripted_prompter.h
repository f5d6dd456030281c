#pragma once
// A prompter for tests: records every box (caption, text, style) and answers from a list of set
// answers (then IDOK / IDYES by the box's buttons).

#include <deque>
#include <string>
#include <vector>

#include "platform/console/runtime/console_runtime.h"

namespace qvnx::console {

struct RecordedBox {
  std::string caption;
  std::string text;
  uint32_t style = 0;
};

class ScriptedPrompter : public Prompter {
 public:
  ScriptedPrompter() : previous_(SetPrompter(this)) {}
  ~ScriptedPrompter() override { SetPrompter(previous_); }
  ScriptedPrompter(const ScriptedPrompter&) = delete;
  ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

  int Show(const std::string& caption, const std::string& text, uint32_t style) override {
    boxes.push_back({caption, text, style});
    if (!answers.empty()) {
      int a = answers.front();
      answers.pop_front();
      return a;
    }
    return (style & 0xF) == 3 || (style & 0xF) == 4 ? 6 : 1;
  }

  std::vector<RecordedBox> boxes;
  std::deque<int> answers;

 private:
  Prompter* previous_;
};

}  // namespace qvnx::console
