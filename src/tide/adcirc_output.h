// ADCIRC global output read one output time at a time: the water levels of a fort.63-type file and
// the depth-averaged velocities of a fort.64-type file. Both are text: two header lines, then per
// record a stamp line (time in seconds first, anything after it ignored) and the node values.
// Node numbers are read and dropped; the k-th entry of a record belongs to node k of the mesh.
//
// A reader keeps its file open and positioned after the last record for the whole run, and reads
// forward through a buffer: a parent's output can be far larger than memory, and each record is
// read once. Every parent and variable has its own reader, so one run may nest in several ADCIRC
// parents.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class AdcircSolutionReader {
 public:
  // Opens file and passes over its two header lines. False when the file cannot be opened.
  bool open(const std::string& file);
  const std::string& file() const { return file_; }

  // The next line of the file without its line end; false at the end of the file.
  bool next_line(std::string_view& line);

  AdcircSolutionReader() = default;
  AdcircSolutionReader(const AdcircSolutionReader&) = delete;
  AdcircSolutionReader& operator=(const AdcircSolutionReader&) = delete;
  ~AdcircSolutionReader();

 private:
  bool fill();
  std::FILE* f_ = nullptr;
  std::string file_;
  std::vector<char> buf_;
  size_t beg_ = 0, end_ = 0;
  bool eof_ = false;
};

// Read statuses: 0 success, -1 the end of the file, 1 a value that is not a number.
constexpr int kAdcircEnd = -1;
constexpr int kAdcircBadValue = 1;

// The next water-level record: its time (seconds; left as passed when the stamp cannot be read)
// and np levels into eta[0..np-1]. A stamp that cannot be read stops the run (no pause); so does
// a record cut short, after its two-line message, since a window holding a half-read column would
// force the boundary with a mix of two times. status is 0 on return.
void READ_FORT63_STEP(AdcircSolutionReader& in, int np, float& time, float* eta, int& status);
// The next velocity record: one line per node, "node u v", anything after v ignored; a line with
// fewer values stops the run rather than take the next node's line for the rest of this one.
// Components above 5 m/s in magnitude are reported per node and kept.
void READ_FORT64_STEP(AdcircSolutionReader& in, int np, float& time, float* u, float* v, int& status);

}  // namespace tav
