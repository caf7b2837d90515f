/*
 * Turns the vegetation cards into settings, loads the stem density and computes the drag from
 * both. The functions share veg, so order matters: the cards give VEG_INIT its file and path, and
 * VEG_INIT must size and fill vegdens before vegetation_sink reads it.
 */
#include "hydro/vegetation.h"

#include <algorithm>

#include "cards/cards.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "io/datasets.h"

namespace tav {

VEG_PARAMS veg;

void VEG_DEFAULT() {
  veg.vegheight = 1.0f;
  veg.vegcoef1 = 1.0f;
  veg.vegdiam = 0.0064f;
  veg.vegcoef2 = 0.75f;
}

void VEG_CARDS(const std::string& keyword, bool& found) {
  const std::string key = first_chars(keyword, 32);
  // Assumed taken; only the last branch, for a keyword that matches no card here, takes it back.
  found = true;
  if (keyword_is(key, {"INCLUDE_VEGETATION"})) {
    std::string w;
    card_word(w, 32);
    if (same_text(w, "ON")) veg.vegon = true;
  } else if (keyword_is(key, {"VEGETATION_STEM_DENSITY"})) {
    CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::Line);
    std::string file, path;
    c.values.read(file, kCardTextLen).read(path, kCardTextLen);
    veg.vegfile = rtrim(file);
    veg.vegpath = rtrim(path);
  } else if (keyword_is(key, {"VEGETATION_DIAMETER"})) {
    card_value(veg.vegdiam, at_least(0.0));
  } else if (keyword_is(key, {"VEGETATION_HEIGHT"})) {
    card_value(veg.vegheight, at_least(0.0));
  } else {
    found = false;
  }
}

// An unreadable stem density would leave the drag undefined: it stops the run as a missing
// friction dataset does.
void VEG_INIT() {
  veg.vegdens.resize(grid.ncellsD);
  int status = 0;
  READ_SCAL_DSET(veg.vegfile, veg.vegpath, veg.vegdens, status);
  if (status < 0) DSET_NOT_FOUND(veg.vegfile, veg.vegpath, "Vegetation Stem Density");
}

bool vegetation_on() { return veg.vegon; }

// With the defaults this is 0.5 * 0.75 * 1 * 0.0064 = 0.0024.
float vegetation_drag_coef() { return 0.5f * veg.vegcoef2 * veg.vegcoef1 * veg.vegdiam; }

float vegetation_sink(float cv, int i) {
  const float h = flow.h(i);
  // Stems taller than the water count only up to the surface: with vegheight 1, a depth of 0.5
  // gives hv^2 / h = 0.5, a depth of 4 gives 0.25.
  const float hv = std::min(veg.vegheight, h);
  return cv * (hv * hv) / h * veg.vegdens(i) * fricarr.uelwc(i) * grid.areap(i);
}

}  // namespace tav
