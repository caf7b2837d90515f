#include "fuzz_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tav::fuzz {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::Pass: return "pass";
    case Verdict::LongRun: return "long run (time limit inside the time loop)";
    case Verdict::Hang: return "hang";
    case Verdict::Crash: return "crash";
    case Verdict::Sanitizer: return "sanitizer report";
    case Verdict::BadStatus: return "exit status other than 0 or 1";
    case Verdict::SilentSuccess: return "ERROR line with status 0";
    case Verdict::SilentStop: return "status 1 without an ERROR line";
    case Verdict::NotLogged: return "ERROR line missing from TAV_DIAG.txt";
    case Verdict::LostResults: return "earlier results changed by a run that stopped in its set-up";
    case Verdict::Unexpected: return "regression case did not stop as kept";
  }
  return "?";
}

bool is_failure(Verdict v) { return v != Verdict::Pass && v != Verdict::LongRun; }

namespace {

constexpr size_t kKeep = 1 << 20;  // bytes kept from each end of a long transcript

std::string read_capped(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return "";
  f.seekg(0, std::ios::end);
  const auto size = static_cast<size_t>(std::max<std::streamoff>(f.tellg(), 0));
  f.seekg(0);
  std::string s;
  if (size <= 2 * kKeep) {
    s.resize(size);
    f.read(s.data(), static_cast<std::streamsize>(size));
    return s;
  }
  std::string head(kKeep, '\0'), tail(kKeep, '\0');
  f.read(head.data(), static_cast<std::streamsize>(kKeep));
  f.seekg(static_cast<std::streamoff>(size - kKeep));
  f.read(tail.data(), static_cast<std::streamsize>(kKeep));
  return head + "\n[...]\n" + tail;
}

void collect_logs(const fs::path& work, std::vector<std::string>& logs) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(work, fs::directory_options::none, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->path().filename() == "TAV_DIAG.txt" && it->is_regular_file(ec)) logs.push_back(read_capped(it->path()));
  }
}

struct Slot {
  pid_t pid = -1;
  long index = -1;
  FuzzCase c;
  fs::path root;
  Clock::time_point start;
  bool timed_out = false;
};

// In the child: the case's directory as working directory, its own process group (so a time
// out kills everything it started), standard streams to files, and limits that keep a runaway
// run from filling the disk or, without a sanitizer, the memory.
[[noreturn]] void exec_child(const Slot& slot, const RunSettings& s) {
  ::setpgid(0, 0);
  if (::chdir((slot.root / "work").c_str()) != 0) _exit(125);
  const int in = ::open((slot.root / "stdin").c_str(), O_RDONLY);
  const int out = ::open((slot.root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((slot.root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(125);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit fsize{64L << 20, 64L << 20};
  ::setrlimit(RLIMIT_FSIZE, &fsize);
  ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  // A C++ allocation above 1 GB is a sanitizer report (sizes read from a file must have been checked
  // first); a C malloc that fails returns null as it does without the sanitizer, since the HDF5
  // library asks for whatever size a damaged file's header gives and handles the refusal.
  ::setenv("ASAN_OPTIONS", "detect_leaks=1:max_allocation_size_mb=1024:allocator_may_return_null=1", 1);
  ::setenv("UBSAN_OPTIONS", "print_stacktrace=1", 1);
  ::setenv("LSAN_OPTIONS", ("suppressions=" + s.lsan_suppressions + ":print_suppressions=0").c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(s.exe.c_str()));
  for (const std::string& a : slot.c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Last before the exec: a harness built with the address sanitizer reserves far more address
  // space than this limit, and would fail its next allocation in this process.
  if (!s.sanitized) {
    rlimit as{4L << 30, 4L << 30};
    ::setrlimit(RLIMIT_AS, &as);
  }
  ::execv(s.exe.c_str(), argv.data());
  _exit(126);
}

bool start(Slot& slot, const RunSettings& s, std::string& problem) {
  std::error_code ec;
  fs::remove_all(slot.root, ec);
  fs::create_directories(slot.root / "work", ec);
  if (!materialise(slot.c, (slot.root / "work").string(), problem)) return false;
  {
    std::ofstream in(slot.root / "stdin", std::ios::binary);
    for (const std::string& l : slot.c.stdin_lines) in << l << "\n";
  }
  slot.start = Clock::now();
  slot.timed_out = false;
  slot.pid = ::fork();
  if (slot.pid < 0) {
    problem = "fork failed";
    return false;
  }
  if (slot.pid == 0) exec_child(slot, s);
  ::setpgid(slot.pid, slot.pid);
  return true;
}

Outcome finish(Slot& slot, int wstatus) {
  Outcome o;
  o.seconds = std::chrono::duration<double>(Clock::now() - slot.start).count();
  o.timed_out = slot.timed_out;
  if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
  // Whatever the run left behind in its process group goes with it.
  ::kill(-slot.pid, SIGKILL);
  o.console = read_capped(slot.root / "stdout");
  o.errors = read_capped(slot.root / "stderr");
  collect_logs(slot.root / "work", o.logs);
  auto changed = [&](const std::string& name) {
    const std::string* before = slot.c.file(name);
    std::ifstream f(slot.root / "work" / name, std::ios::binary);
    std::stringstream now;
    now << f.rdbuf();
    return !f || !before || now.str() != *before;
  };
  for (const std::string& name : slot.c.unchanged)
    if (changed(name)) o.changed.push_back(name);
  for (const std::string& name : slot.c.earlier)
    if (changed(name)) o.earlier_changed.push_back(name);
  slot.pid = -1;
  return o;
}

bool holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

void run_cases(const std::function<bool(long, FuzzCase&)>& next, const RunSettings& settings, int jobs,
               const std::string& scratch, const std::function<void(long, const FuzzCase&, const Outcome&)>& done) {
  RunSettings s = settings;
  std::error_code ec;
  fs::create_directories(scratch, ec);
  // The HDF5 library (1.10) loses a small block on the error path of some damaged files, which
  // also keeps its shutdown from completing; that leak is the library's, not the program's.
  s.lsan_suppressions = fs::absolute(fs::path(scratch) / "lsan.supp").string();
  std::ofstream(s.lsan_suppressions) << "leak:libhdf5\n";
  std::vector<Slot> slots(static_cast<size_t>(std::max(jobs, 1)));
  for (size_t k = 0; k < slots.size(); ++k) slots[k].root = fs::path(scratch) / ("slot" + std::to_string(k));
  long index = 0;
  bool more = true;
  int running = 0;
  for (;;) {
    for (Slot& slot : slots) {
      if (slot.pid > 0 || !more) continue;
      slot.c = FuzzCase{};
      if (!next(index, slot.c)) {
        more = false;
        break;
      }
      slot.index = index++;
      std::string problem;
      if (!start(slot, s, problem)) {
        Outcome o;
        o.errors = "harness: " + problem;
        done(slot.index, slot.c, o);
        continue;
      }
      ++running;
    }
    if (running == 0 && !more) break;
    int wstatus = 0;
    const pid_t pid = ::waitpid(-1, &wstatus, WNOHANG);
    if (pid > 0) {
      for (Slot& slot : slots) {
        if (slot.pid != pid) continue;
        const Outcome o = finish(slot, wstatus);
        --running;
        done(slot.index, slot.c, o);
        std::error_code ec;
        fs::remove_all(slot.root, ec);
      }
      continue;
    }
    const auto now = Clock::now();
    for (Slot& slot : slots) {
      if (slot.pid > 0 && !slot.timed_out && std::chrono::duration<double>(now - slot.start).count() > s.timeout) {
        slot.timed_out = true;
        ::kill(-slot.pid, SIGKILL);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::vector<std::string> error_lines(const std::string& console) {
  std::vector<std::string> lines;
  std::istringstream in(console);
  for (std::string l; std::getline(in, l);) {
    const size_t p = l.find_first_not_of(' ');
    if (p == std::string::npos) continue;
    if (l.compare(p, 5, "ERROR") == 0 || l.find("ERROR:") != std::string::npos) lines.push_back(l);
  }
  return lines;
}

Verdict judge(const Outcome& o) {
  if (o.timed_out) return holds(o.console, "START OF SIMULATION") ? Verdict::LongRun : Verdict::Hang;
  if (holds(o.errors, "ERROR: AddressSanitizer") || holds(o.errors, "ERROR: LeakSanitizer") ||
      holds(o.errors, "runtime error:") || holds(o.errors, "UndefinedBehaviorSanitizer"))
    return Verdict::Sanitizer;
  if (o.signal != 0) return Verdict::Crash;
  if (o.status != 0 && o.status != 1) return Verdict::BadStatus;
  const std::vector<std::string> errors = error_lines(o.console);
  if (o.status == 0 && !errors.empty()) return Verdict::SilentSuccess;
  if (o.status == 1 && errors.empty()) return Verdict::SilentStop;
  // A flow run's results begin with its first step or output, a wave run's with its first
  // spectrum: a stop before that is a stop of the set-up, which must leave earlier results alone.
  const bool results_begun = holds(o.console, "ntime=") || holds(o.console, "WRITING GLOBAL OUTPUT") ||
                             holds(o.console, "inside time loop");
  if (o.status == 1 && !results_begun && !o.earlier_changed.empty()) return Verdict::LostResults;
  if (!o.logs.empty()) {
    for (const std::string& e : errors) {
      bool logged = false;
      for (const std::string& log : o.logs) logged = logged || holds(log, (e + "\n").c_str());
      if (!logged) return Verdict::NotLogged;
    }
  }
  return Verdict::Pass;
}

Verdict judge_regression(const Outcome& o, const FuzzCase& c) {
  const Verdict v = judge(o);
  if (c.expect.empty()) return v;
  // A case kept for its stop must stop: still running at the time limit is no pass.
  if (v == Verdict::LongRun) return Verdict::Unexpected;
  if (v != Verdict::Pass) return v;
  if (o.status != 1 || !o.changed.empty()) return Verdict::Unexpected;
  for (const std::string& e : error_lines(o.console)) {
    if (c.expect_whole_line ? e != c.expect : e.find(c.expect) == std::string::npos) continue;
    if (c.nolog) return Verdict::Pass;
    for (const std::string& log : o.logs)
      if (holds(log, (e + "\n").c_str())) return Verdict::Pass;
  }
  return Verdict::Unexpected;
}

}  // namespace tav::fuzz
