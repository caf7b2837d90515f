// The quasi-3D settings: defaults, cards, arrays and summary.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "processes/q3d.h"

namespace tav {

// Holds the one settings object that the profile formulas read, and carries it through start-up:
// reset to defaults, changed card by card, completed and given its arrays, then printed. Q3D_ALLOC
// must follow the cards, because it sizes arrays from the counts they set and settles viscosity
// coefficients that compete. It also needs the grid's cell count and the water viscosity to be set
// already. A summary printed after it shows the settled values rather than those typed on the
// cards.
Q3D_DATA q3d;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The bases must stay positive: the viscosity and the slope divide by them.
constexpr CardRange kBaseRange = clamped(1.0e-6, kInf);
// Zero is allowed here, unlike for the bases: it switches a term off, and Q3D_VISC_SLOPE has a
// branch for a zero slope coefficient.
constexpr CardRange kCoefRange = clamped(0.0, kInf);

// A word card: the word's position in the table; a word the table does not hold stops the run.
template <class Table>
void word_card(const std::string& keyword, const Table& table, int& setting) {
  std::string word;
  card_word(word, kKeywordLen);
  setting = card_table_code(keyword, table, word);
}

template <class Table>
std::string entry(const Table& table, int code) {
  return pad(table_word(table, code), kQ3dWordLen);
}

std::string value_line(const char* label, float v) { return std::string(label) + fmt_F(v, 8, 5); }

}  // namespace

// Replaces the whole object, arrays included, so a call after the cards or Q3D_ALLOC discards
// their work.
void Q3D_DEFAULT() { q3d = Q3D_DATA{}; }

// Handles one card per call. found starts true and only the final branch clears it, which tells
// the caller that the keyword is not a quasi-3D one.
void Q3D_CARDS(const std::string& keyword, bool& found) {
  Q3D_DATA& q = q3d;
  found = true;
  int status = 0;
  if (keyword_is(keyword, {"QUASI3D_MODE", "Q3D_MODE"})) {
    CARD_BOOLEAN(kCardUnit, q.q3d_on, status);
  } else if (keyword_is(keyword, {"QUASI3D_TO_FLOW"})) {
    CARD_BOOLEAN(kCardUnit, q.q3d_to_flow, status);
  } else if (keyword_is(keyword,
                        {"QUASI3D_WAVE_CURRENT", "QUASI3D_WAVE_CURRENT_INTERACTION", "WAVE_CUR_DEV_INTER"})) {
    CARD_BOOLEAN(kCardUnit, q.wave_current, status);
  } else if (keyword_is(keyword, {"WAVE_CUR_DEV_INTER_FACTOR"})) {
    card_value(q.wc_factor);
    // The factor card also sets the switch: 0.5 turns the interaction on, 0 or a negative value
    // turns it off. The ON/OFF card writes the same switch, so the later of the two cards wins.
    q.wave_current = q.wc_factor > 1.0e-6f;
  } else if (keyword_is(keyword, {"WAVE_EFFECTIVE_VELOCITY"})) {
    word_card(keyword, kEffVelocityWords, q.eff_velocity);
  } else if (keyword_is(keyword, {"STREAMWISE_PROFILE"})) {
    word_card(keyword, kStreamwiseWords, q.streamwise_profile);
  } else if (keyword_is(keyword, {"TRANSVERSE_PROFILE"})) {
    word_card(keyword, kTransverseWords, q.transverse_profile);
  } else if (keyword_is(keyword, {"SURFZONE_PROFILE"})) {
    word_card(keyword, kSurfzoneWords, q.surfzone_profile);
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_VERTICAL_SLOPE", "EDDY_VISCOSITY_VERTICAL_SLOPE_BASE"})) {
    card_value(q.visv_slope_base, kBaseRange);
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_VERTICAL_SLOPE_COEF", "EDDY_VISCOSITY_VERTICAL_SLOPE_COEFF"})) {
    card_value(q.visv_slope_coef, kCoefRange);
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_VERTICAL_SHEAR"})) {
    card_value(q.visv_shear, kCoefRange);
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_VERTICAL_CELERITY"})) {
    card_value(q.visv_celerity, kCoefRange);
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_VERTICAL_BASE", "EDDY_VISCOSITY_VERTICAL_CONSTANT",
                                  "EDDY_VISCOSITY_VERTICAL_BACKGROUND"})) {
    card_value(q.visv_base, kBaseRange);
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_VERTICAL_EFFICIENCY", "EDDY_VISCOSITY_VERTICAL_EFF"})) {
    card_value(q.visv_efficiency);
  } else if (keyword_is(keyword, {"VERTICAL_GRID_NUMBER", "VERTICAL_GRID_NUMBER_STATION",
                                  "STATION_VERTICAL_GRID_NUMBER", "SAVEPOINT_VERTICAL_GRID_NUMBER"})) {
    card_value(q.nz_station, clamped(5, 100));
  } else if (keyword_is(keyword,
                        {"VERTICAL_GRID_NUMBER_LAYERS", "GLOBAL_VERTICAL_GRID_NUMBER", "VERTICAL_LAYERS_NUMBER"})) {
    // At least two layers are needed, since Q3D_ALLOC divides by nlayers - 1. Giving a count also
    // turns the layers on, unless a later QUASI3D_LAYERS card turns them off.
    card_value(q.nlayers, clamped(2, 10));
    q.layers_on = true;
  } else if (keyword_is(keyword, {"QUASI3D_LAYERS"})) {
    CARD_BOOLEAN(kCardUnit, q.layers_on, status);
  } else {
    found = false;
  }
}

void Q3D_ALLOC() {
  Q3D_DATA& q = q3d;
  const int n = grid.ncellsD;
  // The surface deviation exists whenever the mode is on: the wave model may ask for the surface
  // current without the interaction correction.
  for (Array1<float>* a : {&q.f3dxx, &q.f3dxy, &q.f3dyy, &q.f3du, &q.f3dv, &q.udsx, &q.udsy}) {
    a->resize(n);
    a->fill(0.0f);
  }

  // Q3D_EDDYVIS_VERT adds its other terms to this base, and Q3D_VISC_SLOPE caps the slope by the
  // mean viscosity's excess over the water's own.
  q.visv_base = std::max(q.visv_base, hydro.viscw);
  // Q3D_EDDYVIS_VERT sums both terms, so only one may stay. Celerity wins: with celerity 0.01 and
  // shear 0.1, shear becomes 0.
  if (q.visv_celerity > 1.0e-6f) {
    q.visv_shear = 0.0f;
  } else if (q.visv_shear > 1.0e-6f) {
    q.visv_celerity = 0.0f;
  }

  const int nz = q.nz_station;
  q.sig_station.resize(nz);
  // Heights lie strictly inside the water column, 0.1 to 0.9 for nz = 9, because the logarithmic
  // profiles take ln(sigma) and ln(1 - sigma), which are infinite at the bed and the surface.
  for (int j = 1; j <= nz; ++j) q.sig_station(j) = static_cast<float>(j) / static_cast<float>(nz + 1);
  for (Array1<float>* a : {&q.u_station, &q.v_station}) {
    a->resize(nz);
    a->fill(0.0f);
  }

  // Heights already present are kept. They must number nlayers, the row count of the velocity
  // arrays below.
  if (q.sig_layer.size() == 0) {
    q.sig_layer.resize(q.nlayers);
    for (int k = 1; k <= q.nlayers; ++k) {
      const float s = static_cast<float>(k - 1) / static_cast<float>(q.nlayers - 1);
      // Five layers give 0, 0.25, 0.5, 0.75 and 1; the clamp moves the ends to 0.02 and 0.98, away
      // from the logarithms' singular points.
      q.sig_layer(k) = std::clamp(s, 0.02f, 0.98f);
    }
  }
  for (Array2<float>* a : {&q.u_layer, &q.v_layer}) {
    a->resize(q.nlayers, n);
    a->fill(0.0f);
  }
}

void Q3D_PRINT() {
  const Q3D_DATA& q = q3d;
  // One empty line on the console before the block; the block itself starts with another, which
  // is the only one the log gets.
  con("");
  std::vector<std::string> lines = {"", "Quasi-3D Mode:                  ON  (BETA)"};
  lines.push_back(std::string("  Q3D to 2DH Interaction:       ") + (q.q3d_to_flow ? "ON" : "OFF"));
  if (q.wave_current) {
    lines.push_back("  Wave-current Interaction:     ON");
    lines.push_back(value_line("    Factor:                    ", q.wc_factor));
  } else {
    lines.push_back("  Wave-current Interaction:     OFF");
  }
  lines.push_back("  Profiles:");
  lines.push_back("    Streamwise:                 " + entry(kStreamwiseWords, q.streamwise_profile));
  lines.push_back("    Transverse:                 " + entry(kTransverseWords, q.transverse_profile));
  lines.push_back("    Surf zone:                  " + entry(kSurfzoneWords, q.surfzone_profile));
  lines.push_back("  Vertical Viscosity: ");
  lines.push_back(value_line("    Base Value:                ", q.visv_base));
  lines.push_back(value_line("    Surface Stress Factor:     ", q.visv_efficiency));
  lines.push_back(value_line("    Shear Coefficient:         ", q.visv_shear));
  lines.push_back(value_line("    Celerity Coefficient:      ", q.visv_celerity));
  // The viscosity slope shapes only the logarithmic surf-zone profile; the quadratic one works
  // from a single mean viscosity.
  if (q.surfzone_profile == kSurfzoneLog) {
    lines.push_back(value_line("    Slope Base Value:          ", q.visv_slope_base));
    lines.push_back(value_line("    Slope Coefficient:         ", q.visv_slope_coef));
  }
  both_lines(lines);
}

}  // namespace tav
