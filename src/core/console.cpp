#include "core/console.h"

#include <unistd.h>

#include <fstream>
#include <iostream>

namespace tav {

namespace {
Console g_console{&std::cout, &std::cin, false};
std::string g_diag_path;
std::ofstream g_diag_stream;
int g_diag_depth = 0;
}  // namespace

Console process_console() { return Console{&std::cout, &std::cin, ::isatty(STDIN_FILENO) != 0}; }

void console_attach(const Console& c) { g_console = c; }
const Console& console_current() { return g_console; }

void con(std::string_view line) {
  if (g_console.out) *g_console.out << line << '\n';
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

void diag_set_path(const std::string& path) { g_diag_path = path; }
const std::string& diag_path() { return g_diag_path; }

void diag_create() {
  if (g_diag_path.empty()) return;
  std::ofstream f(g_diag_path, std::ios::out | std::ios::trunc);
}

DiagBlock::DiagBlock() {
  if (g_diag_depth++ == 0 && !g_diag_path.empty())
    g_diag_stream.open(g_diag_path, std::ios::out | std::ios::app);
}

DiagBlock::~DiagBlock() {
  if (--g_diag_depth == 0 && g_diag_stream.is_open()) g_diag_stream.close();
}

void diag(std::string_view line) {
  if (g_diag_path.empty()) return;
  if (g_diag_stream.is_open()) {
    g_diag_stream << line << '\n';
    g_diag_stream.flush();
    return;
  }
  std::ofstream f(g_diag_path, std::ios::out | std::ios::app);
  f << line << '\n';
}

void both(std::string_view line) {
  con(line);
  diag(line);
}

void diag_reset() {
  if (g_diag_stream.is_open()) g_diag_stream.close();
  g_diag_depth = 0;
  g_diag_path.clear();
}

}  // namespace tav
