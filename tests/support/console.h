// Console capture for tests: while a ConsoleCapture lives, every console line goes into it and
// console input comes from the text it was given; the console attached before comes back when it
// ends, so later output never reaches a stream that no longer exists. The diagnostic log is left
// alone.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"

namespace tav::support {

// The lines of a text, without their line ends.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& input = "", bool interactive = false)
      : previous_(console_current()), in_(input), interactive_(interactive) {
    console_attach(console());
  }
  ~ConsoleCapture() { console_attach(previous_); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // The captured console, for a run that attaches its console itself (model_main).
  Console console() { return Console{&out_, &in_, interactive_}; }
  std::string text() const { return out_.str(); }
  std::vector<std::string> lines() const { return split_lines(out_.str()); }
  bool has_line(const std::string& line) const {
    for (const auto& l : lines())
      if (l == line) return true;
    return false;
  }
  // Forgets what was written so far.
  void clear() {
    out_.str("");
    out_.clear();
  }
  // What console input is left.
  std::istream& input() { return in_; }
  // New console input.
  void set_input(const std::string& input) {
    in_.str(input);
    in_.clear();
  }

 private:
  Console previous_;
  std::ostringstream out_;
  std::istringstream in_;
  bool interactive_;
};

}  // namespace tav::support
