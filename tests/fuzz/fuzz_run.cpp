#include "fuzz_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hdf5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    case Verdict::Doubled: return "two runs wrote one log: a run worked beside another in the same folder";
    case Verdict::StaleLock: return "a run refused its folder while no other run lived";
    case Verdict::LeftTemporaries: return "a killed run's temporaries outlived a later run in the folder";
    case Verdict::DamagedByKill: return "a killed run left a hot-start file the next run cannot read";
    case Verdict::NotFinite: return "a value that is not a number in an output, with status 0";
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

// The floating-point datasets of an HDF5 file that hold a value that is not a number (none when the
// file is missing or cannot be read: the run's status tells of that).
std::vector<std::string> not_finite_in(const fs::path& file) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return found;
  H5E_auto2_t func = nullptr;
  void* data = nullptr;
  H5Eget_auto2(H5E_DEFAULT, &func, &data);
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (f >= 0) {
    struct Visit {
      std::vector<std::string>* found;
    } v{&found};
    H5Ovisit2(
        f, H5_INDEX_NAME, H5_ITER_NATIVE,
        [](hid_t root, const char* name, const H5O_info_t* info, void* p) -> herr_t {
          if (info->type != H5O_TYPE_DATASET) return 0;
          const hid_t d = H5Dopen2(root, name, H5P_DEFAULT);
          if (d < 0) return 0;
          const hid_t t = H5Dget_type(d), sp = H5Dget_space(d);
          const hssize_t n = sp >= 0 ? H5Sget_simple_extent_npoints(sp) : -1;
          if (t >= 0 && H5Tget_class(t) == H5T_FLOAT && n > 0 && n < (1 << 26)) {
            std::vector<double> x(static_cast<size_t>(n));
            if (H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, x.data()) >= 0)
              for (const double y : x)
                if (!std::isfinite(y)) {
                  static_cast<Visit*>(p)->found->push_back(name);
                  break;
                }
          }
          if (sp >= 0) H5Sclose(sp);
          if (t >= 0) H5Tclose(t);
          H5Dclose(d);
          return 0;
        },
        &v, H5O_INFO_BASIC);
    H5Fclose(f);
  }
  H5Eset_auto2(H5E_DEFAULT, func, data);
  return found;
}

struct Slot {
  pid_t pid = -1;
  long index = -1;
  FuzzCase c;
  fs::path root;
  Clock::time_point start;
  bool timed_out = false;
};

// The standard streams of this child from and to files; a child that cannot open them ends.
void redirect_console(const fs::path& in_path, const fs::path& out_path, const fs::path& err_path) {
  const int in = ::open(in_path.c_str(), O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(125);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
}

// In a child, before the runs: a file size limit that keeps a runaway run from filling the disk,
// passive waits, and the sanitizers' settings.
void set_child_limits(const RunSettings& s) {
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
}

// The program under test in place of this child, with its arguments; without a sanitizer, a memory
// limit that keeps a runaway run from taking the machine's.
[[noreturn]] void exec_program(const RunSettings& s, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(s.exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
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

// In the child: the case's directory as working directory, its own process group (so a time
// out kills everything it started), standard streams to files, and limits that keep a runaway
// run from filling the disk or, without a sanitizer, the memory.
[[noreturn]] void exec_child(const Slot& slot, const RunSettings& s) {
  ::setpgid(0, 0);
  if (::chdir((slot.root / "work").c_str()) != 0) _exit(125);
  redirect_console(slot.root / "stdin", slot.root / "stdout", slot.root / "stderr");
  set_child_limits(s);
  exec_program(s, slot.c.args);
}

// ---- Cases of several runs --------------------------------------------------------------------
//
// The forked child becomes a driver: it starts the case's runs in its work directory (each in the
// driver's process group, so that a time out ends them all), kills them as planned, waits for
// them, and writes what happened to "driver.txt" beside the work directory, one line per run:
//   run <index> <pid> <wait status> <killed 0|1> <start s> <end s> <hot start present 0|1>
// then, for every run alive when a later one started, "alive <later> <earlier>".

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string console_name(size_t r, const char* stream) {
  return r == 0 ? std::string(stream) : std::string(stream) + "." + std::to_string(r);
}

// The temporaries of process pid in the directory (name.tmp<pid>).
std::vector<std::string> temporaries_of(const fs::path& dir, long pid) {
  std::vector<std::string> found;
  const std::string tail = ".tmp" + std::to_string(pid);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      found.push_back(name);
  }
  return found;
}

[[noreturn]] void drive_runs(const Slot& slot, const RunSettings& s) {
  ::setpgid(0, 0);
  if (::chdir((slot.root / "work").c_str()) != 0) _exit(125);
  set_child_limits(s);
  struct Run {
    const std::vector<std::string>* args = nullptr;
    double start = -1.0;
    Kill kill;
    pid_t pid = -1;
    double t0 = 0.0, t1 = -1.0;
    int wstatus = 0;
    bool sent = false, kill_due = false, hot_start = false;
    double kill_at = 0.0;
    std::vector<std::string> temporaries;
  };
  std::vector<Run> runs(1 + slot.c.later.size());
  runs[0].args = &slot.c.args;
  runs[0].kill = slot.c.kill;
  for (size_t r = 1; r < runs.size(); ++r) {
    runs[r].args = &slot.c.later[r - 1].args;
    runs[r].start = slot.c.later[r - 1].start;
    runs[r].kill = slot.c.later[r - 1].kill;
  }
  std::ostringstream alive;
  const auto t0 = Clock::now();
  size_t next = 0;
  for (;;) {
    const double now = seconds_since(t0);
    if (next < runs.size()) {
      const Run* before = next == 0 ? nullptr : &runs[next - 1];
      const bool due = !before || (runs[next].start < 0.0 ? before->t1 >= 0.0 : now >= before->t0 + runs[next].start);
      if (due) {
        Run& run = runs[next];
        for (size_t k = 0; k < next; ++k)
          if (runs[k].t1 < 0.0)
            alive << "alive " << next << " " << k << "\n";
        run.hot_start = fs::exists("Hot_Start.h5");
        run.t0 = seconds_since(t0);
        run.pid = ::fork();
        if (run.pid == 0) {
          redirect_console(slot.root / "stdin", slot.root / console_name(next, "stdout"),
                           slot.root / console_name(next, "stderr"));
          exec_program(s, *run.args);
        }
        if (run.pid < 0) _exit(125);
        ++next;
        continue;
      }
    }
    int wstatus = 0;
    for (pid_t pid; (pid = ::waitpid(-1, &wstatus, WNOHANG)) > 0;) {
      for (Run& run : runs) {
        if (run.pid != pid) continue;
        run.wstatus = wstatus;
        run.t1 = seconds_since(t0);
      }
    }
    bool all_ended = next == runs.size();
    for (Run& run : runs) {
      if (run.pid <= 0 || run.t1 >= 0.0) continue;
      all_ended = false;
      const double t = seconds_since(t0);
      if (run.kill.after >= 0.0 && !run.kill_due) {
        run.kill_due = true;
        run.kill_at = run.t0 + run.kill.after;
      }
      if (run.kill.temporary > 0 && !run.kill_due) {
        for (const std::string& name : temporaries_of(".", run.pid))
          if (std::find(run.temporaries.begin(), run.temporaries.end(), name) == run.temporaries.end())
            run.temporaries.push_back(name);
        if (static_cast<int>(run.temporaries.size()) >= run.kill.temporary) {
          run.kill_due = true;
          run.kill_at = t + 1e-3 * run.kill.delay_ms;
        }
      }
      if (run.kill_due && !run.sent && t >= run.kill_at) {
        ::kill(run.pid, SIGKILL);
        run.sent = true;
      }
    }
    if (all_ended) break;
    ::usleep(500);
  }
  std::ofstream d(slot.root / "driver.txt");
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const bool killed = run.sent && WIFSIGNALED(run.wstatus) && WTERMSIG(run.wstatus) == SIGKILL;
    d << "run " << r << " " << run.pid << " " << run.wstatus << " " << (killed ? 1 : 0) << " " << run.t0 << " "
      << run.t1 << " " << (run.hot_start ? 1 : 0) << "\n";
  }
  d << alive.str();
  d.close();
  _exit(0);
}

std::string folder_of_args(const std::vector<std::string>& args) {
  if (args.empty()) return "";
  const size_t slash = args[0].find_last_of('/');
  return slash == std::string::npos ? "" : args[0].substr(0, slash);
}

void fill_outcome(Outcome& o, const fs::path& root, size_t r, int wstatus) {
  o.status = -1;
  o.signal = 0;
  if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
  o.console = read_capped(root / console_name(r, "stdout"));
  o.errors = read_capped(root / console_name(r, "stderr"));
}

// The outcomes of a driver's runs (the first in o, the others in o.later).
void finish_runs(const Slot& slot, Outcome& o) {
  std::ifstream d(slot.root / "driver.txt");
  std::vector<Outcome*> all = {&o};
  o.later.resize(slot.c.later.size());
  for (Outcome& l : o.later) all.push_back(&l);
  o.folder = folder_of_args(slot.c.args);
  for (size_t r = 1; r < all.size(); ++r) all[r]->folder = folder_of_args(slot.c.later[r - 1].args);
  // The consoles as they stand, also of a driver ended by the time limit.
  for (size_t r = 0; r < all.size(); ++r) fill_outcome(*all[r], slot.root, r, 0);
  for (std::string key; d >> key;) {
    if (key == "run") {
      size_t r = 0;
      long pid = 0;
      int wstatus = 0, killed = 0, hot = 0;
      double t0 = 0.0, t1 = 0.0;
      d >> r >> pid >> wstatus >> killed >> t0 >> t1 >> hot;
      if (r >= all.size()) break;
      Outcome& x = *all[r];
      fill_outcome(x, slot.root, r, wstatus);
      x.pid = pid;
      x.killed = killed != 0;
      x.seconds = t1 - t0;
      x.hot_start_present = hot != 0;
    } else if (key == "alive") {
      size_t later = 0, earlier = 0;
      d >> later >> earlier;
      if (later < all.size() && earlier < later) all[later]->before_ended = false;
    }
  }
  for (Outcome* x : all) {
    collect_logs(slot.root / "work", x->logs);
    x->folder_log = read_capped(slot.root / "work" / x->folder / "TAV_DIAG.txt");
    if (x->killed) x->left_temporaries = temporaries_of(slot.root / "work", x->pid);
  }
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
  if (slot.pid == 0) {
    if (slot.c.several_runs()) drive_runs(slot, s);
    exec_child(slot, s);
  }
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
  if (slot.c.several_runs()) {
    // The driver's own status says nothing of the runs; earlier results and files kept unchanged
    // are a single run's checks.
    const bool timed_out = o.timed_out;
    const double seconds = o.seconds;
    finish_runs(slot, o);
    o.timed_out = timed_out;
    if (timed_out) o.seconds = seconds;
    slot.pid = -1;
    return o;
  }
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
  if (o.status == 0)
    for (const std::string& name : slot.c.finite)
      for (const std::string& d : not_finite_in(slot.root / "work" / name)) o.not_finite.push_back(name + " " + d);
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
      // The limit is a run's: a case of several runs in turn has one for each.
      const double limit = s.timeout * static_cast<double>(1 + slot.c.later.size());
      if (slot.pid > 0 && !slot.timed_out && std::chrono::duration<double>(now - slot.start).count() > limit) {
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

namespace {

bool sanitizer_report(const Outcome& o) {
  return holds(o.errors, "ERROR: AddressSanitizer") || holds(o.errors, "ERROR: LeakSanitizer") ||
         holds(o.errors, "runtime error:") || holds(o.errors, "UndefinedBehaviorSanitizer");
}

// One run's outcome. `own_log`: the log in the directory is this run's (no later run started its
// own over it).
Verdict judge_one(const Outcome& o, bool own_log) {
  if (sanitizer_report(o)) return Verdict::Sanitizer;
  if (o.signal != 0) return Verdict::Crash;
  if (o.status != 0 && o.status != 1) return Verdict::BadStatus;
  const std::vector<std::string> errors = error_lines(o.console);
  if (o.status == 0 && !errors.empty()) return Verdict::SilentSuccess;
  if (o.status == 0 && !o.not_finite.empty()) return Verdict::NotFinite;
  if (o.status == 1 && errors.empty()) return Verdict::SilentStop;
  // A flow run's results begin with its first step or output, a wave run's with its first
  // spectrum: a stop before that is a stop of the set-up, which must leave earlier results alone.
  const bool results_begun = holds(o.console, "ntime=") || holds(o.console, "WRITING GLOBAL OUTPUT") ||
                             holds(o.console, "inside time loop");
  if (o.status == 1 && !results_begun && !o.earlier_changed.empty()) return Verdict::LostResults;
  // A run refused for its folder leaves the log there to the run that holds it.
  if (own_log && !o.logs.empty() && !refused_folder(o)) {
    for (const std::string& e : errors) {
      bool logged = false;
      for (const std::string& log : o.logs) logged = logged || holds(log, (e + "\n").c_str());
      if (!logged) return Verdict::NotLogged;
    }
  }
  return Verdict::Pass;
}

size_t count_of(const std::string& text, const char* what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A run that got past its file names and folders (its banner is out).
bool started_own_log(const Outcome& o) { return holds(o.console, "TAV2D, Version"); }

// Cases of several runs: each run judged alone (a killed one only for a sanitizer's report), then
// what they did to each other.
Verdict judge_runs(const Outcome& o) {
  std::vector<const Outcome*> all = {&o};
  for (const Outcome& l : o.later) all.push_back(&l);
  if (o.timed_out) {
    for (const Outcome* x : all)
      if (holds(x->console, "START OF SIMULATION")) return Verdict::LongRun;
    return Verdict::Hang;
  }
  for (size_t r = 0; r < all.size(); ++r) {
    const Outcome& x = *all[r];
    if (x.killed) {
      if (sanitizer_report(x)) return Verdict::Sanitizer;
      continue;
    }
    bool own_log = true;
    for (size_t k = r + 1; k < all.size(); ++k) own_log = own_log && !started_own_log(*all[k]);
    const Verdict v = judge_one(x, own_log);
    if (v != Verdict::Pass) return v;
    // Runs one after the other leave one run's log in a folder, with one banner and at most one
    // end; two runs at once, the second's log with the first's later lines in it. (Consoles
    // written to files are flushed in blocks, so their sizes cannot tell when a run worked.)
    if (count_of(x.folder_log, "TAV2D, Version") > 1 || count_of(x.folder_log, "END OF SIMULATION") > 1)
      return Verdict::Doubled;
    if (r == 0) continue;
    const Outcome& before = *all[r - 1];
    // Refused while every run before it had ended (the driver notes the runs alive then).
    if (refused_folder(x) && x.before_ended) return Verdict::StaleLock;
    if (before.killed && x.hot_start_present && x.before_ended) {
      for (const std::string& e : error_lines(x.console))
        if (holds(e, "ERROR: Hot Start File") && holds(e, "Hot_Start.h5")) return Verdict::DamagedByKill;
    }
  }
  // A killed run's temporaries go with the next run of its folder that took the folder.
  for (size_t k = 0; k < all.size(); ++k) {
    if (!all[k]->killed || all[k]->left_temporaries.empty()) continue;
    for (size_t j = k + 1; j < all.size(); ++j)
      if (all[j]->folder == all[k]->folder && all[j]->before_ended && started_own_log(*all[j]))
        return Verdict::LeftTemporaries;
  }
  return Verdict::Pass;
}

}  // namespace

bool refused_folder(const Outcome& o) {
  for (const std::string& e : error_lines(o.console))
    if (holds(e, "is in use by another run")) return true;
  return false;
}

Verdict judge(const Outcome& o) {
  if (!o.later.empty() || o.killed) return judge_runs(o);
  if (o.timed_out) return holds(o.console, "START OF SIMULATION") ? Verdict::LongRun : Verdict::Hang;
  return judge_one(o, true);
}

Verdict judge_regression(const Outcome& o, const FuzzCase& c) {
  const Verdict v = judge(o);
  if (c.expect.empty()) return v;
  // A case kept for its stop must stop: still running at the time limit is no pass.
  if (v == Verdict::LongRun) return Verdict::Unexpected;
  if (v != Verdict::Pass) return v;
  // In a case of several runs the expected stop is the last run's.
  const Outcome& last = o.later.empty() ? o : o.later.back();
  if (last.status != 1 || !o.changed.empty()) return Verdict::Unexpected;
  for (const std::string& e : error_lines(last.console)) {
    if (c.expect_whole_line ? e != c.expect : e.find(c.expect) == std::string::npos) continue;
    if (c.nolog) return Verdict::Pass;
    for (const std::string& log : last.logs)
      if (holds(log, (e + "\n").c_str())) return Verdict::Pass;
  }
  return Verdict::Unexpected;
}

}  // namespace tav::fuzz
