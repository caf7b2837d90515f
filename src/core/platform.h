// The platform layer: clocks, the floating-point control word and the file operations that the
// model needs beyond plain streams.
#pragma once

#include <functional>
#include <string>

namespace tav {

// Processor time of the process in seconds (all threads).
double cpu_seconds();

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// The computer's calendar date and time of day.
LocalDateTime local_datetime();

// Denormal results flushed to zero and denormal operands read as zero (x86 SSE control word).
// Set before any parallel region so that worker threads inherit it.
void set_flush_to_zero();

// The parallel run-time reads how idle threads wait once, as the program is loaded. Without an
// OMP_WAIT_POLICY or GOMP_SPINCOUNT of the user's this starts the program again (same arguments,
// same process) with a GOMP_SPINCOUNT of its own, chosen from the processors other programs keep
// busy over a tenth of a second first (wait_polls_for_machine). A thread that waits at a barrier,
// or for the team's next region, polls before it sleeps: on a machine with processors to spare
// long_wait_polls(), so that the waits between the step's many short regions mostly end within the
// poll instead of in a wake-up from sleep; on one whose processors are mostly busy kShortWaitPolls,
// a few microseconds, since a long poll there takes the time of the threads it waits for. Once
// the run goes on, the team itself keeps to the processors left free. Returns when either
// variable is set already or no new start is possible.
// long_wait_polls() while other programs keep fewer than half of `processors` busy, else
// kShortWaitPolls (also when `busy_elsewhere` is unknown: negative).
long wait_polls_for_machine(double busy_elsewhere, int processors);
void start_with_bounded_wait(char** argv);

// Processors this process may run on (its affinity, or the run time's places): no team is larger.
int processors_available();
// Processors of the computer that are on line (the processes of every program share them).
int processors_online();

// The processors that other programs kept busy, on average, between two calls of sample(): the
// computer's busy time (/proc/stat) less this process's own processor time, over the wall time
// between. Negative on the first call, when /proc/stat cannot be read, or when less than
// `min_seconds` passed since the last figure (that call takes no sample).
class BusyElsewhere {
 public:
  double sample(double min_seconds);

 private:
  bool primed_ = false;
  double wall_ = 0.0, busy_ = 0.0, own_ = 0.0;
};
// Bytes of physical memory of the computer (0 when unknown).
double physical_memory_bytes();

// True for a regular file (or a link to one): directories, FIFOs and devices do not count.
bool file_exists(const std::string& path);
// What keeps an input file from being read: "" when it is a regular file whose first bytes can be
// read, else "does not exist", "is not a regular file" or "cannot be read". Never opens anything
// but a regular file, so a FIFO or a device in a file's place cannot block the run.
std::string input_file_problem(const std::string& path);
// What keeps an output file from being written at a place: "" when nothing is there, a regular
// file or a character device (/dev/null takes output that is not wanted), else "is not a regular
// file" (a FIFO there would block the run; a directory or a disk cannot take a file).
std::string output_place_problem(const std::string& path);
// Anything at the path: a file, a directory, a link.
bool path_exists(const std::string& path);
// A directory (or a link to one).
bool directory_exists(const std::string& path);
bool remove_file(const std::string& path);
// A character device (or a link to one): /dev/null, /dev/full.
bool is_character_device(const std::string& path);
// Clears the place of an output file that the run writes anew: a file (or link) there is removed;
// a character device stays, since it takes the output as it stands (/dev/null), and is never
// removed, also when the program runs as root. False when something there cannot be removed.
bool remove_output_file(const std::string& path);

// Writes a file that replaces an earlier one without ever leaving it half written: the content
// goes to a temporary name in the same directory and is renamed over the target when complete.
// Returns false (and leaves the target untouched) when any step fails.
bool write_file_atomically(const std::string& path, const std::string& content);
// The temporary name used beside path, and the rename that completes it. A character device at
// path is not renamed over: the content is written into it (a full device fails the commit).
std::string temp_name_for(const std::string& path);
bool commit_temp_file(const std::string& temp, const std::string& path);

// A run's hold on a folder where it writes its log and outputs: the lock file TAV_RUN.lock there,
// held with flock, which the kernel lets go when the process ends however it ends (a killed run
// leaves no stale lock; a lock file it leaves behind is taken by the next run). The holder writes
// one line into the file, `holder` (which process runs what), for the message of a run refused.
// Busy: another process holds it (`other` gets its line, or "" when it has written none yet);
// Unavailable: the folder or the file cannot be used for a lock (`other` says why). A folder this
// process holds already is Taken again, whatever the spelling of its path.
enum class FolderLock { Taken, Busy, Unavailable };
FolderLock take_folder_lock(const std::string& dir, const std::string& holder, std::string& other);
// Lets go of every folder this process holds and removes their lock files.
void release_folder_locks();
// For a child made by fork: closes its copies of the lock files, so that a child that outlives
// its parent (killed) does not keep the parent's folders.
void drop_folder_locks_in_child();
// The folder as an absolute path without links ("" as the working directory), for messages; the
// path as given when it cannot be resolved.
std::string absolute_folder(const std::string& dir);

// Removes, in folder dir ("" for the working directory), the temporaries (temp_name_for: name.tmp
// and the process number) that a process which no longer lives left behind, of the file named
// `name` only when one is given. A temporary whose process lives is kept, unless that process
// started after the temporary was last written (its number has been taken again). Regular files
// only; returns how many were removed.
int remove_dead_temporaries(const std::string& dir, const std::string& name = "");
// The same for the temporaries of one file path.
int remove_dead_temporaries_of(const std::string& path);

// Runs body in a child process (fork) and tells how it ended: the way to try out of harm's way
// what may bring the process down (the HDF5 library decodes a damaged file's headers without
// bounds checks). The child leaves no trace: its standard streams go to /dev/null, the log is
// detached, it runs on one thread, and it is ended after `seconds`. Returned: body came back;
// Threw: body ended with an exception (a stop, a refusal in order); Fault: a crash, a sanitizer's
// fault report, the time limit, or no child at all.
enum class ChildEnd { Returned, Threw, Fault };
ChildEnd run_in_child(const std::function<void()>& body, unsigned seconds = 600);

// SIGTERM and SIGINT ask the run to stop: the handler only notes the signal, and the run stops at
// its next check (after the writes of the current step), with its files closed. A second signal
// ends the process at once, as without the handler.
void catch_stop_signals();
// The actions the signals had before catch_stop_signals (the end of a run in a longer process).
void release_stop_signals();
// The signal that asked the run to stop, 0 when none did.
int stop_signal();
// "SIGTERM", "SIGINT" or the number.
std::string signal_name(int sig);

}  // namespace tav
