// A run's hold on its folders and the removal of what ended runs left there: one process at a
// time holds a folder, the system lets go when the holder dies, and only temporaries whose
// writer no longer lives are removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/platform.h"
#include "support/scratch.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// A child that takes the folder and waits (until killed); the pipe tells when it holds it.
pid_t child_holding(const std::string& dir) {
  int p[2];
  if (::pipe(p) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    std::string other;
    const char ok = take_folder_lock(dir, "process child running x.tavcards", other) == FolderLock::Taken ? 'y' : 'n';
    if (::write(p[1], &ok, 1) != 1) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  ::close(p[1]);
  char ok = 'n';
  if (::read(p[0], &ok, 1) != 1 || ok != 'y') ok = 'n';
  ::close(p[0]);
  return ok == 'y' ? pid : -1;
}

void end_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(FolderLock, OneHolderAtATimeAndNoneAfterItDies) {
  support::ScratchDir dir("lock");
  std::string other;
  const pid_t holder = child_holding(dir.path());
  ASSERT_GT(holder, 0);
  // Another process holds it, whatever the spelling of the path: refused, with the holder's line.
  for (const std::string& spelling : {dir.path(), dir.dir(), dir.dir() + "./"}) {
    EXPECT_EQ(take_folder_lock(spelling, "process me", other), FolderLock::Busy) << spelling;
    EXPECT_EQ(other, "process child running x.tavcards");
  }
  // Killed outright: the lock goes with it, the file it leaves is taken again.
  end_child(holder);
  ASSERT_TRUE(fs::exists(dir.path("TAV_RUN.lock")));
  EXPECT_EQ(take_folder_lock(dir.dir(), "process me", other), FolderLock::Taken);
  EXPECT_EQ(take_folder_lock(dir.path(), "process me", other), FolderLock::Taken);  // held already
  release_folder_locks();
  EXPECT_FALSE(fs::exists(dir.path("TAV_RUN.lock")));

  // A holder that dies while a child it made by fork lives: the child has dropped its copy of the
  // lock, so the folder is free.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const pid_t parent = ::fork();
  if (parent == 0) {
    std::string ignored;
    if (take_folder_lock(dir.path(), "process parent", ignored) != FolderLock::Taken) ::_exit(1);
    if (::fork() == 0) {
      drop_folder_locks_in_child();
      // Said only once its copy is closed: the parent may end before the child runs at all.
      const pid_t self = ::getpid();
      if (::write(p[1], &self, sizeof self) != sizeof self) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::_exit(0);  // ends without letting go
  }
  ::close(p[1]);
  pid_t grandchild = -1;
  ASSERT_EQ(::read(p[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  ::close(p[0]);
  ::waitpid(parent, nullptr, 0);
  EXPECT_EQ(take_folder_lock(dir.path(), "process me", other), FolderLock::Taken);
  release_folder_locks();
  ::kill(grandchild, SIGKILL);
}

TEST(FolderLock, AFolderThatCannotBeLockedIsSaidSo) {
  support::ScratchDir dir("lock");
  std::string other;
  EXPECT_EQ(take_folder_lock(dir.path("missing"), "p", other), FolderLock::Unavailable);
  fs::create_directory(dir.path("TAV_RUN.lock"));
  EXPECT_EQ(take_folder_lock(dir.path(), "p", other), FolderLock::Unavailable);
  EXPECT_EQ(other, "TAV_RUN.lock cannot be created");
  release_folder_locks();
}

// A process number that no process has now.
long ended_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(DeadTemporaries, OnlyThoseOfEndedWritersGo) {
  support::ScratchDir dir("temps");
  const long gone = ended_pid(), alive = static_cast<long>(::getppid());
  const std::string g = std::to_string(gone);
  // A writer of that number that lives but started after the file was written is another process.
  const pid_t later = ::fork();
  if (later == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string l = std::to_string(later);
  const std::vector<std::string> removed = {"Hot_Start.h5.tmp" + g, "bay_wse.h5.tmp" + g, "Hot_Start.h5.tmp" + l};
  const std::vector<std::string> kept = {"Hot_Start.h5.tmp" + std::to_string(alive),
                                         "Hot_Start.h5.tmp" + std::to_string(::getpid()),
                                         "notes.tmp", "notes.tmpx" + g, ".tmp" + g, "notes.tmp" + g + "0000000000"};
  for (const std::string& n : removed) dir.write(n);
  for (const std::string& n : kept) dir.write(n);
  fs::create_directory(dir.path("sub.tmp" + g));
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(dir.path("Hot_Start.h5.tmp" + l), hour_ago);

  // Of one file only: the others stay.
  EXPECT_EQ(remove_dead_temporaries_of(dir.path("bay_wse.h5")), 1);
  EXPECT_TRUE(fs::exists(dir.path("Hot_Start.h5.tmp" + g)));
  EXPECT_EQ(remove_dead_temporaries(dir.path()), 2);
  end_child(later);
  for (const std::string& n : removed) EXPECT_FALSE(fs::exists(dir.path(n))) << n;
  for (const std::string& n : kept) EXPECT_TRUE(fs::exists(dir.path(n))) << n;
  EXPECT_TRUE(fs::is_directory(dir.path("sub.tmp" + g)));
}

}  // namespace
}  // namespace tav
