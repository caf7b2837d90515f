/*
 * Builds a complete input for one run: its files, arguments, prompt answers and special files.
 * make_input takes the target from the index, starts from a run written out here as text or as an
 * HDF5 recipe, and applies a few mutations to what that target tests. Text is damaged in place
 * inside the case, while HDF5 recipes are damaged first and turned into bytes afterwards. One
 * random generator is passed by reference through all of it, so an added or removed draw changes
 * everything drawn after it. Targets without a branch here are passed on to surface_input.
 */
#include "fuzz_inputs.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "fuzz_gen.h"

namespace tav::fuzz {

// The switch has no default, so that a compiler can warn when a new target lacks a name; a value
// outside the enumerators gives "?". make_input puts the text into the name of the case.
const char* target_name(Target t) {
  switch (t) {
    case Target::Control: return "control file";
    case Target::Telescoping: return "telescoping grid";
    case Target::Mesh: return "2dm mesh";
    case Target::Hdf5Grid: return "HDF5 grid";
    case Target::CommandLine: return "command line";
    case Target::FileKind: return "non-regular file";
    case Target::WaveSim: return "wave .sim file";
    case Target::WaveOptions: return "wave options";
    case Target::WaveDepth: return "wave depth grid";
    case Target::WaveSpectra: return "wave spectra";
    case Target::Boundary: return "boundary block";
    case Target::Series: return "series file";
    case Target::HotStart: return "hot-start file";
    case Target::OutputCards: return "output cards";
    case Target::SedimentCards: return "sediment cards";
    case Target::SedimentSeries: return "sediment series";
    case Target::WindCurves: return "wind curves";
    case Target::MetField: return "met field";
    case Target::MetStations: return "met stations";
    case Target::TidalConstituents: return "tidal constituents";
    case Target::TidalDatabase: return "tidal database";
    case Target::Nesting: return "nesting";
    case Target::Structures: return "structures";
    case Target::Salinity: return "salinity";
    case Target::Quasi3D: return "quasi-3D cards";
    case Target::Steered: return "steered run";
    case Target::Caches: return "interpolation caches";
    case Target::StructureCells: return "structure cells";
    case Target::CrossShore: return "cross-shore strings";
    case Target::HotStartKills: return "hot-start kills";
    case Target::SecondRun: return "second run";
    case Target::FlowState: return "hot-start flow state";
  }
  return "?";
}

// ---- The valid runs everything starts from ----------------------------------------------------

constexpr const char* kRunCards =
    "! a short run: two spin-up steps and six steps of ten minutes\n"
    "TAV_VERSION               1.0\n"
    "HYDRO_TIMESTEP            600.0\n"
    "SIMULATION_DURATION       1.0\n"
    "SPIN_UP_ITERATIONS        2\n"
    "RAMP_DURATION             0.01 days\n"
    "STARTING_DATE_TIME        2012-01-05 13:30:00\n"
    "GRID_ANGLE                30.0 deg\n"
    "GRID_ORIGIN_X             1000.0\n"
    "GRID_ORIGIN_Y             2 km\n"
    "NUM_THREADS               2\n"
    "MATRIX_SOLVER             GMRES\n"
    "SLOPE_LIMITER             MINMOD\n";

// Three active cells at a 2:1 step (one cell beside two of half its size) and an inactive one.
constexpr const char* kTelGrid =
    "a telescoping grid with a refinement step\n"
    "0.0 0.0 0.0 4\n"
    "1 10 10 20 20  0 0 3 2 0 0 0 0  2.0\n"
    "2 25  5 10 10  3 0 0 0 0 0 1 0  1.5\n"
    "3 25 15 10 10  0 0 0 0 2 0 1 0\n"
    "  1.0\n"
    "4 60 10 20 20  0 0 0 0 0 0 0 0  -999\n";

// Two quadrilaterals and three triangles, one nodestring of two segments along the south edge.
constexpr const char* kMesh =
    "MESH2D\n"
    "MESHNAME \"harbour\"\n"
    "E4Q 1 1 2 5 4 1\n"
    "E4Q 2 2 3 6 5 1\n"
    "E3T 3 4 5 7 1\n"
    "E3T 4 5 8 7 1\n"
    "E3T 5 5 6 8 1\n"
    "ND 1 0.0 0.0 4.0\n"
    "ND 2 100.0 0.0 4.0\n"
    "ND 3 200.0 0.0 5.0\n"
    "ND 4 0.0 100.0 3.0\n"
    "ND 5 100.0 100.0 3.0\n"
    "ND 6 200.0 100.0 4.0\n"
    "ND 7 50.0 180.0 2.0\n"
    "ND 8 150.0 180.0 2.0\n"
    "NS 1 2 -3\n"
    "BEGPARAMDEF\n";

// ---- HDF5 grid files, written from a recipe that mutations change ------------------------------

struct GridRecipe {
  // Written as the "File Type" text of the file; mutate_grid changes it to another word or to
  // nothing.
  std::string file_type = "Olva";
  // The order is fixed by base_grid: CoordsI, CoordsJ, CellTypes, depth values, then times,
  // minimum and maximum. mutate_grid reaches the first four by position, so a new array belongs at
  // the end.
  std::vector<Dset> dsets;
  // The kind of the depth group alone; the other groups have fixed kinds in grid_bytes.
  std::string depth_grouptype = "DATASET SCALAR";
  std::vector<std::pair<size_t, unsigned char>> byte_changes;  // applied to the written file
  // A negative length means that the file is not cut.
  long truncate_at = -1;
};

GridRecipe base_grid(int ni, int nj) {
  GridRecipe g;
  Dset ci = dset("Grid/CoordsI", Kind::F64), cj = dset("Grid/CoordsJ", Kind::F64);
  // The columns widen along I: the coordinates are 10, 30, 60 and 100 for four columns, so the
  // steps are 10, 20, 30 and 40. The rows below are evenly spaced by 10.
  for (int i = 1; i <= ni; ++i) ci.values.push_back(10.0 * i * (i + 1) / 2);
  for (int j = 1; j <= nj; ++j) cj.values.push_back(10.0 * j);
  Dset ct = dset("Grid/PROPERTIES/CellTypes", Kind::I32), depth = dset("Grid/Datasets/Depth/Values", Kind::F32);
  for (int k = 0; k < ni * nj; ++k) {
    // The last cell gets type 0 and the others type 1. A single cell is therefore of type 0.
    ct.values.push_back(k == ni * nj - 1 ? 0 : 1);
    // The depth depends on the column only: 1.0, 1.5, 2.0 and 2.5 in each row of four.
    depth.values.push_back(1.0 + 0.5 * (k % ni));
  }
  // One time step by all cells. The shape has to be given, or write_dset would store a flat list.
  depth.dims = {1, static_cast<hsize_t>(ni * nj)};
  Dset times = dset("Grid/Datasets/Depth/Times", Kind::F64, {0.0});
  Dset mins = dset("Grid/Datasets/Depth/Mins", Kind::F32, {1.0}), maxs = dset("Grid/Datasets/Depth/Maxs", Kind::F32, {3.0});
  g.dsets = {ci, cj, ct, depth, times, mins, maxs};
  return g;
}

// Writes the grid through the HDF5 library into a scratch file and returns its bytes.
std::string grid_bytes(const GridRecipe& g, const std::string& scratch) {
  H5Recipe h;
  h.file_type = g.file_type;
  // NumI and NumJ stay at 4 and 3, the size of the undamaged grid. Arrays of another size put in
  // by mutate_grid therefore contradict these attributes.
  h.groups = {{"Grid", "GRID", {{"NumI", 'i', 4.0, ""}, {"NumJ", 'i', 3.0, ""}}},
              {"Grid/PROPERTIES", "PROPERTIES", {}},
              {"Grid/Datasets", "MULTI DATASETS", {}},
              {"Grid/Datasets/Depth", g.depth_grouptype,
               {{"Data Type", 'i', 0.0, ""},
                {"DatasetCompression", 'i', 0.0, ""},
                {"DatasetUnits", 's', 0.0, "m"},
                {"TimeUnits", 's', 0.0, "hours"}}}};
  h.dsets = g.dsets;
  h.byte_changes = g.byte_changes;
  h.truncate_at = g.truncate_at;
  return h5_bytes(h, scratch);
}

// ---- Text mutations ----------------------------------------------------------------------------

const std::vector<std::string> kExtremes = {
    "0", "-0", "1", "-1", "2147483647", "-2147483648", "2147483648", "-2147483649", "4294967297",
    "9223372036854775807", "99999999999999999999", "1e38", "3e38", "-3e38", "3.5e38", "1e39", "1e30", "1e-45",
    "1e-46", "1e308", "1d400", "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "+inf", "0x10", "1e", "e5", "--1",
    "1..2", ".", "1,2", "*", "2*", "0*5", "3*1e38", "2147483647*1", "'quoted'", "/", "1/2", ",,", "''", "1e-7",
    "65536", "1000000", "-999", "1.0E+10"};

const std::vector<std::string> kUnits = {"s", "sec", "min", "hrs", "days", "weeks", "yrs", "rad", "deg", "F", "K",
                                         "knots", "mm", "km", "%", "psi", "m/s", "xyz", "m/s^2", "!c", "#"};

// Entries are drawn by position, so inserting or moving one changes what a given seed produces.
const std::vector<std::string> kCards = {
    "TAV_VERSION", "HYDRO_TIMESTEP", "SIMULATION_DURATION", "DURATION_RUN", "RAMP_DURATION", "DURATION_RAMP",
    "STARTING_DATE_TIME", "STARTING_JDATE", "STARTING_JDATE_HOUR", "SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS",
    "TEMPORAL_SCHEME", "IMPLICIT_WEIGHTING_FACTOR", "PRESSURE_TARGET_RESIDUAL", "NUM_THREADS", "WATER_PONDING",
    "DEBUG_MODE", "WAVE_SIM_FILE", "STEERING_INTERVAL", "WAVE_WATER_LEVEL", "WAVE_CURRENT_VELOCITY",
    "WAVE_BED_ELEVATION", "FLOW_EXTRAPOLATION_DISTANCE", "WAVE_EXTRAPOLATION_DISTANCE", "WAVE_HEIGHT_DATASET",
    "WAVE_PERIOD_DATASET", "WAVE_BREAKING_SMOOTHING_ITERATIONS", "WAVE_STRESSES_SMOOTHING_ITERATIONS",
    "WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "GRID_FILE", "TELESCOPING",
    "BATHYMETRY_DATASET", "GRID_CELL_TYPES", "GRID_ANGLE", "GRID_ORIGIN_X", "GRID_ORIGIN_Y", "AVERAGE_LATITUDE",
    "CELL_LATITUDES", "HORIZ_PROJ_BEGIN", "HORIZ_PROJ_END", "VERT_PROJ_BEGIN", "VERT_PROJ_END",
    "NODE_TO_CELL_OUTPUT", "CELL_TO_NODE_OUTPUT", "CELL_TO_CELL_OUTPUT", "GEOMETRY_OUTPUT", "MATRIX_SOLVER",
    "SOLVER_TYPE", "PRESSURE_RELAXATION", "VELOCITY_RELAXATION", "SOR_CONSTANT", "PRESSURE_ITERATIONS",
    "VELOCITY_ITERATIONS", "SPATIAL_DERIVATIVE_METHOD", "SLOPE_LIMITER", "END_PARAMETERS", "HORIZONTAL_PROJECTION",
    "HORIZONTAL_UNITS", "HORIZONTAL_ZONE", "VERTICAL_DATUM", "VERTICAL_UNITS", "VERTICAL_OFFSET"};

// Values for cards: switches, solver and scheme names, dates and file names. A file name here may
// or may not exist in the run at hand.
const std::vector<std::string> kWords = {"ON", "OFF", "on", "GMRES", "BICGSTAB", "ICCG", "SIP", "ADI", "HYBRID",
                                         "CBGG", "CBWLSFS", "NONE", "LCDV", "BJ", "THREE-LEVEL", "bay.2dm", "bay.tel",
                                         "bay_grid.h5", "Grid/Datasets/Depth", "'/dev/zero'", "'/proc/self/mem'",
                                         "nosuch.h5", "bay.tavcards", "2012-13-45 25:61:61", "2012-01-05 13:30:00",
                                         "99366", "STATE_PLANE", "UTM", "GEOGRAPHIC", "FEET", "METERS"};

// A last line without a line end still counts, so "a\nb" and "a\nb\n" both give two lines, and an
// empty text gives none. Carriage returns stay in their lines.
std::vector<std::string> split_lines(const std::string& t) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : t) {
    if (ch == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Each line gets a line end, so splitting and joining a text adds the final one if it was missing.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

std::string extreme(Rng& r) { return pick(r, kExtremes); }

std::string edge_or(Rng& r, double step, size_t n) {
  return r.chance(0.5) ? extreme(r) : number(step * static_cast<double>(r.below(n)));
}

std::string unit_word(Rng& r) { return pick(r, kUnits); }

// Positions of the blank-separated tokens of a text: (start, length).
std::vector<std::pair<size_t, size_t>> tokens(const std::string& t) {
  // Positions are kept instead of copies, because mutate_text edits the text in place. An edit
  // makes the positions behind it stale unless the length stays the same.
  std::vector<std::pair<size_t, size_t>> out;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\t' || t[i] == '\r')) ++i;
    const size_t s = i;
    while (i < t.size() && !(t[i] == ' ' || t[i] == '\n' || t[i] == '\t' || t[i] == '\r')) ++i;
    // Blanks at the end of the text leave no characters to take, and this test keeps an empty
    // token out of the list.
    if (i > s) out.emplace_back(s, i - s);
  }
  return out;
}

bool numeric_token(const std::string& s) {
  // Only the first character counts, so "-x" and "2012-01-05" are numeric too. The cast is needed
  // because mutated text can hold bytes above 127, which are negative where char is signed.
  return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.' || s[0] == '+');
}

// A card line that a control file might hold, with a value from the edges of what is taken.
std::string card_line(Rng& r) {
  std::string line = pick(r, kCards);
  // The card gets from none to three values, so a card without its value is among the lines made.
  const size_t n = r.below(4);
  for (size_t k = 0; k < n; ++k) line += " " + (r.chance(0.6) ? extreme(r) : pick(r, kWords));
  if (r.chance(0.4)) line += " " + pick(r, kUnits);
  return line;
}

// `line` makes a line the file's kind might hold, put in at random; none for files of numbers alone.
void mutate_text(Rng& r, std::string& t, LineMaker line) {
  // The cases below draw positions inside the text and need at least one character. A truncation
  // in an earlier round can have left none.
  if (t.empty()) t = "\n";
  // The last case calls `line`, so it can be drawn only when there is one.
  switch (r.below(line ? 14 : 13)) {
    case 0: {  // flip, set or clear bytes
      for (size_t k = 0, n = 1 + r.below(4); k < n; ++k) {
        char& c = t[r.below(t.size())];
        const size_t how = r.below(3);
        // Three ways for one byte: one bit flipped, any value at all, or zero.
        c = how == 0 ? static_cast<char>(c ^ (1 << r.below(8))) : how == 1 ? static_cast<char>(r.below(256)) : '\0';
      }
      break;
    }
    case 1: {  // insert separators and quotes
      static const std::string kChars = " ,/*'\"!#\t\r\n-+.eEdD0123456789";
      std::string ins;
      for (size_t k = 0, n = 1 + r.below(6); k < n; ++k) ins += kChars[r.below(kChars.size())];
      // The added 1 lets the insertion also fall behind the last character.
      t.insert(r.below(t.size() + 1), ins);
      break;
    }
    case 2: {  // delete a range
      const size_t at = r.below(t.size());
      // The length is from 1 to 40, or to the end of the text if that is nearer. The start lies
      // inside the text, so the bound of the draw is at least 1.
      t.erase(at, 1 + r.below(std::min<size_t>(40, t.size() - at)));
      break;
    }
    case 3: {  // swap two tokens
      const auto tk = tokens(t);
      if (tk.size() < 2) break;
      auto a = tk[r.below(tk.size())], b = tk[r.below(tk.size())];
      if (a.first > b.first) std::swap(a, b);
      // True when the same token was drawn twice; the text then stays as it is.
      if (a.first + a.second > b.first) break;
      const std::string sa = t.substr(a.first, a.second), sb = t.substr(b.first, b.second);
      // The later token is replaced first, so that the position of the earlier one still holds. In
      // the other order, tokens of different lengths would shift the second position.
      t.replace(b.first, b.second, sa);
      t.replace(a.first, a.second, sb);
      break;
    }
    case 4:
    case 5: {  // a number at the edge of what is taken
      const auto tk = tokens(t);
      std::vector<std::pair<size_t, size_t>> nums;
      for (const auto& p : tk)
        if (numeric_token(t.substr(p.first, p.second))) nums.push_back(p);
      // Without numbers any token is taken, and without tokens the pair (0, 0), which makes the
      // replacement an insertion at the start.
      const auto& p = nums.empty() ? (tk.empty() ? std::pair<size_t, size_t>{0, 0} : pick(r, tk)) : pick(r, nums);
      t.replace(p.first, p.second, extreme(r));
      break;
    }
    case 6: {  // duplicate, drop or swap lines
      auto lines = split_lines(t);
      if (lines.empty()) break;
      // The two may be the same line; swapping then changes nothing, and duplicating puts the copy
      // right beside it.
      const size_t a = r.below(lines.size()), b = r.below(lines.size());
      const size_t how = r.below(3);
      if (how == 0) lines.insert(lines.begin() + static_cast<long>(a), lines[b]);
      if (how == 1) lines.erase(lines.begin() + static_cast<long>(a));
      if (how == 2) std::swap(lines[a], lines[b]);
      t = join_lines(lines);
      break;
    }
    case 7:  // truncated
      // The new length runs from 0 to the full size, so the text may end up empty or unchanged.
      t.resize(r.below(t.size() + 1));
      break;
    case 8: {  // a long line, or a token repeated along one
      // The length is either 200 to 299 or 1000 to 100999 characters, for fixed line buffers of
      // different sizes.
      const size_t len = r.chance(0.5) ? 200 + r.below(100) : 1000 + r.below(100000);
      // A line of 'x' has its full length already, so the loop below only fills the empty one. The
      // filled line can run past the length by part of its last token.
      std::string line = r.chance(0.5) ? std::string(len, 'x') : "";
      while (line.size() < len) line += extreme(r) + " ";
      auto lines = split_lines(t);
      lines.insert(lines.begin() + static_cast<long>(r.below(lines.size() + 1)), line);
      t = join_lines(lines);
      break;
    }
    case 9: {  // many lines before the rest (the control file's old capacity was 1000)
      auto lines = split_lines(t);
      const size_t at = r.below(lines.size() + 1);
      // From 900 to 1199 lines are added, so totals fall on both sides of 1000. One draw decides
      // whether they are all comments or all empty.
      std::vector<std::string> filler(900 + r.below(300), r.chance(0.5) ? "! comment" : "");
      lines.insert(lines.begin() + static_cast<long>(at), filler.begin(), filler.end());
      t = join_lines(lines);
      break;
    }
    case 10: {  // line ends: CRLF, lone CR, none at the end
      // With lone carriage returns, a reader that splits at line feeds sees the whole file as one
      // line. The third way removes a single final line feed and no more.
      const size_t how = r.below(3);
      std::string out;
      for (char c : t) {
        if (c == '\n' && how == 0) out += "\r\n";
        else if (c == '\n' && how == 1) out += '\r';
        else out += c;
      }
      if (how == 2 && !out.empty() && out.back() == '\n') out.pop_back();
      t = out;
      break;
    }
    case 11: {  // a repeat count in front of a value
      const auto tk = tokens(t);
      if (tk.empty()) break;
      const auto& p = pick(r, tk);
      // Put straight in front of the token without a blank: 600.0 can become 65536*600.0, or
      // 2**600.0 when the count drawn already ends in a star.
      t.insert(p.first, pick(r, kExtremes) + "*");
      break;
    }
    case 12: {  // a token replaced by a word the files hold elsewhere
      const auto tk = tokens(t);
      if (tk.empty()) break;
      const auto& p = pick(r, tk);
      t.replace(p.first, p.second, r.chance(0.5) ? pick(r, kWords) : pick(r, kCards));
      break;
    }
    case 13: {  // a line of the file's kind with an edge value
      auto lines = split_lines(t);
      // The maker may return several lines in one string, such as a whole block from output_line,
      // and they go in together.
      lines.insert(lines.begin() + static_cast<long>(r.below(lines.size() + 1)), line(r));
      t = join_lines(lines);
      break;
    }
  }
}

// ---- Grid file mutations ---------------------------------------------------------------------

void mutate_grid(Rng& r, GridRecipe& g) {
  // Seven of the ten draws damage a single array; the others change the dimensions, a kind or the
  // cell types.
  switch (r.below(10)) {
    case 7: {  // a grid of other dimensions, consistent or not
      // Each direction gets 0 to 4 cells, so grids without cells and the original 4 x 3 can both
      // come up.
      const int ni = static_cast<int>(r.below(5)), nj = static_cast<int>(r.below(5));
      GridRecipe other = base_grid(ni, nj);
      const size_t k = r.below(4);
      // Replacing one of the four arrays leaves it at odds with the rest. Half the time the whole
      // set follows, and the arrays then agree with each other.
      g.dsets[k] = other.dsets[k];
      if (r.chance(0.5)) g.dsets = other.dsets;
      break;
    }
    case 8:
      if (r.chance(0.5))
        g.file_type = r.chance(0.5) ? "Olvb" : "";
      else
        g.depth_grouptype = r.chance(0.5) ? "DATASET VECTOR" : "GRID";
      break;
    case 9: {  // all cells dry, or all wet
      for (double& v : g.dsets[2].values) v = r.chance(0.5) ? 0.0 : 1.0;
      break;
    }
    default:  // CoordsI, CoordsJ, CellTypes or the depths
      // The range stops at the first four arrays; the times, minimum and maximum behind them are
      // not damaged here.
      mutate_dset(r, g.dsets[r.below(4)]);
      break;
  }
}

// ---- Runs ----------------------------------------------------------------------------------

// Earlier results beside a run: a stop in the set-up must leave them as they were.
void add_earlier_results(FuzzCase& c, const std::vector<std::string>& names) {
  // The text names its own file, and the name also goes on the list of earlier results. Code that
  // takes such a file away again has to clear both, as file_kind_case does.
  for (const std::string& n : names) {
    c.set_file(n, "an earlier run's " + n + "\n");
    c.earlier.push_back(n);
  }
}


// make_input and file_kind_case cast a number from 0 to 3 to this type, so the count and the order
// matter.
enum class Base { Tel, Mesh, Cart, Steered };

// Collects the cards for the chosen grid and closes them with END_PARAMETERS, so extra cards must
// be added before that point. For Cart the grid file itself is not set here: the caller receives
// the recipe, may damage it, and then writes bay_grid.h5.
FuzzCase base_case(Base b, GridRecipe* grid = nullptr) {
  FuzzCase c;
  std::string cards = kRunCards;
  switch (b) {
    case Base::Tel:
      c.set_file("bay.tel", kTelGrid);
      break;
    case Base::Mesh:
      cards += "GRID_FILE                 \"bay.2dm\"\nNODE_TO_CELL_OUTPUT ON\nCELL_TO_NODE_OUTPUT ON\n"
               "CELL_TO_CELL_OUTPUT ON\nGEOMETRY_OUTPUT ON\n";
      c.set_file("bay.2dm", kMesh);
      break;
    case Base::Cart:
      cards += "BATHYMETRY_DATASET        bay_grid.h5  Grid/Datasets/Depth\n"
               "GRID_CELL_TYPES           Grid/PROPERTIES/CellTypes\n";
      if (grid) *grid = base_grid(4, 3);
      break;
    case Base::Steered:
      c.set_file("bay.tel", kTelGrid);
      c.set_file("bay.sim", "wave simulation\n");
      break;
  }
  c.set_file("bay.tavcards", cards + "END_PARAMETERS\n");
  c.args = {"bay.tavcards"};
  // The control file, the simulation file and four numbers; command_line_case changes those four
  // by their positions.
  if (b == Base::Steered) c.args = {"bay.tavcards", "bay.sim", "2", "1", "1", "1"};
  add_earlier_results(c, {"bay_sol.h5", "Hot_Start.h5"});
  // The cards added for the mesh turn on four text outputs, and each has an earlier file laid
  // beside the run.
  if (b == Base::Mesh) add_earlier_results(c, {"bay_geo.txt", "bay_node2cell.txt", "bay_cell2node.txt", "bay_cell2cell.txt"});
  return c;
}

// Half the words come from names that exist, nearly exist or cannot be files: empty, blank, a
// directory, another letter case, or 309 characters long. The other half are edge values.
std::string cmd_word(Rng& r) {
  static const std::vector<std::string> kNames = {
      "bay.tavcards", "bay.sim", "bay.tel", "bay.2dm", "nosuch.tavcards", "nosuch.sim", "bay.flp", "bay.TAVCARDS",
      "", " ", "sub/", "sub/bay.tavcards", "/", ".", "./bay.tavcards", "bay", ".tavcards", "bay.tavcards.sim",
      std::string(300, 'a') + ".tavcards", "TAV_DIAG.txt", "bay_grid.h5"};
  return r.chance(0.5) ? pick(r, kNames) : extreme(r);
}

FuzzCase command_line_case(Rng& r) {
  FuzzCase c = base_case(r.chance(0.5) ? Base::Steered : Base::Tel);
  // Set for both bases, so that a word naming this file finds it even when the run started without
  // waves. The copies below sub/ do the same for a path with a directory.
  c.set_file("bay.sim", "wave simulation\n");
  c.set_file("sub/bay.tavcards", *c.file("bay.tavcards"));
  c.set_file("sub/bay.tel", kTelGrid);
  // Prompts and edge values in a full argument list each get a quarter of the draws, and free
  // words get half.
  const size_t how = r.below(4);
  if (how == 0) {  // names and numbers at the prompts
    c.args.clear();
    // From 0 to 6 answers are given, so the prompts may run out of input before they are
    // satisfied.
    for (size_t k = 0, n = r.below(7); k < n; ++k) c.stdin_lines.push_back(cmd_word(r));
  } else if (how == 1) {  // arguments 3 to 6 at their edges
    c.args = {"bay.tavcards", "bay.sim", "2", "1", "1", "1"};
    // Positions 2 to 5 hold the four numbers. The same one can be drawn more than once, so fewer
    // may change than are drawn.
    for (size_t k = 0, n = 1 + r.below(3); k < n; ++k) c.args[2 + r.below(4)] = extreme(r);
  } else {  // any words, any count
    c.args.clear();
    for (size_t k = 0, n = r.below(8); k < n; ++k) c.args.push_back(cmd_word(r));
  }
  return c;
}

// ---- Wave-only runs, after the example plane beach and the wave test cases, kept small ----------

std::string number(double v) {
  char b[32];
  // Six significant digits always fit the buffer. Whole numbers lose their point, so 100.0 is
  // written as 100, and larger values are rounded: 123456789 becomes 1.23457e+08.
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

std::string depth_text(int ni, int nj, const char* dx, const std::function<double(int, int)>& depth) {
  // The spacing is passed as text and copied as it is, so "5" and "5.0" both reach the reader in
  // that form.
  std::string t = std::to_string(ni) + " " + std::to_string(nj) + " " + dx + "\n";
  // The rows run from the highest j down, so the first line after the header is row NJ.
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) t += (i > 1 ? " " : "") + number(depth(i, j));
    t += "\n";
  }
  return t;
}

// A spectral input of `records` records over 35 directions: densities around the middle
// direction at the middle frequency (a spike when `spread` is 0).
std::string spectrum_text(const std::vector<double>& freqs, int records, double peak, double spread) {
  // Tied to the 18 used below, which is the middle of 1 to 35; a change of one needs a change of
  // the other.
  const int nd = 35;
  std::string t = std::to_string(freqs.size()) + " " + std::to_string(nd) + "\n";
  for (size_t k = 0; k < freqs.size(); ++k) t += (k ? " " : "") + number(freqs[k]);
  t += "\n";
  // For an even count this is the upper of the two middle frequencies. The list must not be empty,
  // as the record header reads this entry.
  const size_t mid = freqs.size() / 2;
  for (int rec = 1; rec <= records; ++rec) {
    t += std::to_string(rec) + " 0.0 0.0 " + number(freqs[mid]) + " 0.0\n";
    for (size_t k = 0; k < freqs.size(); ++k) {
      for (int j = 1; j <= nd; ++j) {
        double v = 0.0;
        // The spike is a branch of its own because the bell shape divides by spread. With peak
        // 0.05 and spread 4, direction 22 at the middle frequency gets 0.05 exp(-1), about 0.0184.
        // The cast of k keeps k - mid from wrapping round as an unsigned number.
        if (spread == 0.0)
          v = k == mid && j == 18 ? peak : 0.0;
        else
          v = peak * std::exp(-std::pow((j - 18) / spread, 2.0) - std::pow((static_cast<double>(k) - mid) / 1.5, 2.0));
        t += (j > 1 ? " " : "") + number(v);
      }
      t += "\n";
    }
  }
  return t;
}

// A spectrum record header with edge values (plain form: index, wind speed and direction, peak
// frequency, water level), or a line of densities with negative, zero or non-finite values.
std::string spectrum_line(Rng& r) {
  if (r.chance(0.5)) {
    std::string l = r.chance(0.7) ? std::to_string(r.below(4)) : extreme(r);
    for (int k = 0; k < 4; ++k) l += " " + (r.chance(0.5) ? extreme(r) : number(0.1 * r.below(10)));
    return l;
  }
  static const std::vector<std::string> kDensity = {"0", "-0.1", "-1e-30", "nan", "inf", "0.5", "1e38", "-0"};
  std::string l;
  // One to eight densities, whatever number of directions the file declares, so the line is
  // usually too short for its row.
  for (size_t k = 0, n = 1 + r.below(8); k < n; ++k) l += (k ? " " : "") + pick(r, kDensity);
  return l;
}

// The number of cases in wave_base. wave_case keeps one list of outputs for each, in the same
// order, so a new base needs all three changed.
constexpr int kWaveBases = 5;

// Returns the files together with their names by role, so that wave_case can find the one to
// damage whatever the base calls it.
WaveRun wave_base(int which) {
  WaveRun w;
  FuzzCase& c = w.c;
  switch (which) {
    case 0:  // tagged options with selected cells, a turned grid, a 4-direction date-stamped record
      // The assignment has to come before any set_file, because it replaces the case by an empty
      // one. The reference c stays valid, since it refers to the member and not to its old
      // contents.
      w = {{}, "bay.sim", "options.std", "bay.dep", "bay.spc"};
      c.set_file("bay.sim",
                 "TAV       1000.0 2000.0 30.0\nOPTS  options.std\nDEP   bay.dep\nSPEC  bay.spc\n"
                 "SELHT bay_selhts.out\nOBSE  bay_spec.out\n");
      // The count of 2 at !kout is followed by two cells, (1, 1) and (3, 2), which are opposite
      // corners of the 3 x 2 grid.
      c.set_file("options.std",
                 "1     !iprp   no wind field file\n1     !ibre   breaking flags\n2     !kout   two selected cells\n"
                 "1 1   3 2\n1.2   !akap   diffraction\n4     !iwvb   breaking formula\n2     !iproc  threads\n");
      c.set_file("bay.dep", "3 2 10.0\n5.0 4.0 3.0\n5.0 4.0 3.0\n");
      c.set_file("bay.spc", "3 4\n0.05 0.1 0.15\n2013110712 0 0 0.1 0\n0 0.1 0.2 0\n0 0.3 0.4 0\n0 0.1 0.1 0\n");
      break;
    case 1:  // the plane beach: fixed options, breaking and radiation stresses, two spectra
      w = {{}, "beach.sim", "beach.opt", "beach.dep", "beach.spc"};
      c.set_file("beach.sim",
                 "TAV       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\nWAVE  beach.wav\n"
                 "BREAK beach.brk\nRADS  beach.rad\n");
      c.set_file("beach.opt", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 0 2 0 0\n0\n");
      // The bed rises by 0.2 a column, from a depth of 4.5 in column 1 to 0.1 in column 23; column
      // 24 has -0.1 and so lies above the water.
      c.set_file("beach.dep", depth_text(24, 5, "5.0", [](int i, int) { return 4.5 - 0.2 * (i - 1); }));
      c.set_file("beach.spc", spectrum_text({0.08, 0.09, 0.10, 0.11, 0.12}, 2, 0.05, 4.0));
      break;
    case 2:  // a breakwater across the grid
      w = {{}, "case.sim", "case.opt", "case.dep", "case.spc"};
      c.set_file("case.sim",
                 "TAV       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nWAVE  case.wav\n"
                 "STRUC case.struct\n");
      c.set_file("case.opt", "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 1 0 0\n0\n");
      c.set_file("case.dep", depth_text(12, 5, "5", [](int, int) { return 5.0; }));
      c.set_file("case.spc", spectrum_text({0.156667, 0.166667, 0.176667}, 1, 17.9049, 0.0));
      // The count of 5 matches the five lines, which take column 6 in rows 1 to 5 and so span the
      // full width of the grid.
      c.set_file("case.struct", "5\n6 1 3 2.0\n6 2 3 2.0\n6 3 3 2.0\n6 4 3 2.0\n6 5 3 2.0\n");
      break;
    case 3:  // selected cells and nest points in the fixed options, outputs for a nested run
      w = {{}, "case.sim", "case.opt", "case.dep", "case.spc"};
      c.set_file("case.sim",
                 "TAV       1000.0 500.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nWAVE  case.wav\n"
                 "OBSE  case.obs\nSELHT case.sel\nNEST  case.nst\n");
      // Two cells follow the first line, then a count of 3 and three points; all of them lie
      // inside the 12 x 7 grid.
      c.set_file("case.opt",
                 "1 0 0 0 2 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 1 0 0\n8 3\n10 5\n3\n10 2\n10 4\n10 6\n");
      // The depth falls along i and slightly along j, so no two rows are alike. The shallowest
      // cell, (12, 7), still has 10 - 5.5 - 0.07 = 4.43.
      c.set_file("case.dep", depth_text(12, 7, "10.0", [](int i, int j) { return 10.0 - 0.5 * (i - 1) - 0.01 * j; }));
      c.set_file("case.spc", spectrum_text({0.09, 0.1, 0.11}, 1, 17.9, 0.0));
      break;
    default:  // reflection from a wall of land, wet-dry flag -3
      w = {{}, "case.sim", "case.opt", "case.dep", "case.spc"};
      c.set_file("case.sim",
                 "TAV       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nWAVE  case.wav\n"
                 "RADS  case.rad\n");
      c.set_file("case.opt", "1 0 0 1 0 0 -3 0 0 1 1.0 0.0 0.5 0.5 2 0 0 0 1 0 0 0 1 0 0\n0\n");
      // Columns 11 to 14 stand 2 above the water and form the wall.
      c.set_file("case.dep", depth_text(14, 5, "10.0", [](int i, int) { return i <= 10 ? 10.0 : -2.0; }));
      c.set_file("case.spc", spectrum_text({0.09, 0.1, 0.11}, 1, 71.6197, 0.0));
      break;
  }
  // The simulation file as the only argument starts a run of the waves alone.
  c.args = {w.sim};
  // The default branch takes any larger number, so the stored index is held to the last base and
  // stays inside the list of outputs in wave_case.
  w.base = which < kWaveBases ? which : kWaveBases - 1;
  return w;
}

// A keyword line of the simulation file naming a file, or a header line.
std::string sim_line(Rng& r) {
  static const std::vector<std::string> kKeys = {"TAV", "NEVRO", "RIMBAL", "OPTS", "DEP", "SPEC", "SPEC2", "CURR",
                                                 "WAVE", "OBSE", "NEST", "RADS", "FRIC", "FREF", "BREF", "WIND",
                                                 "OLVA", "SELHT", "BREAK", "STRUC", "SUR", "ETA", "MUD", "XYZ"};
  static const std::vector<std::string> kNames = {
      "bay.dep", "bay.spc", "options.std", "beach.opt", "case.dep", "case.spc", "case.opt", "case.struct",
      "bay.sim", "nosuch.dat", "nest.dat", "std.dat", "TAV_DIAG.txt", "sub/x.dat", "/dev/zero", "..", "",
      "C:\\\\dir\\\\bay.dep", std::string(250, 'n') + ".dat", "out.h5", "'quoted name'"};
  std::string key = pick(r, kKeys);
  if (key == "TAV" || key == "NEVRO" || key == "RIMBAL") {
    std::string line = key;
    // Header names are padded to 10 columns before the three numbers, as in the files of
    // wave_base.
    line.resize(10, ' ');
    for (int k = 0; k < 3; ++k) line += " " + (r.chance(0.7) ? extreme(r) : number(static_cast<double>(r.below(360))));
    return line;
  }
  // The remaining keys have at most five letters, so this pads to the column where the file name
  // starts and never cuts a key.
  key.resize(6, ' ');
  return key + pick(r, kNames);
}

// A line of the options file: a value with its tag, or a line of values in the fixed layout.
std::string option_line(Rng& r) {
  static const std::vector<std::string> kTags = {
      "!free", "!iprp", "!icur", "!ibre", "!irs", "!kout", "!inest", "!ibnd", "!iwet", "!ibf", "!iark", "!iarkr",
      "!akap", "!bf", "!ark", "!arkr", "!iwvb", "!nonln", "!igrav", "!irunu", "!imud", "!iwnd", "!isolv",
      "!iolva", "!iproc", "!iview", "!iroll"};
  if (r.chance(0.7)) return (r.chance(0.7) ? extreme(r) : std::to_string(r.below(5))) + "   " + pick(r, kTags);
  std::string line;
  // One to 30 values, against 25 in the fixed lines of wave_base, so the line can be too short or
  // too long.
  for (size_t k = 0, n = 1 + r.below(30); k < n; ++k)
    line += (k ? " " : "") + (r.chance(0.3) ? extreme(r) : std::to_string(r.below(4)));
  return line;
}

// Picks one of the wave bases, damages the file that belongs to the target, and then adds the
// outputs of an earlier run.
FuzzCase wave_case(Rng& r, Target t, size_t rounds) {
  WaveRun w = wave_base(static_cast<int>(r.below(kWaveBases)));
  std::string* file = nullptr;
  std::string (*line)(Rng&) = nullptr;
  switch (t) {
    case Target::WaveSim: file = w.c.file(w.sim), line = sim_line; break;
    case Target::WaveOptions: file = w.c.file(w.opt), line = option_line; break;
    // Depth files hold numbers alone, so no line maker is set and mutate_text leaves out its last
    // case.
    case Target::WaveDepth: file = w.c.file(w.dep); break;
    default: file = w.c.file(w.spc), line = spectrum_line; break;
  }
  // The pointer into the case is used up here, before more files are added to it.
  for (size_t k = 0; k < rounds; ++k) mutate_text(r, *file, line);
  // The outputs of an earlier run, which a run that stops in its set-up must leave alone.
  static const std::vector<std::vector<std::string>> kOutputs = {{"bay_selhts.out", "bay_spec.out"},
                                                                 {"beach.wav", "beach.brk", "beach.rad"},
                                                                 {"case.wav"},
                                                                 {"case.wav", "case.obs", "case.sel", "case.nst"},
                                                                 {"case.wav", "case.rad"}};
  add_earlier_results(w.c, kOutputs[static_cast<size_t>(w.base)]);
  // Now and then a "block.dat" of cells to block, read by every pass.
  if (r.chance(0.05)) {
    std::string block = "2\n" + std::to_string(1 + r.below(4)) + " " + std::to_string(1 + r.below(3)) + "\n3 2\n";
    mutate_text(r, block, nullptr);
    w.c.set_file("block.dat", block);
  }
  // Now and then the override file of the options, read from the working directory.
  if (t == Target::WaveOptions && r.chance(0.15)) {
    // A valid line in the fixed layout, damaged once whatever the number of rounds.
    std::string std_dat = "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 0 2 0 0\n";
    mutate_text(r, std_dat, option_line);
    w.c.set_file("std.dat", std_dat);
  }
  return w.c;
}

FuzzCase file_kind_case(Rng& r, long index) {
  static const std::vector<std::string> kRoles = {"bay.tavcards", "bay.tel",  "bay.2dm", "bay_grid.h5", "bay.sim",
                                                  "TAV_DIAG.txt", "bay_geo.txt", "bay_node2cell.txt"};
  // A wave-only run: its simulation file, options, depths, spectra and an output.
  static const std::vector<std::string> kWaveRoles = {"bay.sim",        "options.std",  "bay.dep",
                                                      "bay.spc",        "bay_selhts.out", "bay_spec.out",
                                                      "wavfld",         "struct.dat",   "bay_out.h5",
                                                      "TAV_DIAG.txt",   "std.dat"};
  static const std::vector<std::string> kTargets = {"/dev/zero", "/dev/null", "/dev/urandom", "/proc/self/mem",
                                                    "/nonexistent/file", ".", "/proc/self/status"};
  // The first four values are the bases in the order of the enum; the fifth is a run of the waves
  // alone.
  const size_t which = r.below(5);
  FuzzCase c;
  std::string name;
  if (which == 4) {
    c = wave_base(0).c;
    name = pick(r, kWaveRoles);
  } else {
    const Base b = static_cast<Base>(which);
    GridRecipe grid;
    c = base_case(b, &grid);
    // The grid file is written undamaged, because only the kind of one file is under test. It has
    // to exist before a name is chosen, since it may be the one replaced.
    if (b == Base::Cart) c.set_file("bay_grid.h5", grid_bytes(grid, scratch_h5(index)));
    // The name need not belong to this run. A special file then stands where the program expects
    // nothing, or where it will write an output.
    name = pick(r, kRoles);
  }
  const size_t how = r.below(3);
  // The regular file has to go before something else can take its name. It also leaves the list of
  // earlier results, as its old text can no longer be found there.
  c.remove_file(name);
  c.earlier.erase(std::remove(c.earlier.begin(), c.earlier.end(), name), c.earlier.end());
  if (how == 0) c.specials.push_back({"fifo", name, ""});
  if (how == 1) c.specials.push_back({"dir", name, ""});
  // The targets include endless devices, an empty one, a missing file and a directory.
  if (how == 2) c.specials.push_back({"link", name, pick(r, kTargets)});
  return c;
}

// ---- A channel run: open boundaries, series, a hot start and the output cards ----------------

std::string channel_tel() {
  // The 18 in the header is the cell count as text, so a change of kChanNi or kChanNj has to be
  // made here as well.
  std::string t = "a channel of 6 x 3 cells of 100 m\n0.0 0.0 0.0 18\n";
  // IDs start at 1 and run along i first: cell (2, 3) is 2 x 6 + 2 = 14. This leaves 0 free to
  // mean no neighbour.
  auto id = [](int i, int j) { return (j - 1) * kChanNi + i; };
  for (int j = 1; j <= kChanNj; ++j) {
    for (int i = 1; i <= kChanNi; ++i) {
      const int n = j < kChanNj ? id(i, j + 1) : 0, e = i < kChanNi ? id(i + 1, j) : 0;
      const int so = j > 1 ? id(i, j - 1) : 0, w = i > 1 ? id(i - 1, j) : 0;
      // Neighbours are written in the order north, east, south, west, each followed by a 0 because
      // no side meets two smaller cells. Cell (1, 1) has its centre at 50 50 and the neighbours 7
      // 0 2 0 0 0 0 0.
      t += std::to_string(id(i, j)) + " " + number(100.0 * i - 50.0) + " " + number(100.0 * j - 50.0) + " 100 100  " +
           std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(so) + " 0 " + std::to_string(w) +
           " 0  2.0\n";
    }
  }
  return t;
}

// A series file of n pairs (hours, value) from 0 to 2 hours.
std::string xys(const char* name, int n, double base, double amp) {
  std::string t = std::string("XYS 1 ") + std::to_string(n) + " \"" + name + "\"\n";
  for (int k = 0; k < n; ++k) {
    // The times are spread evenly with both ends included: 13 pairs lie 10 minutes apart. The
    // lower bound of 1 keeps a series of one pair from dividing by zero.
    const double h = 2.0 * k / std::max(n - 1, 1);
    // The hours are used as radians, so over the two hours the curve rises to its top near 1.57 h
    // and falls only a little.
    t += number(h) + " " + number(base + amp * std::sin(h)) + "\n";
  }
  return t;
}

constexpr const char* kChannelCards =
    "! a channel between a water level and an inflow: two spin-up steps and six of ten minutes\n"
    "TAV_VERSION               3.8\n"
    "HYDRO_TIMESTEP            600.0\n"
    "SIMULATION_DURATION       1.0\n"
    "SPIN_UP_ITERATIONS        2\n"
    "NUM_THREADS               2\n"
    "MANNINGS_N_CONSTANT       0.025\n"
    "BOUNDARY_BEGIN\n"
    "  NAME West\n"
    "  CELLSTRING bay.bid 1\n"
    "  WSE_BEGIN\n"
    "    WSE_CURVE west.xys\n"
    "    TIME_INTERP_ORDER 2\n"
    "  WSE_END\n"
    "BOUNDARY_END\n"
    "BOUNDARY_BEGIN\n"
    "  NAME East\n"
    "  CELLSTRING bay.bid 2\n"
    "  FLUX_BEGIN\n"
    "    FLUX_CURVE east.xys\n"
    "    FLUX_UNITS m^3/s\n"
    "  FLUX_END\n"
    "BOUNDARY_END\n"
    "TIME_LIST_1               1 0 1 0.25\n"
    "WSE_OUT_TIMES_LIST        1\n"
    "VEL_OUT_TIMES_LIST        1\n"
    "TIME_SERIES_INCREMENT     600\n"
    "ELEV_OBS_CELLS_BEGIN\n"
    "2\n"
    "9\n"
    "ELEV_OBS_CELLS_END\n"
    "SAVE_POINT P1 9 250 150 HYDRO\n"
    "HYDRO_OUTPUT_INTERVAL     0.25\n"
    "HOT_START_TIME            0.5\n";

// An OLVA hot-start file as the writer makes it, and the damage done to it.
struct HotRecipe {
  int ncells = kChanCells;  // another count: a file of another grid
  // The time of the first step in hours; further steps follow one hour apart, at 1.5, 2.5 and so
  // on.
  double time = 0.5;
  // Which quantities the file holds. With all three off, nothing but the "Datasets" group is left.
  bool level = true, pressure = false, velocity = true;
  std::vector<std::pair<int, double>> level_changes;  // cell (0-based), value
  int extra_steps = 0;                               // steps after the first, later times
  std::vector<std::pair<size_t, unsigned char>> byte_changes;
  // Negative for a file that is not cut.
  long truncate_at = -1;
};

// Writes the hot-start file as the program's writer lays it out (an OLVA dataset group per
// quantity: Values, Times, Mins, Maxs and its attributes), through the HDF5 library.
std::string hotstart_bytes(const HotRecipe& h, const std::string& scratch) {
  // An undamaged recipe gives a level of 0.05 m and 0.01 m/s in both directions for each cell.
  H5Recipe f;
  f.groups.push_back({"Datasets", "", {}});
  const int n = std::max(h.ncells, 0);
  std::vector<double> level(static_cast<size_t>(n), 0.05), times;
  // The cells were drawn for the full channel and are wrapped to the count of this file: cell 17
  // in a file of 5 cells changes cell 2. A file without cells skips this, as the remainder by zero
  // is undefined.
  for (const auto& [cell, v] : h.level_changes)
    if (n > 0) level[static_cast<size_t>(cell) % level.size()] = v;
  for (int k = 0; k <= h.extra_steps; ++k) times.push_back(h.time + k);
  if (h.level)
    add_olva_dataset(f, "Datasets/Water_Elevation", "m", 1, n, times,
                     [&](int, int c, int) { return level[static_cast<size_t>(c)]; });
  // The pressure is the level times 9.81, so 0.05 m becomes 0.4905, and damaged levels carry over
  // into it.
  if (h.pressure)
    add_olva_dataset(f, "Datasets/Water_Pressure", "m^2/s^2", 1, n, times,
                     [&](int, int c, int) { return 9.81 * level[static_cast<size_t>(c)]; });
  if (h.velocity) add_olva_dataset(f, "Datasets/Current_Velocity", "m/s", 2, n, times, [](int, int, int) { return 0.01; });
  f.byte_changes = h.byte_changes;
  f.truncate_at = h.truncate_at;
  return h5_bytes(f, scratch);
}

// Each round changes one field of the recipe, and the changes add up until hotstart_bytes writes
// the file.
void mutate_hotstart(Rng& r, HotRecipe& h) {
  switch (r.below(8)) {
    case 0:  // a file of another grid
      // From 0 to 39 cells, on both sides of the channel's 18; the right count can come up too.
      h.ncells = static_cast<int>(r.below(40));
      break;
    case 1: {  // a time at the edges
      static const double kt[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, -1.0, 0.0, 1e30, 1e-30, 2.0, 0.999, 1e10};
      h.time = kt[r.below(sizeof kt / sizeof kt[0])];
      break;
    }
    case 2: {  // levels at the edges
      // With a channel 2 m deep, -2.0 puts the water level exactly at the bed and -1.999 leaves a
      // millimetre of water.
      static const double kv[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, -999.0, 3e38, -3e38, -2.0, -1.999, 1e-45, 1e39};
      for (size_t k = 0, m = 1 + r.below(3); k < m; ++k)
        h.level_changes.emplace_back(static_cast<int>(r.below(kChanCells)), kv[r.below(sizeof kv / sizeof kv[0])]);
      break;
    }
    case 3:  // a quantity missing, or the level as pressure
      // Without the level, the file holds the pressure in seven of ten cases and otherwise
      // neither. A second round can take the velocity away as well.
      if (r.chance(0.5))
        h.velocity = false;
      else
        h.level = false, h.pressure = r.chance(0.7);
      break;
    case 4:  // more steps: the last one counts
      // Sets the number instead of adding to it, so at most three further steps are written
      // however many rounds there are.
      h.extra_steps = 1 + static_cast<int>(r.below(3));
      break;
    case 5:
    case 6:  // bytes flipped, set or cleared, anywhere in the file
      for (size_t k = 0, m = 1 + r.below(6); k < m; ++k)
        h.byte_changes.emplace_back(r.next(), static_cast<unsigned char>(r.below(256)));
      break;
    case 7:  // cut short, at any length
      h.truncate_at = static_cast<long>(r.below(12000));
      break;
  }
}

FuzzCase channel_case(bool hot) {
  FuzzCase c;
  c.set_file("bay.tel", channel_tel());
  // Two strings, each a count and its cells: 1, 7 and 13 are the western column, 6, 12 and 18 the
  // eastern one. The boundary cards refer to them by their number in the file.
  c.set_file("bay.bid", "2\n3\n1 7 13\n3\n6 12 18\n");
  c.set_file("west.xys", xys("west", 13, 0.0, 0.1));
  // The discharge starts at -20 and rises to about -10 near 1.57 h, so it keeps its sign through
  // the run.
  c.set_file("east.xys", xys("east", 13, -20.0, 10.0));
  std::string cards = kChannelCards;
  // The card must come before END_PARAMETERS. It only names hs.h5; channel_input writes that file
  // once its recipe is complete.
  if (hot) cards += "INITIAL_CONDITION_FILE    hs.h5\n";
  c.set_file("bay.tavcards", cards + "END_PARAMETERS\n");
  c.args = {"bay.tavcards"};
  // A hot start appends to the earlier global output, which must then be OLVA files: none is laid
  // beside it, so that the run goes on into its time loop.
  if (!hot) add_earlier_results(c, {"bay_wse.h5", "bay_vel.h5"});
  add_earlier_results(c, {"bay_eta.txt", "bay_eta.sp", "bay.spx", "Hot_Start.h5"});
  return c;
}

// A line a boundary block may hold, with edge values.
std::string boundary_line(Rng& r) {
  static const std::vector<std::string> kKeys = {
      "BOUNDARY_BEGIN", "BOUNDARY_END", "NAME", "CELLSTRING", "NODESTRING", "WSE_BEGIN", "WSE_END", "FLUX_BEGIN",
      "FLUX_END", "VEL_BEGIN", "VEL_END", "WSE_CONSTANT", "WSE_CURVE", "WSE_OFFSET", "WSE_GRADIENTS",
      "TIME_INTERP_ORDER", "FLUX_VALUE", "FLUX_CURVE", "FLUX_UNITS", "INFLOW_DIRECTION", "CONVEYANCE", "ORDER",
      "TIME_SMOOTH_ITER", "TIME_SMOOTH_WIDTH", "WSE_ADJUSTMENT", "TIDAL_BEGIN", "TIDAL_END", "CONSTITUENT",
      "INCIDENT_ANGLE", "HARMONIC_BEGIN", "HARMONIC", "HARMONIC_END", "VELOCITY_DAMPING", "QDRIVER_CELLSTRING",
      "HDRIVER_CELLSTRING"};
  static const std::vector<std::string> kNames = {"bay.bid", "west.xys", "east.xys", "bay.tel", "nosuch.xys",
                                                  "bay.2dm", "M2", "K1", "m^3/s", "ft^3/s", "furlongs", "ON"};
  // Keys are drawn without regard to the block around them, so a block can open twice, close early
  // or hold cards of another kind.
  std::string line = "  " + pick(r, kKeys);
  for (size_t k = 0, n = r.below(4); k < n; ++k) line += " " + (r.chance(0.6) ? extreme(r) : pick(r, kNames));
  return line;
}

// A line of a series file: a header or a pair.
std::string series_line(Rng& r) {
  // The count in the header is an edge value and bears no relation to the pairs that follow it.
  if (r.chance(0.3)) return std::string(r.chance(0.5) ? "XYS" : "TIME_SERIES") + " 1 " + extreme(r) + " \"x\"";
  return extreme(r) + " " + (r.chance(0.5) ? extreme(r) : number(static_cast<double>(r.below(5))));
}

// An output card with edge values: observation cells, save points, time lists, output and
// hot-start files and times.
std::string output_line(Rng& r) {
  // full.h5 and null.h5 are links to /dev/full (a full disk) and /dev/null: never a device's own
  // name, which a faulty run as root could remove.
  static const std::vector<std::string> kFiles = {"nodir/x.h5", "out/bay_wse.h5", "full.h5", "null.h5", "bay.tel",
                                                  "", ".", "sub/", "bay_wse.h5", "x.h5", "'nodir/hs.h5'"};
  // Some cases return a whole block of several lines in one string, so that its begin and end
  // cards arrive together.
  switch (r.below(9)) {
    case 0: {
      std::string l = "TIME_LIST_" + std::to_string(1 + r.below(5)) + " " + extreme(r);
      // Up to six values follow. The plain ones run from 0 to 1 in quarters, the length of the run
      // in hours.
      for (size_t k = 0, n = r.below(7); k < n; ++k) l += " " + (r.chance(0.5) ? extreme(r) : number(0.25 * r.below(5)));
      return l;
    }
    case 1: {
      std::string l = "TIME_SERIES_" + std::to_string(1 + r.below(5)) + " " + extreme(r);
      for (size_t k = 0, n = r.below(5); k < n; ++k) l += " " + (r.chance(0.5) ? extreme(r) : number(0.25 * r.below(5)));
      return l;
    }
    case 2: {
      static const std::vector<std::string> kGroups = {"HYDRO", "SEDIMENT", "SALINITY", "WAVE", "FLOW", "x"};
      // Plain cells run from 0 to 19 against valid IDs of 1 to 18, so both neighbours of the range
      // occur. Plain coordinates step by 50 m over 0 to 600 and 0 to 300, which takes in the edges
      // of the channel as well as cell centres.
      return "SAVE_POINT P" + std::to_string(r.below(3)) + " " + (r.chance(0.5) ? extreme(r) : std::to_string(r.below(20))) +
             " " + (r.chance(0.6) ? extreme(r) : number(50.0 * r.below(13))) + " " +
             (r.chance(0.6) ? extreme(r) : number(50.0 * r.below(7))) + " " + pick(r, kGroups);
    }
    case 3: {
      static const std::vector<std::string> kBlocks = {"ELEV", "FLOW", "Q_TRANS", "BED"};
      const std::string b = pick(r, kBlocks);
      std::string l = b + "_OBS_CELLS_BEGIN\n";
      // Up to three cells are listed, so the block can be empty; plain IDs again go one beyond the
      // range at each end.
      for (size_t k = 0, n = r.below(4); k < n; ++k) l += (r.chance(0.6) ? extreme(r) : std::to_string(r.below(20))) + "\n";
      return l + b + "_OBS_CELLS_END";
    }
    case 4: {
      static const std::vector<std::string> kLists = {"WSE_OUT_TIMES_LIST", "VEL_OUT_TIMES_LIST",
                                                      "EDDY_VISCOSITY_OUT_TIMES_LIST", "TIME_SERIES_INCREMENT",
                                                      "HYDRO_OUTPUT_INTERVAL", "HOT_START_TIME",
                                                      "AUTO_HOT_START_INTERVAL", "INITIAL_CONDITION_TIME"};
      return pick(r, kLists) + " " + extreme(r) + (r.chance(0.3) ? " " + pick(r, kUnits) : "");
    }
    case 5: {
      static const std::vector<std::string> kCardsF = {"WSE_OUT_FILE", "VEL_OUT_FILE", "HOT_START_OUTPUT_FILE",
                                                       "INITIAL_CONDITION_FILE", "GLOBAL_WATER_LEVEL_OUTPUT"};
      return pick(r, kCardsF) + " " + pick(r, kFiles);
    }
    case 6:
      // The block keeps its form and only the cell and the coordinates are edge values, so the
      // damage reaches the checks on the values.
      return "SAVE_POINT_BEGIN\n  NAME P9\n  CELL " + extreme(r) + "\n  COORDINATES " + extreme(r) + " " + extreme(r) +
             "\n  GROUPS \"HYDRO\"\nSAVE_POINT_END";
    case 7:
      return std::string(r.chance(0.5) ? "GLOBAL_SUPER_FILES" : "GLOBAL_TECPLOT_FILES") + " " +
             (r.chance(0.5) ? "ON" : extreme(r));
    default:
      return card_line(r);
  }
}

FuzzCase channel_input(Rng& r, Target t, size_t rounds, long index) {
  // A hot-start input always restarts and a series input never does; the others restart one time
  // in ten. The order of the tests matters, since a number is drawn only for those others.
  const bool hot = t == Target::HotStart || (t != Target::Series && r.chance(0.1));
  FuzzCase c = channel_case(hot);
  HotRecipe h;
  switch (t) {
    case Target::Boundary:
      for (size_t k = 0; k < rounds; ++k) {
        // One mutation in five goes to the file of cell strings, the rest to the cards that refer
        // to it.
        if (r.chance(0.2))
          mutate_text(r, *c.file("bay.bid"), nullptr);
        else
          mutate_text(r, *c.file("bay.tavcards"), boundary_line);
      }
      break;
    case Target::Series:
      for (size_t k = 0; k < rounds; ++k) mutate_text(r, *c.file(r.chance(0.5) ? "west.xys" : "east.xys"), series_line);
      break;
    case Target::HotStart:
      // Only the recipe changes here; the file is written after the switch.
      for (size_t k = 0; k < rounds; ++k) mutate_hotstart(r, h);
      if (r.chance(0.2)) mutate_text(r, *c.file("bay.tavcards"), output_line);
      break;
    default:
      for (size_t k = 0; k < rounds; ++k) mutate_text(r, *c.file("bay.tavcards"), output_line);
      // These links give output_line's full.h5 and null.h5 their meaning: writes to the first fail
      // for lack of space, and those to the second vanish.
      c.specials.push_back({"link", "full.h5", "/dev/full"});
      c.specials.push_back({"link", "null.h5", "/dev/null"});
      break;
  }
  // Written last, so that it holds all the damage. For the other targets the recipe is untouched
  // and the restart file is a valid one.
  if (hot) c.set_file("hs.h5", hotstart_bytes(h, scratch_h5(index)));
  return c;
}

// The entry point: the seed and the index choose the target, the base run and the mutations. With
// pristine set no rounds are applied.
FuzzCase make_input(std::uint64_t seed, long index, bool pristine) {
  // Multiplying by an odd constant keeps different seeds different in 64 bits and moves
  // neighbouring seeds far apart, so their runs of indices do not simply overlap.
  Rng r(seed * 0x2545F4914F6CDD1DULL + static_cast<std::uint64_t>(index));
  // The targets take turns as the index grows. The index must not be negative, as the remainder
  // would then be no target.
  const Target t = static_cast<Target>(index % kTargets);
  FuzzCase c;
  // Drawn either way, so that a pristine input starts from the same run as the damaged one.
  const size_t drawn = 1 + r.below(3), rounds = pristine ? 0 : drawn;
  switch (t) {
    case Target::Control: {
      const Base b = static_cast<Base>(r.below(4));
      GridRecipe grid;
      c = base_case(b, &grid);
      if (b == Base::Cart) c.set_file("bay_grid.h5", grid_bytes(grid, scratch_h5(index)));
      // Only the control file is damaged; the grid beside it stays valid, so a refusal comes from
      // the cards.
      for (size_t k = 0; k < rounds; ++k) mutate_text(r, *c.file("bay.tavcards"), card_line);
      break;
    }
    case Target::Telescoping:
      c = base_case(Base::Tel);
      for (size_t k = 0; k < rounds; ++k) mutate_text(r, *c.file("bay.tel"), nullptr);
      break;
    case Target::Mesh:
      c = base_case(Base::Mesh);
      for (size_t k = 0; k < rounds; ++k) mutate_text(r, *c.file("bay.2dm"), nullptr);
      break;
    case Target::Hdf5Grid: {
      GridRecipe grid;
      c = base_case(Base::Cart, &grid);
      // The arrays are damaged before writing, while the byte changes and the cut below are stored
      // in the recipe and applied by h5_bytes to the finished file.
      for (size_t k = 0; k < rounds; ++k) mutate_grid(r, grid);
      // Now and then the bytes themselves: the library must refuse what it cannot read.
      if (r.chance(0.15)) {
        for (size_t k = 0, n = 1 + r.below(4); k < n; ++k)
          grid.byte_changes.emplace_back(r.next(), static_cast<unsigned char>(r.below(256)));
      }
      // The cut can fall anywhere below 20000 bytes; a length beyond the file's end has no effect.
      if (r.chance(0.05)) grid.truncate_at = static_cast<long>(r.below(20000));
      c.set_file("bay_grid.h5", grid_bytes(grid, scratch_h5(index)));
      break;
    }
    case Target::CommandLine:
      c = command_line_case(r);
      break;
    case Target::FileKind:
      c = file_kind_case(r, index);
      break;
    case Target::WaveSim:
    case Target::WaveOptions:
    case Target::WaveDepth:
    case Target::WaveSpectra:
      // These runs hold no HDF5 input, so no index is needed for a scratch name.
      c = wave_case(r, t, rounds);
      break;
    case Target::Boundary:
    case Target::Series:
    case Target::HotStart:
    case Target::OutputCards:
      c = channel_input(r, t, rounds, index);
      break;
    default:
      // Takes the remaining targets, among them sediment, met, tide, structures, salinity and the
      // flow state.
      c = surface_input(r, t, rounds, index);
      break;
  }
  // Set at the end because each branch assigns a whole new case, which would overwrite a name
  // given earlier. The index in it leads back to the input when the seed is known.
  c.name = std::string(target_name(t)) + " #" + std::to_string(index);
  return c;
}

}  // namespace tav::fuzz
