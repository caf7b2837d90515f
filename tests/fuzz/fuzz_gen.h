// What the input generators share: text mutations, HDF5 files written from a recipe that
// mutations change, and the channel run most inputs start from.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_case.h"
#include "fuzz_inputs.h"

namespace tav::fuzz {

// ---- Text ----------------------------------------------------------------------------------

// A line that a file of some kind might hold, with edge values; none for files of numbers alone.
using LineMaker = std::string (*)(Rng&);

// One mutation of a text: bytes, separators, deleted ranges, swapped tokens, numbers at the edges
// of what is taken, lines duplicated or dropped, truncation, long lines, line ends, repeat counts,
// words from elsewhere, or a line of the file's kind (from `line`).
void mutate_text(Rng& r, std::string& t, LineMaker line);

// A value from the edges of what a reader takes (limits, overflow, not-a-number, odd syntax).
std::string extreme(Rng& r);
// An edge value or, as often, a plain one from `plain` (0 .. n-1 scaled by `step`).
std::string edge_or(Rng& r, double step, size_t n);
// A unit word, right or wrong.
std::string unit_word(Rng& r);
// A control-file card line of the older surfaces, with edge values.
std::string card_line(Rng& r);

template <typename T>
const T& pick(Rng& r, const std::vector<T>& v) {
  return v[r.below(v.size())];
}

std::string number(double v);
std::vector<std::string> split_lines(const std::string& t);
std::string join_lines(const std::vector<std::string>& lines);

// Earlier results beside a run: a stop in the set-up must leave them as they were.
void add_earlier_results(FuzzCase& c, const std::vector<std::string>& names);

// A scratch name for an HDF5 file being made (the library writes files, not memory).
std::string scratch_h5(long index, const std::string& tag = "");

// ---- HDF5 files from a recipe --------------------------------------------------------------

enum class Kind { I32, F32, F64, U8, I64, Str };

// One dataset: its stored type, its shape and its values.
struct Dset {
  std::string path;
  Kind kind = Kind::F32;
  std::vector<double> values;
  std::vector<hsize_t> dims;  // empty: 1-D of values.size(); {} with scalar = rank 0
  bool scalar = false;
  bool huge = false;  // a chunked extent of dims[0] values, nothing written
  bool present = true;
};

Dset dset(const char* path, Kind kind, std::vector<double> values = {});

struct Attr {
  std::string name;
  char type = 'i';  // i: 32-bit integer, d: double, s: text
  double number = 0.0;
  std::string text;
};

// A group with its "Grouptype" (none when empty) and attributes. Groups are made before the
// datasets; intermediate groups appear without a kind.
struct Group {
  std::string path;
  std::string kind;
  std::vector<Attr> attrs;
  bool present = true;
};

struct H5Recipe {
  std::string file_type = "Olva";
  std::vector<Group> groups;
  std::vector<Dset> dsets;
  std::vector<std::pair<size_t, unsigned char>> byte_changes;  // applied to the written file
  long truncate_at = -1;
};

// Writes the file through the HDF5 library into a scratch file and returns its bytes; the same
// recipe gives the same bytes, whatever the clock.
std::string h5_bytes(const H5Recipe& h, const std::string& scratch);

// An OLVA dataset group (Values, Times, Mins, Maxs and the attributes the writer gives them):
// values(step, cell, component) for `times.size()` steps of `cells` cells.
void add_olva_dataset(H5Recipe& h, const std::string& path, const char* units, int components, int cells,
                      const std::vector<double>& times, const std::function<double(int, int, int)>& value);

// One mutation of a dataset: missing, of another type, length, rank or declared extent, values
// at the edges or out of order.
void mutate_dset(Rng& r, Dset& d);

// One mutation of a recipe: a dataset missing, of another type, length, rank or declared extent,
// values at the edges, times out of order, a group's kind, the file type, bytes or the length of
// the written file. Datasets whose path holds `focus` are chosen first (all when empty).
void mutate_h5(Rng& r, H5Recipe& h, const std::string& focus = "");

// ---- The channel run -------------------------------------------------------------------------

// 6 x 3 cells of 100 m, 2 m deep; cell (i, j) has the ID (j - 1) 6 + i.
inline constexpr int kChanNi = 6, kChanNj = 3, kChanCells = kChanNi * kChanNj;
std::string channel_tel();
// A series file of n pairs (hours, value) from 0 to 2 hours.
std::string xys(const char* name, int n, double base, double amp);

// A wave simulation's files and which of them is which.
struct WaveRun {
  FuzzCase c;
  std::string sim, opt, dep, spc;
  int base = 0;
};
// A depth file: the header, then rows j = NJ..1 of NI depths each.
std::string depth_text(int ni, int nj, const char* dx, const std::function<double(int, int)>& depth);
// A spectral input of `records` records over 35 directions around the middle one.
std::string spectrum_text(const std::vector<double>& freqs, int records, double peak, double spread);
std::string sim_line(Rng& r);
std::string option_line(Rng& r);
std::string spectrum_line(Rng& r);

// The inputs of the surfaces added with the sediment, met, tide and nesting, structure, salinity,
// quasi-3D and steering modules (fuzz_surfaces.cpp).
FuzzCase surface_input(Rng& r, Target t, size_t rounds, long index);
// The flow state of a hot-start file (fuzz_flow_state.cpp).
FuzzCase flow_state_case(Rng& r, size_t rounds, long index);

}  // namespace tav::fuzz
