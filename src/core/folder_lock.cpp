// The folder lock of a run and the removal of temporaries that ended runs left behind.
//
// The lock is flock on a file beside the outputs: the kernel lets go of it when the process ends
// (also by SIGKILL or a crash), so no lock is ever stale; the file may stay after a killed run and
// is simply taken again. A run that ends in order removes the file while it still holds it. A run
// that opened the file just before its holder removed it would lock a file that no longer has the
// name: after flock the name is checked to be the file locked, else the open is tried again.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.h"

namespace tav {

namespace {

constexpr const char* kLockName = "TAV_RUN.lock";

struct HeldFolder {
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
  std::string path;  // of the lock file
};
std::vector<HeldFolder> g_held;

std::string folder_of(const std::string& dir) { return dir.empty() ? "." : dir; }

std::string lock_path(const std::string& dir) {
  if (dir.empty()) return kLockName;
  return dir.back() == '/' ? dir + kLockName : dir + "/" + kLockName;
}

// The name still leads to the file that fd holds open.
bool same_file(int fd, const std::string& path) {
  struct stat a{}, b{};
  return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string read_holder(int fd) {
  char buf[512];
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return "";
  std::string s(buf, static_cast<size_t>(n));
  const size_t end = s.find('\n');
  return end == std::string::npos ? s : s.substr(0, end);
}

// Seconds since the epoch at which process pid started; negative when unknown.
double process_start(long pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(st, line)) return -1.0;
  // The command name in parentheses may hold blanks: fields count from the last ')'.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  unsigned long long ticks = 0;
  // Field 3 (the state) comes first after the name; the start time is field 22.
  for (int k = 3; k <= 22 && rest >> field; ++k)
    if (k == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
  if (ticks == 0) return -1.0;
  std::ifstream stat("/proc/stat");
  double boot = -1.0;
  for (std::string l; std::getline(stat, l);)
    if (l.rfind("btime ", 0) == 0) boot = std::strtod(l.c_str() + 6, nullptr);
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (boot < 0.0 || hz <= 0) return -1.0;
  return boot + static_cast<double>(ticks) / static_cast<double>(hz);
}

// Whether the process that wrote a temporary last modified at `written` (seconds since the epoch)
// may still live: a process of that number that started after the write is another one (the
// start times are known to a second, hence the margin). Unknown counts as alive.
bool writer_may_live(long pid, double written) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const double started = process_start(pid);
  return started < 0.0 || started <= written + 2.0;
}

// The process number of a temporary's name (name.tmp<digits>), 0 when it is none; `stem` gets the
// name before ".tmp".
long temporary_pid(const std::string& file, std::string& stem) {
  const size_t at = file.rfind(".tmp");
  if (at == std::string::npos || at == 0) return 0;
  const std::string digits = file.substr(at + 4);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  stem = file.substr(0, at);
  return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

FolderLock take_folder_lock(const std::string& dir, const std::string& holder, std::string& other) {
  other.clear();
  struct stat ds{};
  if (::stat(folder_of(dir).c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
    other = "is no folder";
    return FolderLock::Unavailable;
  }
  for (const HeldFolder& h : g_held)
    if (h.dev == ds.st_dev && h.ino == ds.st_ino) return FolderLock::Taken;
  const std::string path = lock_path(dir);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
      other = std::string(kLockName) + " cannot be created";
      return FolderLock::Unavailable;
    }
    struct stat fs{};
    if (::fstat(fd, &fs) != 0 || !S_ISREG(fs.st_mode)) {
      ::close(fd);
      other = std::string(kLockName) + " is not a regular file";
      return FolderLock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EWOULDBLOCK && same_file(fd, path)) {
        // The holder writes its line just after it takes the lock.
        for (int wait = 0; wait < 50 && other.empty(); ++wait) {
          other = read_holder(fd);
          if (other.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
        return FolderLock::Busy;
      }
      ::close(fd);
      if (err == EWOULDBLOCK) continue;  // its holder removed it at its end: open the new one
      other = std::string(kLockName) + " cannot be locked";
      return FolderLock::Unavailable;
    }
    if (!same_file(fd, path)) {
      ::close(fd);
      continue;
    }
    const std::string line = holder + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
      // The lock holds without its line; a refused run then names no process.
    }
    g_held.push_back({ds.st_dev, ds.st_ino, fd, path});
    return FolderLock::Taken;
  }
  other = std::string(kLockName) + " keeps changing";
  return FolderLock::Unavailable;
}

void release_folder_locks() {
  for (const HeldFolder& h : g_held) {
    // Removed while still held, so that no other run takes a file on its way out.
    if (same_file(h.fd, h.path)) ::unlink(h.path.c_str());
    ::close(h.fd);
  }
  g_held.clear();
}

void drop_folder_locks_in_child() {
  for (const HeldFolder& h : g_held) ::close(h.fd);
  g_held.clear();
}

std::string absolute_folder(const std::string& dir) {
  char* resolved = ::realpath(folder_of(dir).c_str(), nullptr);
  if (!resolved) return folder_of(dir);
  std::string s(resolved);
  std::free(resolved);
  return s;
}

int remove_dead_temporaries(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(folder_of(dir).c_str());
  if (!d) return 0;
  const std::string prefix = dir.empty() ? "" : dir.back() == '/' ? dir : dir + "/";
  const long own = static_cast<long>(::getpid());
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(d)) {
    const std::string file = e->d_name;
    std::string stem;
    const long pid = temporary_pid(file, stem);
    if (pid <= 0 || pid == own || (!name.empty() && stem != name)) continue;
    struct stat st{};
    const std::string path = prefix + file;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const double written = static_cast<double>(st.st_mtim.tv_sec) + 1e-9 * static_cast<double>(st.st_mtim.tv_nsec);
    if (writer_may_live(pid, written)) continue;
    gone.push_back(path);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& path : gone) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
  return removed;
}

int remove_dead_temporaries_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return remove_dead_temporaries("", path);
  if (slash + 1 == path.size()) return 0;
  return remove_dead_temporaries(path.substr(0, slash + 1), path.substr(slash + 1));
}

}  // namespace tav
