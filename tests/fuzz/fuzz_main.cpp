// The fuzzing harness of tav2d. Its commands:
//   tav_fuzz fuzz --exe PATH [--sanitized PATH] [--runs N] [--budget SEC] [--seed S] [--jobs J]
//                 [--timeout SEC] [--findings DIR] [--scratch DIR] [--kind NAME]
//       runs N generated inputs (fewer when the budget of seconds runs out first): control files,
//       telescoping grids, meshes, HDF5 grids, command lines, non-regular files, the wave model's
//       inputs, boundary blocks, series files, hot-start files, output cards, sediment cards and
//       series, wind curves, met fields and stations, tidal constituents and databases, parent
//       runs, structures, salinity, quasi-3D cards, steered runs and interpolation caches; every
//       failing input is written to the findings directory as a case, ready to be kept under
//       tests/fuzz/regressions. Without the sanitized build it says that it runs the plain one.
//       With --kind NAME (a kind of the summary) only the inputs of that kind are run.
//       The summary gives, per kind of input, how many runs ended with status 0 (a generator
//       whose inputs all stop in the set-up reaches nothing beyond it) and how many stopped on the
//       catch-all "unexpected failure", which passes but names no file: those are kept apart in
//       the findings directory (catchall_seed...), as long runs are, to be looked at.
//   tav_fuzz valid --exe PATH [--sanitized PATH] [--runs N] [--seed S] [--jobs J] [--timeout SEC]
//       runs N inputs of the surfaces after the wave model's (sediment to caches, in turn) made
//       without any damage: each must end with status 0 and pass as a generated input does, so
//       that the damaged inputs start from runs that go on to the end.
//   tav_fuzz make --seed S --findings DIR INDEX...
//       writes the inputs of the given indices in the pass of seed S into DIR as cases (one
//       directory each, as a finding is kept), to look at or replay one input of a pass.
//   tav_fuzz replay --exe PATH [--sanitized PATH] [--scratch DIR] DIR...
//       runs kept cases (a case directory, or a directory of them); each must pass and, when it
//       names an expected ERROR, stop with it on the console and in TAV_DIAG.txt.
//   tav_fuzz selfcheck [--scratch DIR]
//       shows that the harness catches each kind of failure, on stand-in programs.
// The sanitized executable is used when it exists. The exit status is 1 when anything failed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_case.h"
#include "fuzz_inputs.h"
#include "fuzz_run.h"

namespace fs = std::filesystem;
using namespace tav::fuzz;

namespace {

// The line of a failure that no routine reported (an exception that reached the entry).
constexpr const char* kCatchAll = "The run stopped on an unexpected failure";

struct Options {
  std::string command;
  std::string exe, sanitized, findings, scratch;
  long runs = 600;
  double budget = 0.0;  // seconds; 0 for none
  std::uint64_t seed = 1;
  int jobs = 4;
  double timeout = 20.0;
  std::vector<std::string> dirs;
  std::string kind;  // fuzz: only the inputs of this kind (a name of the summary)
};

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.command = argv[1];
  const char* tmp = std::getenv("TMPDIR");
  o.scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/tav_fuzz_" + std::to_string(::getpid());
  for (int k = 2; k < argc; ++k) {
    const std::string a = argv[k];
    auto value = [&](std::string& v) {
      if (k + 1 >= argc) return false;
      v = argv[++k];
      return true;
    };
    std::string v;
    if (a == "--exe") {
      if (!value(o.exe)) return false;
    } else if (a == "--sanitized") {
      if (!value(o.sanitized)) return false;
    } else if (a == "--findings") {
      if (!value(o.findings)) return false;
    } else if (a == "--scratch") {
      if (!value(o.scratch)) return false;
    } else if (a == "--runs" && value(v)) {
      o.runs = std::stol(v);
    } else if (a == "--budget" && value(v)) {
      o.budget = std::stod(v);
    } else if (a == "--seed" && value(v)) {
      o.seed = std::stoull(v);
    } else if (a == "--jobs" && value(v)) {
      o.jobs = std::stoi(v);
    } else if (a == "--kind") {
      if (!value(o.kind)) return false;
    } else if (a == "--timeout" && value(v)) {
      o.timeout = std::stod(v);
    } else if (!a.empty() && a[0] != '-') {
      o.dirs.push_back(a);
    } else {
      return false;
    }
  }
  return true;
}

bool file_holds(const std::string& path, const std::string& text) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str().find(text) != std::string::npos;
}

// The sanitized executable when it was built, else the plain one. A sanitized build older than
// the plain one is left out: it was built from earlier sources (it is only built on demand), and
// a pass over it would vouch for code that is no longer there.
RunSettings settings(const Options& o) {
  RunSettings s;
  s.exe = fs::absolute(o.exe).string();
  if (!o.sanitized.empty() && fs::exists(o.sanitized)) {
    std::error_code e1, e2;
    const auto plain = fs::last_write_time(o.exe, e1), sanitized = fs::last_write_time(o.sanitized, e2);
    if (!e1 && !e2 && sanitized < plain) {
      std::printf("note: %s is older than %s and is not used; build it again (target tav2d_asan)\n",
                  o.sanitized.c_str(), o.exe.c_str());
    } else {
      s.exe = fs::absolute(o.sanitized).string();
    }
  } else if (!o.sanitized.empty()) {
    std::printf("note: %s has not been built (target tav2d_asan)\n", o.sanitized.c_str());
  }
  s.sanitized = file_holds(s.exe, "__asan_init");
  // A pass on the plain build finds crashes and stops, not the reads out of bounds and undefined
  // arithmetic that only the sanitizers report: say so where the pass is reported.
  if (!s.sanitized)
    std::printf("note: running the plain build %s, without the address and undefined-behaviour sanitizers\n",
                s.exe.c_str());
  s.timeout = o.timeout;
  return s;
}

std::string tail(const std::string& text, size_t n) { return text.size() <= n ? text : text.substr(text.size() - n); }

std::vector<std::string> note_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void report(const FuzzCase& c, const Outcome& o, Verdict v) {
  std::printf("FAIL %s: %s (status %d, signal %d, %.1f s)\n", c.name.c_str(), verdict_name(v), o.status, o.signal,
              o.seconds);
  std::printf("  console:\n%s\n  stderr:\n%s\n", tail(o.console, 1500).c_str(), tail(o.errors, 3000).c_str());
  for (size_t r = 0; r < o.later.size(); ++r) {
    const Outcome& l = o.later[r];
    std::printf("  run %zu (status %d, signal %d%s):\n%s\n  stderr:\n%s\n", r + 2, l.status, l.signal,
                l.killed ? ", killed" : "", tail(l.console, 1500).c_str(), tail(l.errors, 1500).c_str());
  }
  std::fflush(stdout);
}

// The index in the pass of input n: every input, or only those of one kind.
long pass_index(const Options& o, long n) {
  if (o.kind.empty()) return n;
  for (int t = 0; t < kTargets; ++t)
    if (o.kind == target_name(static_cast<Target>(t))) return t + kTargets * n;
  return -1;
}

int fuzz(const Options& o) {
  const RunSettings s = settings(o);
  if (pass_index(o, 0) < 0) {
    std::printf("tav_fuzz: no inputs of the kind \"%s\"\n", o.kind.c_str());
    return 2;
  }
  std::printf("fuzzing %s (%s): %ld inputs, seed %llu, %d jobs, time limit %.0f s\n", s.exe.c_str(),
              s.sanitized ? "sanitized" : "not sanitized", o.runs, static_cast<unsigned long long>(o.seed), o.jobs,
              o.timeout);
  std::fflush(stdout);
  std::map<std::string, std::map<std::string, long>> counts;  // target -> verdict -> runs
  std::map<std::string, double> seconds;                         // target -> time of its runs
  std::map<std::string, long> completed;                         // target -> runs that ended with status 0
  std::map<std::string, long> catch_all;                         // target -> runs that stopped on the catch-all
  long failures = 0, done_runs = 0, started = 0;
  const auto start = std::chrono::steady_clock::now();
  run_cases(
      [&](long index, FuzzCase& c) {
        if (index >= o.runs) return false;
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (o.budget > 0.0 && spent > o.budget) return false;
        c = make_input(o.seed, pass_index(o, index));
        started = index + 1;
        return true;
      },
      s, o.jobs, o.scratch,
      [&](long index, const FuzzCase& c, const Outcome& out) {
        const Verdict v = judge(out);
        const long at = pass_index(o, index);
        const std::string target = target_name(static_cast<Target>(at % kTargets));
        counts[target][verdict_name(v)] += 1;
        seconds[target] += out.seconds;
        if (out.status == 0) completed[target] += 1;
        const bool unexpected = out.status == 1 && out.console.find(kCatchAll) != std::string::npos;
        if (unexpected) {
          catch_all[target] += 1;
          std::printf("CATCH-ALL %s\n", c.name.c_str());
        }
        if (++done_runs % 5000 == 0) {
          std::printf("  %ld inputs run, %ld failed\n", done_runs, failures);
          std::fflush(stdout);
        }
        if (v == Verdict::LongRun) std::printf("LONG %s: still in the time loop at the time limit\n", c.name.c_str());
        if (v == Verdict::Pass && !unexpected) return;
        if (is_failure(v)) {
          ++failures;
          report(c, out, v);
        }
        if (o.findings.empty()) return;
        FuzzCase kept = c;
        kept.notes = {std::string("found by: tav_fuzz fuzz --seed ") + std::to_string(o.seed) + ", input " +
                          std::to_string(at),
                      std::string("verdict: ") + verdict_name(v)};
        for (const std::string& l : note_lines(tail(out.console, 800))) kept.notes.push_back("  " + l);
        for (size_t r = 0; r < out.later.size(); ++r) {
          kept.notes.push_back("run " + std::to_string(r + 2) + ":");
          for (const std::string& l : note_lines(tail(out.later[r].console, 600))) kept.notes.push_back("  " + l);
        }
        // Long runs and catch-all stops are kept apart: worth a look, but not failures.
        const std::string prefix = v == Verdict::LongRun ? "long_seed" : v == Verdict::Pass ? "catchall_seed" : "seed";
        save_case(kept, (fs::path(o.findings) / (prefix + std::to_string(o.seed) + "_" + std::to_string(at))).string());
      });
  std::error_code ec;
  fs::remove_all(o.scratch, ec);
  std::printf("\n%-20s %s\n", "input kind",
              "runs, mean seconds a run, runs ended with status 0, stops on the catch-all, outcomes");
  long total = 0;
  for (const auto& [target, by] : counts) {
    std::string line;
    long n = 0;
    for (const auto& [verdict, k] : by) {
      line += "  " + verdict + ": " + std::to_string(k);
      n += k;
    }
    total += n;
    std::printf("%-20s %6ld runs %6.2f s %6ld completed %4ld catch-all:%s\n", target.c_str(), n,
                seconds[target] / std::max(n, 1L), completed[target], catch_all[target], line.c_str());
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld inputs, %ld failures%s; %.0f s, %.2f inputs a second\n", total, failures,
              started < o.runs ? " (the time budget ended the pass early)" : "", elapsed,
              static_cast<double>(total) / std::max(elapsed, 1e-9));
  return failures == 0 && total == started ? 0 : 1;
}

int make(const Options& o) {
  if (o.findings.empty() || o.dirs.empty()) return 2;
  for (const std::string& i : o.dirs) {
    const long index = std::stol(i);
    FuzzCase c = make_input(o.seed, index);
    c.notes = {"made by: tav_fuzz make --seed " + std::to_string(o.seed) + " " + i, c.name};
    const std::string dir = (fs::path(o.findings) / ("seed" + std::to_string(o.seed) + "_" + i)).string();
    if (!save_case(c, dir)) return 1;
    std::printf("%s: %s\n", dir.c_str(), c.name.c_str());
  }
  return 0;
}

int valid(const Options& o) {
  const RunSettings s = settings(o);
  const long first = static_cast<long>(kFirstSurface), surfaces = kTargets - first;
  long failures = 0, runs = 0;
  run_cases(
      [&](long index, FuzzCase& c) {
        if (index >= o.runs) return false;
        c = make_input(o.seed, first + index % surfaces + kTargets * (index / surfaces), true);
        c.name = "valid " + c.name;
        return true;
      },
      s, o.jobs, o.scratch,
      [&](long, const FuzzCase& c, const Outcome& out) {
        ++runs;
        const Verdict v = judge(out);
        if (v == Verdict::Pass && out.status == 0) return;
        ++failures;
        report(c, out, v);
        if (v == Verdict::Pass) std::printf("  a valid input that did not run to its end\n");
      });
  std::error_code ec;
  fs::remove_all(o.scratch, ec);
  std::printf("%ld valid inputs run on %s, %ld failures\n", runs, s.exe.c_str(), failures);
  return failures == 0 && runs == o.runs ? 0 : 1;
}

// Every case directory below the given ones (a directory holding case.txt is a case).
std::vector<std::string> case_dirs(const std::vector<std::string>& roots) {
  std::vector<std::string> dirs;
  for (const std::string& r : roots) {
    if (fs::exists(fs::path(r) / "case.txt")) {
      dirs.push_back(r);
      continue;
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(r, ec))
      if (fs::exists(e.path() / "case.txt")) dirs.push_back(e.path().string());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

int replay(const Options& o) {
  const RunSettings s = settings(o);
  const std::vector<std::string> dirs = case_dirs(o.dirs);
  std::vector<FuzzCase> cases(dirs.size());
  for (size_t k = 0; k < dirs.size(); ++k) {
    if (!load_case(dirs[k], cases[k])) {
      std::printf("FAIL %s: unreadable case.txt\n", dirs[k].c_str());
      return 1;
    }
  }
  long failures = 0;
  run_cases(
      [&](long index, FuzzCase& c) {
        if (index >= static_cast<long>(cases.size())) return false;
        c = cases[static_cast<size_t>(index)];
        return true;
      },
      s, o.jobs, o.scratch,
      [&](long, const FuzzCase& c, const Outcome& out) {
        const Verdict v = judge_regression(out, c);
        if (!is_failure(v)) return;
        ++failures;
        report(c, out, v);
        if (v == Verdict::Unexpected) std::printf("  expected an ERROR line holding: %s\n", c.expect.c_str());
      });
  std::error_code ec;
  fs::remove_all(o.scratch, ec);
  std::printf("%zu kept cases replayed on %s, %ld failures\n", cases.size(), s.exe.c_str(), failures);
  return failures == 0 && !cases.empty() ? 0 : 1;
}

// ---- Self-check: each kind of failure, shown by a stand-in program -----------------------------

int selfcheck(const Options& o) {
  struct Probe {
    const char* what;
    const char* script;
    Verdict want;
    std::vector<Special> specials;
    std::vector<std::string> earlier;  // earlier results, each a file holding "old"
    std::function<void(FuzzCase&)> runs = nullptr;  // later runs and kills (the script's first argument: a role)
  };
  // The stand-in of a pair of runs: "slow" starts its log with its banner, writes for 0.3 s and
  // ends it; "temp" writes a temporary of its own and waits to be killed; "refuse" stops as a run
  // refused for its folder; "plain" writes its banner and ends.
  const char* pair = "case \"$1\" in\n"
                     "slow) echo 'TAV2D, Version 1.0' | tee TAV_DIAG.txt; sleep 0.3; echo '  END OF SIMULATION' >> TAV_DIAG.txt;;\n"
                     "temp) echo 'TAV2D, Version 1.0'; echo > x.h5.tmp$$; exec sleep 30;;\n"
                     "refuse) echo 'ERROR: The folder /w is in use by another run: process 1'; exit 1;;\n"
                     "*) echo 'TAV2D, Version 1.0' | tee TAV_DIAG.txt;;\n"
                     "esac";
  auto later = [](std::vector<std::string> first, std::vector<std::string> second, double start, Kill kill) {
    return [=](FuzzCase& c) {
      c.args = first;
      c.kill = kill;
      c.later.push_back({second, start, {}});
    };
  };
  const std::vector<Probe> probes = {
      {"a clean stop", "echo 'ERROR: bad card'; echo 'ERROR: bad card' > TAV_DIAG.txt; exit 1", Verdict::Pass, {}, {}},
      {"a clean run", "echo ' END OF SIMULATION'; exit 0", Verdict::Pass, {}, {}},
      {"a crash", "kill -SEGV $$", Verdict::Crash, {}, {}},
      {"a hang", "exec sleep 30", Verdict::Hang, {}, {}},
      {"a blocking read of a FIFO", "cat bay.tavcards", Verdict::Hang, {{"fifo", "bay.tavcards", ""}}, {}},
      {"a long run", "echo '  START OF SIMULATION'; exec sleep 30", Verdict::LongRun, {}, {}},
      {"a sanitizer report", "echo 'x.cpp:1:2: runtime error: signed integer overflow' >&2; exit 0",
       Verdict::Sanitizer, {}, {}},
      {"an abort", "exit 134", Verdict::BadStatus, {}, {}},
      {"an error with status 0", "echo 'ERROR: bad card'; exit 0", Verdict::SilentSuccess, {}, {}},
      {"a mapping error with status 0", "echo 'MAPPING ERROR: x'; exit 0", Verdict::SilentSuccess, {}, {}},
      {"a stop without an error", "echo ' Problem in deriving llec2llec at 1 2'; exit 1", Verdict::SilentStop, {}, {}},
      {"an error not in the log", "echo 'ERROR: bad card'; echo 'other' > TAV_DIAG.txt; exit 1", Verdict::NotLogged,
       {}, {}},
      {"a set-up stop that cut a result", "echo > bay_wse.h5; echo 'ERROR: x' | tee TAV_DIAG.txt; exit 1",
       Verdict::LostResults, {}, {"bay_wse.h5"}},
      {"a run that replaced a result", "echo 'ntime= 1' > bay_wse.h5; cat bay_wse.h5; echo 'ERROR: x' | tee TAV_DIAG.txt; exit 1",
       Verdict::Pass, {}, {"bay_wse.h5"}},
      {"a second run beside the first", pair, Verdict::Doubled, {}, {}, later({"slow"}, {"slow"}, 0.05, {})},
      {"a second run refused", pair, Verdict::Pass, {}, {}, later({"slow"}, {"refuse"}, 0.05, {})},
      {"a refusal with no run beside", pair, Verdict::StaleLock, {}, {}, later({"plain"}, {"refuse"}, -1.0, {})},
      {"a killed run's temporary left", pair, Verdict::LeftTemporaries, {}, {}, later({"temp"}, {"plain"}, -1.0, {-1.0, 1, 0.0})},
      {"a killed run, then a clean one", pair, Verdict::Pass, {}, {}, later({"slow"}, {"plain"}, -1.0, {0.05, 0, 0.0})},
  };
  const std::string dir = o.scratch + "/stand-ins";
  fs::create_directories(dir);
  int bad = 0;
  for (size_t k = 0; k < probes.size(); ++k) {
    const Probe& p = probes[k];
    const std::string script = dir + "/probe" + std::to_string(k) + ".sh";
    std::ofstream(script) << "#!/bin/sh\n" << p.script << "\n";
    ::chmod(script.c_str(), 0755);
    RunSettings s;
    s.exe = script;
    // A stand-in takes a few milliseconds alone, but far longer on a machine busy with builds.
    s.timeout = p.runs ? 5.0 : 3.0;
    FuzzCase c;
    c.name = p.what;
    c.specials = p.specials;
    for (const std::string& e : p.earlier) c.set_file(e, "old\n");
    c.earlier = p.earlier;
    if (p.runs) p.runs(c);
    Verdict got = Verdict::Pass;
    run_cases([&](long i, FuzzCase& x) { return i == 0 ? (x = c, true) : false; }, s, 1, o.scratch + "/runs",
              [&](long, const FuzzCase&, const Outcome& out) { got = judge(out); });
    const bool ok = got == p.want;
    bad += ok ? 0 : 1;
    std::printf("%s %-32s -> %s\n", ok ? "ok  " : "FAIL", p.what, verdict_name(got));
  }
  // A kept case must show its expected ERROR, in the log too.
  Outcome stop;
  stop.status = 1;
  stop.console = "ERROR: Could not read the value of card SPIN_UP_ITERATIONS\n";
  stop.logs = {stop.console};
  FuzzCase kept;
  kept.expect = "SPIN_UP_ITERATIONS";
  FuzzCase other = kept;
  other.expect = "HYDRO_TIMESTEP";
  FuzzCase whole = kept;
  whole.expect_whole_line = true;
  bool kept_ok = judge_regression(stop, kept) == Verdict::Pass && judge_regression(stop, other) == Verdict::Unexpected &&
                 judge_regression(stop, whole) == Verdict::Unexpected;
  stop.changed = {"bay_geo.txt"};
  kept_ok = kept_ok && judge_regression(stop, kept) == Verdict::Unexpected;
  stop.changed.clear();
  stop.logs = {"\n"};
  const bool kept_log = judge_regression(stop, kept) != Verdict::Pass;
  std::printf("%s kept cases need their ERROR line on the console and in the log\n", kept_ok && kept_log ? "ok  " : "FAIL");
  bad += kept_ok && kept_log ? 0 : 1;
  // The same seed and index give the same input; another seed another one.
  auto bytes = [](const FuzzCase& c) {
    std::string all;
    for (const auto& [n, b] : c.files) all += n + "\n" + b;
    for (const auto& a : c.args) all += a + "\n";
    return all;
  };
  // The second making comes more than a second after the first, so that anything the clock
  // leaves in a file (an HDF5 object's times) shows.
  std::vector<std::string> first;
  for (long i = 0; i < 2 * kTargets; ++i) first.push_back(bytes(make_input(7, i)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  bool same = true, differ = false;
  for (long i = 0; i < 2 * kTargets; ++i) {
    same = same && first[static_cast<size_t>(i)] == bytes(make_input(7, i));
    differ = differ || first[static_cast<size_t>(i)] != bytes(make_input(8, i));
  }
  std::printf("%s inputs follow from seed and index alone\n", same && differ ? "ok  " : "FAIL");
  bad += same && differ ? 0 : 1;
  std::error_code ec;
  fs::remove_all(o.scratch, ec);
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o) || (o.command != "selfcheck" && o.command != "make" && o.exe.empty())) {
    std::fprintf(stderr,
                 "usage: tav_fuzz fuzz|valid|replay|make|selfcheck --exe PATH [--sanitized PATH] [--runs N] [--budget SEC] [--seed S] "
                 "[--jobs J] [--timeout SEC] [--findings DIR] [--scratch DIR] [--kind NAME] [case dirs | indices]\n");
    return 2;
  }
  if (o.command == "fuzz") return fuzz(o);
  if (o.command == "valid") return valid(o);
  if (o.command == "make") return make(o);
  if (o.command == "replay") return replay(o);
  if (o.command == "selfcheck") return selfcheck(o);
  std::fprintf(stderr, "tav_fuzz: unknown command %s\n", o.command.c_str());
  return 2;
}
