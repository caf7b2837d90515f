// The per-cell field files checked on the first call: the forward and backward reflection
// coefficients are read into fref and bref when the options ask for coefficient fields; the mud
// and friction files, whose fields are read for every spectrum, must belong to this grid. What was
// found is kept in the options themselves: iark, iarkr and imud tell the later steps which field
// is in use.
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "wave/wave.h"

namespace tav {

namespace {

struct FieldHeader {
  int ni = 0, nj = 0;
  float dx = 0.0f;
};

// The header of a field file: NI, NJ and, with `with_dx`, the cell size (one free-format read).
FieldRead read_header(TextUnit& u, bool with_dx, FieldHeader& h) {
  ListReader r(u);
  r.read(h.ni).read(h.nj);
  if (with_dx) r.read(h.dx);
  if (r.status() == kReadEnd) return FieldRead::End;
  if (!r.ok() || r.last_null() || r.slash_seen()) return FieldRead::Bad;
  return FieldRead::Ok;
}

// Header values exactly as the grid's (dx only when compared).
bool same_grid(const FieldHeader& h, bool with_dx) {
  return h.ni == wave.NI && h.nj == wave.NJ && (!with_dx || h.dx == wave.dx);
}

// After the file's own "Wrong ... field file" line: what the file was made for (the line of the
// stop).
std::string wrong_grid_line(const std::string& kind, const std::string& path, const FieldHeader& h, bool with_dx) {
  std::string made = "NI = " + std::to_string(h.ni) + ", NJ = " + std::to_string(h.nj);
  std::string grid = "NI = " + std::to_string(wave.NI) + ", NJ = " + std::to_string(wave.NJ);
  if (with_dx) {
    made += ", dx =" + list_item(h.dx);
    grid += ", dx =" + list_item(wave.dx);
  }
  return "ERROR: The " + kind + " file " + path + " is made for a grid of " + made + "; the depth grid has " + grid;
}

TextUnit open_field(const std::string& path, const std::string& kind) {
  TextUnit u;
  if (!u.open(path)) {
    both("ERROR: Could not open the " + kind + " file " + path);
    stop_run("", false);
  }
  return u;
}

// A reflection coefficient field: option 0 clears the constant coefficient; option 2 reads the
// file into the plane, or falls back to the constant coefficient (option 1) without one.
void reflection_field(int& iopt, float& coef, const std::string& path, Array2<float>& plane, bool backward) {
  if (iopt == 0) coef = 0.0f;
  if (iopt != 2) return;
  if (!file_exists(path)) {
    iopt = 1;
    return;
  }
  const std::string kind = backward ? "backward reflection field" : "forward reflection field";
  if (backward) {
    wave_note(" *** BrflFile FOUND ***");
    wave_note("     Read backward reflection coef file");
    con("");
  } else {
    wave_note(" *** FrflFile Found ***");
    wave_note("     Read forward reflection coef file");
    wave_note("");
  }
  TextUnit u = open_field(path, kind);
  FieldHeader h;
  const FieldRead hr = read_header(u, true, h);
  if (hr != FieldRead::Ok) wave_read_stop(u, kind, "the header", hr);
  if (!same_grid(h, true)) {
    if (backward)
      wave_note("Wrong backward reflection field file");
    else
      con("Wrong forward reflection field file");
    fatal_stop(Channel::Both, {wrong_grid_line(kind, path, h, true)}, "", false);
  }
  const int ni = wave.NI, nj = wave.NJ;
  std::vector<float> row(static_cast<size_t>(ni));
  for (int j = nj; j >= 1; --j) {
    const FieldRead r = wave_read_values(u, ni, row.data());
    if (r != FieldRead::Ok) wave_read_stop(u, kind, "row j = " + std::to_string(j), r);
    for (int i = 1; i <= ni; ++i) plane(i, j) = row[static_cast<size_t>(i - 1)];
  }
}

// The mud field is used (imud below 1) only when its file exists and its header can be read;
// a header for another grid stops the run.
void mud_header() {
  WAVE_OPTIONS& o = wave.opt;
  const std::string& path = wave.files.mud;
  if (o.imud < 1 && file_exists(path)) {
    wave_note("");
    wave_note(" *** MudFile Found ***");
    wave_note("");
    TextUnit u;
    FieldHeader h;
    if (u.open(path) && read_header(u, true, h) == FieldRead::Ok) {
      if (!same_grid(h, true)) {
        wave_note("Wrong mud field file");
        fatal_stop(Channel::Both, {wrong_grid_line("mud field", path, h, true)}, "", false);
      }
      return;
    }
  }
  o.imud = 1;
}

// The friction file, when a friction formula is chosen, must be made for NI x NJ cells (its cell
// size is not compared).
void friction_header() {
  WAVE_STATIC_ARRAYS& w = wave;
  const std::string& path = w.files.fric;
  w.fricfile = false;
  if (w.opt.ibf == 0 || !file_exists(path)) return;
  con("");
  con(" *** FricFile FOUND ***");
  con("     Read friction coef file");
  con("");
  TextUnit u = open_field(path, "friction field");
  FieldHeader h;
  const FieldRead hr = read_header(u, false, h);
  if (hr != FieldRead::Ok) wave_read_stop(u, "friction field", "the header", hr);
  if (!same_grid(h, false)) {
    con("Wrong friction field file");
    fatal_stop(Channel::Both, {wrong_grid_line("friction field", path, h, false)}, "", false);
  }
  w.fricfile = true;
}

}  // namespace

void wave_read_field_files() {
  WAVE_STATIC_ARRAYS& w = wave;
  reflection_field(w.opt.iark, w.opt.ark, w.files.fref, w.fref, false);
  reflection_field(w.opt.iarkr, w.opt.arkr, w.files.bref, w.bref, true);
  mud_header();
  friction_header();
}

}  // namespace tav
