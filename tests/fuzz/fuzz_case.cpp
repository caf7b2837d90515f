/*
 * Moves a fuzz case between memory, its kept directory and the directory of a run. Saving writes
 * case.txt and then the files, and loading parses the same line format back, so a new item needs a
 * change on both sides. Line order carries meaning: arguments and kills belong to the run begun
 * last. Materialising uses only the files and the non-regular files. Names pass one filter before
 * anything is written under a directory.
 */
#include "fuzz_case.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tav::fuzz {

namespace fs = std::filesystem;

// The pointer leads into the vector, so adding or removing a file can invalidate it. Null means no
// such name.
std::string* FuzzCase::file(const std::string& name) {
  for (auto& [n, bytes] : files)
    if (n == name) return &bytes;
  return nullptr;
}

// Replaces in place or appends, so a name added this way stays unique.
void FuzzCase::set_file(const std::string& name, std::string bytes) {
  if (std::string* f = file(name))
    *f = std::move(bytes);
  else
    files.emplace_back(name, std::move(bytes));
}

void FuzzCase::remove_file(const std::string& name) {
  files.erase(std::remove_if(files.begin(), files.end(), [&](const auto& f) { return f.first == name; }),
              files.end());
}

namespace {

// Names of a case stay inside its directory.
bool safe_name(const std::string& name) {
  // Any ".." is refused, even inside a name such as "a..b". "case.txt" is reserved for the list
  // itself.
  return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos && name != "case.txt";
}

bool write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

bool save_case(const FuzzCase& c, const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ostringstream t;
  for (const std::string& n : c.notes) t << "# " << n << "\n";
  // Writes nothing for a kill left at its defaults, so loading restores those defaults.
  auto kill_line = [&t](const Kill& k) {
    if (k.after >= 0.0) t << "kill " << k.after << "\n";
    if (k.temporary > 0) t << "kill-in-write " << k.temporary << " " << k.delay_ms << "\n";
  };
  for (const std::string& a : c.args) t << "arg" << (a.empty() ? "" : " " + a) << "\n";
  // Has to precede the first "run" line, since the loader would otherwise give this kill to a
  // later run.
  kill_line(c.kill);
  for (const LaterRun& l : c.later) {
    t << "run\n";
    if (l.start >= 0.0) t << "start " << l.start << "\n";
    for (const std::string& a : l.args) t << "arg" << (a.empty() ? "" : " " + a) << "\n";
    kill_line(l.kill);
  }
  for (const std::string& l : c.stdin_lines) t << "stdin " << l << "\n";
  for (const Special& s : c.specials)
    t << s.kind << " " << s.name << (s.kind == "link" ? " " + s.target : "") << "\n";
  if (!c.expect.empty()) t << (c.expect_whole_line ? "expect-line " : "expect ") << c.expect << "\n";
  if (c.nolog) t << "nolog\n";
  for (const std::string& u : c.unchanged) t << "unchanged " << u << "\n";
  for (const std::string& e : c.earlier) t << "earlier " << e << "\n";
  for (const std::string& e : c.finite) t << "finite " << e << "\n";
  if (!write_bytes(fs::path(dir) / "case.txt", t.str())) return false;
  for (const auto& [name, bytes] : c.files) {
    // A refused name is skipped silently and the save still succeeds.
    if (!safe_name(name)) continue;
    fs::create_directories((fs::path(dir) / name).parent_path(), ec);
    if (!write_bytes(fs::path(dir) / name, bytes)) return false;
  }
  return true;
}

bool load_case(const std::string& dir, FuzzCase& c) {
  c = FuzzCase{};
  c.name = fs::path(dir).filename().string();
  std::ifstream t(fs::path(dir) / "case.txt", std::ios::binary);
  if (!t) return false;
  for (std::string line; std::getline(t, line);) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      c.notes.push_back(line.size() > 2 ? line.substr(2) : "");
      continue;
    }
    // Only the first space separates, so "arg a b" keeps "a b" as one argument. Without a space
    // the whole line is the key and the text is empty.
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    // Chosen anew for each line, because a "run" line adds an element and may move the earlier
    // ones.
    std::vector<std::string>& args = c.later.empty() ? c.args : c.later.back().args;
    Kill& kill = c.later.empty() ? c.kill : c.later.back().kill;
    if (key == "arg") {
      args.push_back(rest);
    } else if (key == "run") {
      c.later.emplace_back();
    } else if (key == "start" && !c.later.empty()) {
      // A "start" before any "run" misses this branch and ends in the refusal below.
      c.later.back().start = std::strtod(rest.c_str(), nullptr);
    } else if (key == "kill") {
      kill.after = std::strtod(rest.c_str(), nullptr);
    } else if (key == "kill-in-write") {
      std::istringstream in(rest);
      if (!(in >> kill.temporary >> kill.delay_ms)) return false;
    } else if (key == "stdin") {
      c.stdin_lines.push_back(rest);
    } else if (key == "expect" || key == "expect-line") {
      c.expect = rest;
      c.expect_whole_line = key == "expect-line";
    } else if (key == "nolog") {
      c.nolog = true;
    } else if (key == "unchanged") {
      c.unchanged.push_back(rest);
    } else if (key == "earlier") {
      c.earlier.push_back(rest);
    } else if (key == "finite") {
      c.finite.push_back(rest);
    } else if (key == "fifo" || key == "dir") {
      c.specials.push_back({key, rest, ""});
    } else if (key == "link") {
      const size_t s2 = rest.find(' ');
      // The name ends at the first space; the target may contain more.
      if (s2 == std::string::npos) return false;
      c.specials.push_back({key, rest.substr(0, s2), rest.substr(s2 + 1)});
    } else {
      // An unknown key rejects the whole case, so a misspelt line cannot drop a check unnoticed.
      return false;
    }
  }
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().filename() == "case.txt") continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    c.files.emplace_back(fs::relative(e.path(), dir).string(), s.str());
  }
  // Directory iteration has no defined order; sorting makes repeated loads give the same case.
  std::sort(c.files.begin(), c.files.end());
  return true;
}

bool materialise(const FuzzCase& c, const std::string& dir, std::string& problem) {
  std::error_code ec;
  for (const auto& [name, bytes] : c.files) {
    if (!safe_name(name)) continue;
    fs::create_directories((fs::path(dir) / name).parent_path(), ec);
    if (!write_bytes(fs::path(dir) / name, bytes)) {
      problem = "cannot write " + name;
      return false;
    }
  }
  // Comes after the files because these entries take the place of some of them.
  for (const Special& s : c.specials) {
    if (!safe_name(s.name)) continue;
    const fs::path p = fs::path(dir) / s.name;
    // mkfifo and symlink fail on an existing path, and create_directories returns false for an
    // existing directory, so the place must be empty.
    fs::remove_all(p, ec);
    bool ok = false;
    if (s.kind == "fifo") ok = ::mkfifo(p.c_str(), 0644) == 0;
    if (s.kind == "dir") ok = fs::create_directories(p, ec);
    if (s.kind == "link") ok = ::symlink(s.target.c_str(), p.c_str()) == 0;
    // An unknown kind also ends here, since no line above set ok.
    if (!ok) {
      problem = "cannot make " + s.kind + " " + s.name;
      return false;
    }
  }
  return true;
}

}  // namespace tav::fuzz
