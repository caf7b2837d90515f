/*
 * Reads ADCIRC text output forward, one record at a time, through a growing buffer that hands out
 * lines as views into itself. A record starts with its stamp, after which the level reader takes
 * its numbers as one list across line ends, while the velocity reader takes one line per node. The
 * reader's position is the only state carried between calls, so records must be asked for in file
 * order, with the mesh's own node count. Unreadable data ends in a fatal stop.
 */
#include "tide/adcirc_output.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"

namespace tav {

namespace {

constexpr size_t kChunk = size_t{1} << 20;

// The carriage return counts as a blank because lines are cut at the newline only, so files with
// CRLF ends parse the same.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The next blank- or comma-separated item of line from pos; empty when the line has no more.
std::string_view next_item(std::string_view line, size_t& pos) {
  const size_t n = line.size();
  while (pos < n && is_separator(line[pos])) ++pos;
  const size_t b = pos;
  while (pos < n && !is_separator(line[pos])) ++pos;
  return line.substr(b, pos - b);
}

// A real as a free-form read takes it: a leading "+" and a "D" exponent are allowed.
bool parse_real(std::string_view s, float& v) {
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  if (r.ec == std::errc() && r.ptr == end) return true;
  // An out-of-range result goes on, since the digits before a D exponent may overflow or underflow
  // a float by themselves while the whole number fits.
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
  // For "1.5D+02" the first parse stops at the D; the copy becomes "1.5e+02" and gives 150. Items
  // of 64 characters or more would not fit the copy and are refused.
  if (r.ptr == end || s.size() >= 64 || (*r.ptr != 'd' && *r.ptr != 'D')) return false;
  char tmp[64];
  std::memcpy(tmp, s.data(), s.size());
  tmp[r.ptr - s.data()] = 'e';
  r = std::from_chars(tmp, tmp + s.size(), v);
  return r.ec == std::errc() && r.ptr == tmp + s.size();
}

// The first value of the next line that holds one (a free-form read passes over empty lines).
int read_stamp(AdcircSolutionReader& in, float& time) {
  std::string_view line;
  while (in.next_line(line)) {
    size_t pos = 0;
    const std::string_view item = next_item(line, pos);
    if (item.empty()) continue;
    float t = 0.0f;
    if (!parse_real(item, t)) return kAdcircBadValue;
    // Set only on success; the rest of the stamp line is already consumed.
    time = t;
    return 0;
  }
  return kAdcircEnd;
}

void stamp_failed(const char* file_line, float time, int status, bool wait) {
  fatal_stop(Channel::Console,
             {"ERROR: Could not read time stamp information in", file_line, "  timesec=" + list_item(time),
              "  ierr=" + list_item(status)},
             "", wait);
}

}  // namespace

AdcircSolutionReader::~AdcircSolutionReader() {
  if (f_) std::fclose(f_);
}

bool AdcircSolutionReader::open(const std::string& file) {
  file_ = file;
  f_ = std::fopen(file.c_str(), "rb");
  if (!f_) return false;
  buf_.resize(kChunk);
  beg_ = end_ = 0;
  eof_ = false;
  std::string_view skip;
  // A file with fewer than two lines still opens; the first stamp read then meets the end.
  for (int i = 0; i < 2; ++i)
    if (!next_line(skip)) break;
  return true;
}

// Moves the unread rest to the front and reads more behind it; false when nothing was added.
bool AdcircSolutionReader::fill() {
  if (eof_ || !f_) return false;
  // Moving or resizing the buffer invalidates earlier line views, so a view holds only until the
  // next next_line call.
  if (beg_ > 0) {
    std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
    end_ -= beg_;
    beg_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);  // a line longer than the buffer
  const size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  if (got == 0) eof_ = true;
  end_ += got;
  return got > 0;
}

bool AdcircSolutionReader::next_line(std::string_view& line) {
  size_t scanned = beg_;
  for (;;) {
    const void* nl = std::memchr(buf_.data() + scanned, '\n', end_ - scanned);
    if (nl) {
      const size_t e = static_cast<size_t>(static_cast<const char*>(nl) - buf_.data());
      line = std::string_view(buf_.data() + beg_, e - beg_);
      beg_ = e + 1;
      return true;
    }
    // Kept as a distance from beg_, because fill may move the unread bytes to the front; the
    // search then resumes at the new bytes only.
    const size_t seen = end_ - beg_;
    if (!fill()) break;
    scanned = beg_ + seen;
  }
  if (end_ > beg_) {  // the last line has no line end
    line = std::string_view(buf_.data() + beg_, end_ - beg_);
    beg_ = end_;
    return true;
  }
  return false;
}

void READ_FORT63_STEP(AdcircSolutionReader& in, int np, float& time, float* eta, int& status) {
  status = read_stamp(in, time);
  if (status != 0) stamp_failed("  ADCIRC fort.63 file", time, status, false);
  // 2 np values as one list across line ends: node number, level, node number, level, ...
  std::string_view line;
  size_t pos = 0;
  bool have_line = false;
  // Widened before multiplying, so a large node count cannot overflow an int.
  const long long nvalues = 2LL * np;
  for (long long i = 0; i < nvalues && status == 0; ++i) {
    std::string_view item;
    for (;;) {
      if (have_line) {
        item = next_item(line, pos);
        if (!item.empty()) break;
      }
      if (!in.next_line(line)) {
        status = kAdcircEnd;
        break;
      }
      have_line = true;
      pos = 0;
    }
    if (status != 0) break;
    float x = 0.0f;
    if (!parse_real(item, x)) {
      status = kAdcircBadValue;
    } else if (i % 2 == 1) {
      // Odd positions hold levels: i = 5 is the third node's level and goes to eta[2].
      eta[i / 2] = x;
    }
  }
  if (status != 0) {
    fatal_stop(Channel::Console, {"ERROR: Could not read water level data in", "  ADCIRC fort.63 file"}, "", true);
  }
}

void READ_FORT64_STEP(AdcircSolutionReader& in, int np, float& time, float* u, float* v, int& status) {
  status = read_stamp(in, time);
  if (status != 0) stamp_failed("  ADCIRC fort.64 file", time, status, true);
  for (int k = 0; k < np; ++k) {
    std::string_view line;
    bool ok = in.next_line(line);
    float x[3] = {};
    size_t pos = 0;
    // An empty line gives an empty item, which fails to parse, so blank lines are not passed over
    // here.
    for (int m = 0; m < 3 && ok; ++m) ok = parse_real(next_item(line, pos), x[m]);
    if (!ok) {
      fatal_stop(Channel::Console, {"ERROR: Could not read velocity data in", "  ADCIRC fort.64 file"}, "", true);
    }
    u[k] = x[1];
    v[k] = x[2];
  }
  for (int k = 0; k < np; ++k) {
    if (std::abs(u[k]) > 5.0f || std::abs(v[k]) > 5.0f) {
      con("WARNING: Large velocities found at");
      con("k=" + list_item(k + 1));
      con("un(k)=" + list_item(u[k]));
      con("vn(k)=" + list_item(v[k]));
    }
  }
  status = 0;
}

}  // namespace tav
