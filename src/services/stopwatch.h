// Named stop-watches for timing sections of the program in processor and wall-clock time. Up to
// 50 watches, numbered in the order in which their names first appear. Misuse (a 51st name,
// starting a running watch, stopping one never started, a bad number) stops the run at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct WATCH_REC {
  bool defined = false;  // started at least once
  bool running = false;
  std::string name;      // 20 characters
  double cpustart = 0.0, cputot = 0.0;      // s
  double clockstart = 0.0, clocktot = 0.0;  // s
};

constexpr int kMaxWatches = 50;

struct WATCH_DATA {
  std::vector<WATCH_REC> watches;  // kMaxWatches records once allocated
  int nwatches = 0;
};

extern WATCH_DATA watch_data;

void watch_alloc();
void watch_free();
void watch_banner();
// Number of the watch of that name, added when new (the table is allocated on first use).
int watch_index(std::string_view name);
void watch_start(std::string_view name, int* number = nullptr);
// Stops the watch given by number or, without one, by name, and returns its clock total.
double watch_stop(std::optional<std::string_view> name, std::optional<int> number = std::nullopt);
void watch_report();

}  // namespace tav
