#include "core/stop.h"

#include <cstdio>
#include <string>

#include "core/array.h"
#include "core/console.h"
#include "core/platform.h"

namespace tav {

void stop_run(std::string_view pause_line, bool wait) {
  report_end();
  if (!pause_line.empty()) con(pause_line);
  con_flush();
  throw RunStop{wait, 1};
}

namespace {
template <typename Lines>
void write_lines(Channel channel, const Lines& lines) {
  if (channel == Channel::Both) {
    DiagBlock log;
    for (std::string_view l : lines) both(l);
  } else {
    for (std::string_view l : lines) con(l);
  }
}
}  // namespace

void fatal_stop(Channel channel, std::initializer_list<std::string_view> lines, std::string_view pause_line,
                bool wait) {
  write_lines(channel, lines);
  stop_run(pause_line, wait);
}

void fatal_stop(Channel channel, const std::vector<std::string>& lines, std::string_view pause_line, bool wait) {
  write_lines(channel, lines);
  stop_run(pause_line, wait);
}

void stop_if_signalled(std::string_view where) {
  const int sig = stop_signal();
  if (sig == 0) return;
  fatal_stop(Channel::Both, {"ERROR: The run was stopped by " + signal_name(sig) + " " + std::string(where)}, "",
             false);
}

void pause_run(std::string_view pause_line) {
  report_end();
  if (!pause_line.empty()) con(pause_line);
  if (console_current().interactive) {
    std::string ignored;
    con_read_line(ignored);
  }
}

// An index out of range is a programming error, not bad input: it is reported and the run stops
// through the same path, so no result file is left half written by a crash.
void array_bounds_fail(const char* what, long index, long lo, long hi) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "ERROR: %s index %ld out of bounds %ld:%ld", what, index, lo, hi);
  con(buf);
  report_end();
  con_flush();
  throw RunStop{false, 1};
}

}  // namespace tav
