// Console capture and control-file fixtures for the run-control tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"

namespace tav::testing {

// Console output captured into a string while the object lives.
class CapturedConsole {
 public:
  CapturedConsole() { console_attach(Console{&out_, &in_, false}); }
  ~CapturedConsole() { console_attach(process_console()); }
  std::vector<std::string> lines() const {
    std::vector<std::string> r;
    std::istringstream s(out_.str());
    for (std::string l; std::getline(s, l);) r.push_back(l);
    return r;
  }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::istringstream in_;
};

// Loads unit 77 with a control file held in memory and reads its first `cards` records, as the
// card loop leaves the unit after reading a keyword.
inline TextUnit& control_file(const std::string& text, int cards = 1) {
  TextUnit& u = fortran_unit(77);
  u.open_text(text, "test.tavcards");
  std::string rec;
  for (int i = 0; i < cards; ++i) u.read_record(rec);
  return u;
}

// Runs f, expects the run to stop, and returns the console lines written.
template <typename F>
std::vector<std::string> lines_of_stop(F&& f, bool* waited = nullptr) {
  CapturedConsole c;
  bool stopped = false;
  try {
    f();
  } catch (const RunStop& s) {
    stopped = true;
    EXPECT_EQ(s.status, 1);
    if (waited) *waited = s.wait;
  }
  EXPECT_TRUE(stopped) << "the run was expected to stop";
  return c.lines();
}

// A scratch directory (with a trailing separator) removed at the end of the test.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    path_ = std::filesystem::temp_directory_path() /
            ("tav_" + tag + "_" + std::to_string(static_cast<long>(::getpid())) + "_" + std::to_string(++count_));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string dir() const { return path_.string() + "/"; }
  std::string touch(const std::string& name, const std::string& content = "x\n") const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << content;
    return p.string();
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path path_;
};

}  // namespace tav::testing
