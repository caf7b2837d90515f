// The two output channels of the program: the console (standard output, or a test's stream) and
// the diagnostic log. The log is opened for appending around each block of lines and closed after
// it, so it is complete at any moment. Every line for the user goes through here.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// Where console output goes and console input comes from. `interactive` tells whether input is a
// terminal: pauses wait for a line only then.
struct Console {
  std::ostream* out = nullptr;
  std::istream* in = nullptr;
  bool interactive = false;
};

// The process console: std::cout / std::cin, interactive when stdin is a terminal.
Console process_console();

// Attaches the console used by every channel (model_main does this first).
void console_attach(const Console& c);
const Console& console_current();

// One line on the console. Free-form lines carry their own leading blank. The log is the run's
// record, so a line that begins with "ERROR" or "WARNING" goes to the log as well, and after an
// ERROR line every console line up to the stop does too (the report's detail lines).
void con(std::string_view line);
// Flushes console output (before a prompt is answered, before a long computation).
void con_flush();
// Reads one line from the console input; false at end of input.
bool con_read_line(std::string& line);

// The diagnostic log's path (set by GET_RUN_ARGS; empty means no log yet). A new path is a new
// log, started by diag_start or by the first line written to it.
void diag_set_path(const std::string& path);
const std::string& diag_path();
// Starts this run's log: creates it anew (an older log of the same name is emptied) unless it is
// already started. Returns "" on success, else what is wrong with the log's place ("is not a
// regular file", "cannot be created"); the run then has no log. Never opens anything but a
// regular file, so a FIFO or a device in its place cannot block the run.
std::string diag_start();
// Creates the log anew now, also when it was started already (same result as diag_start).
std::string diag_create();
// Moves the log to `path` and starts it there (diag_set_path, then diag_start). Where that fails,
// a log already started at the old place, holding the run's lines so far, stays the run's log.
std::string diag_move(const std::string& path);
// One line in the log: appended to the open block, or the log is opened, written and closed.
void diag(std::string_view line);
// A line on both channels.
void both(std::string_view line);
// Lines on the console, then the same lines in the log as one block.
void both_lines(const std::vector<std::string>& lines);
// Ends an ERROR report: later console lines stay on the console (the stop calls this before its
// pause line, which belongs to the console only).
void report_end();

// Keeps the log open for appending while it lives; lines written by diag() go to it.
class DiagBlock {
 public:
  DiagBlock();
  ~DiagBlock();
  DiagBlock(const DiagBlock&) = delete;
  DiagBlock& operator=(const DiagBlock&) = delete;
};

// Closes any block left open (model_main's reset between runs).
void diag_reset();

}  // namespace tav
