// The fatal stop. The site of a fatal error writes its own "ERROR: ..." lines, then calls
// stop_run, which writes the pause line and throws RunStop; fatal_stop does both in one call.
// Only model_main (and tests) catch RunStop: model_main waits for one line when asked to and
// input is a terminal, then returns status 1.
// A RunStop must never cross an OpenMP region: record the failure inside, stop after it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct RunStop {
  bool wait = true;  // the routine asked for a wait for the Enter key
  int status = 1;
};

// Writes the pause line on the console ("" for none) and throws RunStop.
[[noreturn]] void stop_run(std::string_view pause_line, bool wait = true);

// The pause line that most fatal stops end with; the same line at the margin (the command line,
// the boundary ID files, the Cartesian grid map, the series files) and as a list-directed write
// puts it (one blank: the dataset readers and writers); and the wave model's pause line
// (PAUSE_RETURN). Routines that write another one (no full stop, other words) pass it as it stands.
inline constexpr std::string_view kPressAnyKey = "  Press any key to continue.";
inline constexpr std::string_view kPressAnyKeyAtMargin = "Press any key to continue.";
inline constexpr std::string_view kPressAnyKeyListed = " Press any key to continue.";
inline constexpr std::string_view kPressReturn = " Press <RETURN> to continue...";

// Where the lines of a stop go: the console only, or the console and the diagnostic log.
enum class Channel { Console, Both };

// The fatal stop of a routine: its lines, each on the channel, then the pause line and the wait
// of stop_run.
[[noreturn]] void fatal_stop(Channel channel, std::initializer_list<std::string_view> lines,
                             std::string_view pause_line = kPressAnyKey, bool wait = true);
// The same for lines whose number the site decides.
[[noreturn]] void fatal_stop(Channel channel, const std::vector<std::string>& lines,
                             std::string_view pause_line = kPressAnyKey, bool wait = true);

// The stop asked for by SIGTERM or SIGINT (catch_stop_signals), at a point where the run's files
// are complete: "ERROR: The run was stopped by <signal> <where>" on the console and in the log,
// no pause. Nothing when no signal came. Never inside an OpenMP region.
void stop_if_signalled(std::string_view where);

// A pause without a stop: writes the line, waits for one line only on a terminal, goes on.
void pause_run(std::string_view pause_line);

}  // namespace tav
