#include "core/platform.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <omp.h>

#include "core/console.h"
#include "core/parallel.h"

namespace tav {

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

LocalDateTime local_datetime() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min,         tm.tm_sec,     static_cast<int>(ms % 1000)};
}

void set_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__)
  // FTZ (bit 15) and DAZ (bit 6).
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

long wait_polls_for_machine(double busy_elsewhere, int processors) {
  return busy_elsewhere >= 0.0 && 2.0 * busy_elsewhere < static_cast<double>(processors) ? long_wait_polls()
                                                                                         : kShortWaitPolls;
}

namespace {

// The processors of all the places the run time binds its threads to; false where it binds none.
bool places_cpu_set(cpu_set_t& set) {
  CPU_ZERO(&set);
  const int places = omp_get_num_places();
  if (places <= 0) return false;
  std::vector<int> ids;
  for (int p = 0; p < places; ++p) {
    ids.assign(static_cast<std::size_t>(std::max(omp_get_place_num_procs(p), 0)), 0);
    if (ids.empty()) continue;
    omp_get_place_proc_ids(p, ids.data());
    for (const int id : ids) {
      if (id >= 0 && id < CPU_SETSIZE) CPU_SET(id, &set);
    }
  }
  return true;
}

// Where the user asked the run time to bind its threads (OMP_PROC_BIND, OMP_PLACES,
// GOMP_CPU_AFFINITY), it has bound this thread to the first place as the program loaded. A program
// started again inherits that binding as all it may use, and would run on one processor whatever
// its thread count: it gets back every processor of the places the user gave.
void unbind_before_restart() {
  cpu_set_t set;
  if (places_cpu_set(set) && CPU_COUNT(&set) > 0) ::sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

void start_with_bounded_wait(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  BusyElsewhere others;
  others.sample(0.0);
  const timespec tenth{0, 100000000L};
  ::nanosleep(&tenth, nullptr);
  const std::string spins = std::to_string(wait_polls_for_machine(others.sample(0.0), processors_online()));
  // Marked as the program's own, so that the team's barriers do not take it for the user's.
  if (::setenv(kWaitMark, "1", 1) != 0) return;
  if (::setenv("GOMP_SPINCOUNT", spins.c_str(), 1) != 0) return;
  unbind_before_restart();
  // By the program's own path where it can be read: started through /proc/self/exe, the process
  // would be listed as "exe" (ps, top, pgrep), not by its name.
  char path[4096];
  const ssize_t len = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (len > 0) {
    path[len] = '\0';
    ::execv(path, argv);
  }
  ::execv("/proc/self/exe", argv);
  // Not started again: the run goes on with the run-time's own waiting.
}

// Those of the affinity (taskset, a batch system's cpuset), or, where the run time binds its
// threads to places (OMP_PLACES, OMP_PROC_BIND, GOMP_CPU_AFFINITY), those of all the places, since
// the run time has bound the starting thread to the first place alone. Threads beyond the
// processors only wait for one another.
int processors_available() {
  cpu_set_t set;
  if (!places_cpu_set(set) && ::sched_getaffinity(0, sizeof set, &set) != 0) {
    // More processors than a cpu_set_t holds: the run time's count.
    return std::max(omp_get_num_procs(), 1);
  }
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : std::max(omp_get_num_procs(), 1);
}

int processors_online() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : omp_get_num_procs();
}

double BusyElsewhere::sample(double min_seconds) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const double wall = static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
  if (primed_ && wall - wall_ < min_seconds) return -1.0;
  // The first line of /proc/stat: the computer's time in ticks, by kind; all but idle and
  // iowait were spent running something.
  std::ifstream in("/proc/stat");
  std::string cpu;
  double t[8] = {};
  if (!(in >> cpu >> t[0] >> t[1] >> t[2] >> t[3] >> t[4] >> t[5] >> t[6] >> t[7]) || cpu != "cpu") {
    primed_ = false;
    return -1.0;
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  const double busy = (t[0] + t[1] + t[2] + t[5] + t[6] + t[7]) / static_cast<double>(hz > 0 ? hz : 100);
  const double own = cpu_seconds();
  const bool had = primed_;
  const double dw = wall - wall_, db = busy - busy_, dn = own - own_;
  primed_ = true;
  wall_ = wall;
  busy_ = busy;
  own_ = own;
  if (!had || dw <= 0.0) return -1.0;
  const double r = (db - dn) / dw;
  return r > 0.0 ? r : 0.0;
}

double physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
  return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
}

bool file_exists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string input_file_problem(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return "does not exist";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "cannot be read";
  char byte = 0;
  const ssize_t got = ::read(fd, &byte, 1);
  ::close(fd);
  return got < 0 ? "cannot be read" : "";
}

std::string output_place_problem(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) return "is not a regular file";
  return "";
}

bool path_exists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool directory_exists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool is_character_device(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool remove_output_file(const std::string& path) {
  if (!path_exists(path) || is_character_device(path)) return true;
  return remove_file(path);
}

std::string temp_name_for(const std::string& path) {
  return path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
}

bool commit_temp_file(const std::string& temp, const std::string& path) {
  if (is_character_device(path)) {
    bool ok = false;
    {
      std::ifstream in(temp, std::ios::binary);
      std::ofstream out(path, std::ios::binary);
      ok = in && out;
      char buf[1 << 16];
      while (ok && in.read(buf, sizeof buf).gcount() > 0) ok = static_cast<bool>(out.write(buf, in.gcount()));
      out.flush();
      ok = ok && static_cast<bool>(out);
    }
    std::remove(temp.c_str());
    return ok;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool write_file_atomically(const std::string& path, const std::string& content) {
  const std::string tmp = temp_name_for(path);
  {
    std::ofstream f(tmp, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!f) return false;
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    f.flush();
    if (!f) {
      f.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  return commit_temp_file(tmp, path);
}

namespace {

volatile sig_atomic_t g_stop_signal = 0;
constexpr int kStopSignals[] = {SIGTERM, SIGINT};
struct sigaction g_old_actions[2];
bool g_caught[2] = {false, false};

extern "C" void note_stop_signal(int sig) { g_stop_signal = sig; }

}  // namespace

ChildEnd run_in_child(const std::function<void()>& body, unsigned seconds) {
  // Exit statuses of the child; 1 is the address sanitizer's after a fault report.
  constexpr int kReturned = 0, kThrew = 2;
  const pid_t pid = ::fork();
  if (pid < 0) return ChildEnd::Fault;
  if (pid == 0) {
    drop_folder_locks_in_child();
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    diag_reset();
    // The parent's thread team does not exist here: one thread never asks for it.
    omp_set_num_threads(1);
    ::alarm(seconds);
    int status = kReturned;
    try {
      body();
    } catch (...) {
      status = kThrew;
    }
    // No exit handler, no flush: what the parent holds is its own.
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ChildEnd::Fault;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kReturned) return ChildEnd::Returned;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kThrew) return ChildEnd::Threw;
  return ChildEnd::Fault;
}

void catch_stop_signals() {
  g_stop_signal = 0;
  struct sigaction sa{};
  sa.sa_handler = note_stop_signal;
  sigemptyset(&sa.sa_mask);
  // Reads and writes under way go on; the handler is reset by its first signal, so that a second
  // one ends a run that does not reach its next check.
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int k = 0; k < 2; ++k) {
    struct sigaction old{};
    if (g_caught[k] || ::sigaction(kStopSignals[k], nullptr, &old) != 0) continue;
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    if (::sigaction(kStopSignals[k], &sa, nullptr) == 0) {
      g_old_actions[k] = old;
      g_caught[k] = true;
    }
  }
}

void release_stop_signals() {
  for (int k = 0; k < 2; ++k) {
    if (g_caught[k]) ::sigaction(kStopSignals[k], &g_old_actions[k], nullptr);
    g_caught[k] = false;
  }
}

int stop_signal() { return g_stop_signal; }

std::string signal_name(int sig) {
  if (sig == SIGTERM) return "SIGTERM";
  if (sig == SIGINT) return "SIGINT";
  return "signal " + std::to_string(sig);
}

}  // namespace tav
