/*
 * Answers message boxes from a queue that the constructor fills and Show empties from the front.
 * Show first picks a default from the button set, lets the next queued word replace it, then logs
 * and returns the result. The words must therefore stand in the order in which the boxes with a
 * choice appear.
 */
#include "GwInstall/installer/headless_prompter.h"

#include <cstdio>

#include "platform/console/runtime/message_box.h"

namespace gwinstall {

namespace {

// Matches whole lower-case words only; 0 is no button's id, so Show can take it as "not
// recognised".
int AnswerId(const std::string& word) {
  const std::pair<const char*, int> words[] = {{"ok", IDOK},         {"cancel", IDCANCEL},
                                               {"abort", IDABORT},   {"retry", IDRETRY},
                                               {"ignore", IDIGNORE}, {"yes", IDYES},
                                               {"no", IDNO}};
  for (const auto& [w, id] : words) {
    if (word == w) return id;
  }
  return 0;
}

const char* Word(int id) {
  switch (id) {
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "OK";
  }
}

int DefaultAnswer(uint32_t buttons) {
  switch (buttons) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    default: return IDOK;
  }
}

}  // namespace

HeadlessPrompter::HeadlessPrompter(const std::vector<std::string>& answers) : answers_(answers.begin(), answers.end()) {}

int HeadlessPrompter::Show(const std::string& caption, const std::string& text, uint32_t style) {
  // The low four bits hold the button set; icon flags lie above them, so MB_YESNO with
  // MB_ICONQUESTION (0x24) gives 4, MB_YESNO.
  const uint32_t buttons = style & 0xF;
  int answer = DefaultAnswer(buttons);
  // A box with only OK uses up no word, so notices do not shift the later answers.
  if (buttons != MB_OK && !answers_.empty()) {
    if (int id = AnswerId(answers_.front())) answer = id;
    // An unknown word is used up too: "maybe", "yes" on two MB_YESNO boxes gives No, then Yes.
    answers_.pop_front();
  }
  std::fprintf(stderr, "[%s] %s -> %s\n", caption.c_str(), text.c_str(), Word(answer));
  return answer;
}

}  // namespace gwinstall
