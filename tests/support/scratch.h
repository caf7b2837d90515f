// A scratch directory for one test: made afresh under the temporary directory with a name no
// other process can take (several checkouts run their tests on one machine at the same time),
// removed with everything in it when the object ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tav::support {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "test") {
    std::string templ = (std::filesystem::temp_directory_path() / ("tav_" + tag + "_XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory: " + templ);
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory without and with its trailing separator.
  std::string path() const { return path_.string(); }
  std::string dir() const { return path_.string() + "/"; }
  // The full name of a file in the directory.
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  // Writes a file (and the directories it needs) and returns its full name.
  std::string write(const std::string& name, const std::string& content = "x\n") const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << content;
    return p.string();
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path_ / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Empties the directory (a test that starts over).
  void clear() const {
    for (const auto& e : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(e.path());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tav::support
