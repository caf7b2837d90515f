#include "core/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

namespace tav {

namespace {
Console g_console{&std::cout, &std::cin, false};
std::string g_diag_path;
bool g_diag_started = false;
std::ofstream g_diag_stream;
int g_diag_depth = 0;
bool g_report_open = false;  // an ERROR report is being written: its console lines go to the log too

// The first word of the line, blanks before it skipped, begins with `word`.
bool begins_with_word(std::string_view line, std::string_view word) {
  const size_t p = line.find_first_not_of(' ');
  return p != std::string_view::npos && line.substr(p, word.size()) == word;
}

void console_write(std::string_view line) {
  if (g_console.out) *g_console.out << line << '\n';
}

// A line that opens a report; true for a warning or an error line.
bool report_line(std::string_view line) {
  if (begins_with_word(line, "ERROR")) {
    g_report_open = true;
    return true;
  }
  return begins_with_word(line, "WARNING");
}

// Starts the log at its place when this run has not started it yet; false when it has no log.
bool diag_ready() {
  if (g_diag_path.empty()) return false;
  if (!g_diag_started) diag_start();
  return g_diag_started;
}
}  // namespace

Console process_console() { return Console{&std::cout, &std::cin, ::isatty(STDIN_FILENO) != 0}; }

void console_attach(const Console& c) { g_console = c; }
const Console& console_current() { return g_console; }

void con(std::string_view line) {
  console_write(line);
  if (report_line(line) || g_report_open) diag(line);
}

void con_flush() {
  if (g_console.out) g_console.out->flush();
}

bool con_read_line(std::string& line) {
  con_flush();
  line.clear();
  if (!g_console.in) return false;
  if (!std::getline(*g_console.in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void diag_set_path(const std::string& path) {
  if (path == g_diag_path) return;
  if (g_diag_stream.is_open()) g_diag_stream.close();
  g_diag_path = path;
  g_diag_started = false;
}
const std::string& diag_path() { return g_diag_path; }

std::string diag_create() {
  g_diag_started = false;
  return diag_start();
}

std::string diag_start() {
  if (g_diag_path.empty() || g_diag_started) return "";
  struct stat st{};
  std::string problem;
  if (::stat(g_diag_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
  } else {
    std::ofstream f(g_diag_path, std::ios::out | std::ios::trunc);
    if (!f) problem = "cannot be created";
  }
  if (!problem.empty()) {
    // No log for this run: nothing may try to open that place again.
    g_diag_path.clear();
    return problem;
  }
  g_diag_started = true;
  return "";
}

std::string diag_move(const std::string& path) {
  const std::string old_path = g_diag_path;
  const bool old_started = g_diag_started;
  diag_set_path(path);
  const std::string problem = diag_start();
  if (!problem.empty() && old_started) {
    g_diag_path = old_path;
    g_diag_started = true;
  }
  return problem;
}

DiagBlock::DiagBlock() {
  if (g_diag_depth++ == 0 && diag_ready()) g_diag_stream.open(g_diag_path, std::ios::out | std::ios::app);
}

DiagBlock::~DiagBlock() {
  if (--g_diag_depth == 0 && g_diag_stream.is_open()) g_diag_stream.close();
}

void diag(std::string_view line) {
  if (!diag_ready()) return;
  if (g_diag_stream.is_open()) {
    g_diag_stream << line << '\n';
    g_diag_stream.flush();
    return;
  }
  std::ofstream f(g_diag_path, std::ios::out | std::ios::app);
  f << line << '\n';
}

void both(std::string_view line) {
  console_write(line);
  report_line(line);
  diag(line);
}

void both_lines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) console_write(l);
  DiagBlock block;
  for (const auto& l : lines) diag(l);
}

void report_end() { g_report_open = false; }

void diag_reset() {
  if (g_diag_stream.is_open()) g_diag_stream.close();
  g_diag_depth = 0;
  g_diag_path.clear();
  g_diag_started = false;
  g_report_open = false;
}

}  // namespace tav
