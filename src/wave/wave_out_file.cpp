/*
 * Buffers an output file's lines in memory until commit, so an earlier file at that path stays
 * untouched while set-up can still fail. After open, lines are held; commit creates the file,
 * writes them in order, and later lines go straight to the stream.
 */
#include <string>

#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "wave/wave.h"

namespace tav {

void WaveOutFile::open(const std::string& path, bool append) {
  close();
  path_ = path;
  append_ = append;
  requested_ = true;
}

void WaveOutFile::line(std::string_view text) {
  if (!requested_) return;
  if (committed_)
    f_ << text << '\n';
  else
    held_.emplace_back(text);
}

void WaveOutFile::check_place() const {
  if (!requested_ || committed_) return;
  if (const std::string problem = output_place_problem(path_); !problem.empty()) {
    both("ERROR: Could not create the wave output file " + path_ + ": it " + problem);
    stop_run("", false);
  }
  // The file system's separator only: a backslash is part of a name here (a cycle's simulation
  // file named with one puts its outputs beside the working directory's files).
  const size_t slash = path_.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  // Without a slash, npos + 1 wraps to 0, so that test matches only an empty path; "out/" gives 3
  // + 1 == 4 and is refused for lacking a file name.
  if (path_.empty() || slash + 1 == path_.size() || !directory_exists(dir)) {
    both("ERROR: Could not create the wave output file " + path_);
    stop_run("", false);
  }
}

void WaveOutFile::commit() {
  if (!requested_ || committed_) return;
  check_place();
  f_.open(path_, append_ ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
  if (!f_) {
    both("ERROR: Could not create the wave output file " + path_);
    stop_run("", false);
  }
  committed_ = true;
  for (const std::string& l : held_) f_ << l << '\n';
  held_.clear();
  flush();
}

void WaveOutFile::flush() {
  if (!committed_) return;
  f_.flush();
  // Stream errors persist, so a failed write in line() is caught here.
  if (!f_) {
    both("ERROR: Could not write the wave output file " + path_);
    stop_run("", false);
  }
}

// Held lines that were never committed are discarded.
void WaveOutFile::close() {
  if (committed_) f_.close();
  f_.clear();
  requested_ = committed_ = false;
  held_.clear();
}

}  // namespace tav
