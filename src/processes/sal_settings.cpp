// The salinity settings: defaults, cards, the initial field and the summary.
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "io/io_records.h"
#include "processes/salinity.h"
#include "services/run_records.h"

namespace tav {

// Holds the one salinity state that the salinity routines share and takes it from defaults to a
// usable initial field. SAL_DEFAULT resets it, SAL_CARDS overwrites single settings as keywords
// arrive, and SAL_INIT sizes the arrays from the grid and fills the time levels by the chosen kind
// of initial condition. A scatter set is finished only by SAL_IC_WET_START, which has to come
// after SAL_INIT. SAL_PRINT changes nothing and reports the settings.
SAL_DATA saldata;

namespace {

// The handler compares the first 32 characters of a keyword.
constexpr size_t kSalKeywordLen = 32;
constexpr int kBoundaryBlockLines = 10;
// Salinity is parts per thousand of the water's mass; the density formula needs it not negative.
constexpr CardRange kSalinityRange = between(0.0, 1000.0);

bool sal_keyword_is(const std::string& keyword, std::initializer_list<const char*> words) {
  return keyword_is(first_chars(keyword, kSalKeywordLen), words);
}

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

void read_salinity(float& value) {
  int status = 0;
  CARD_SCALAR(kCardUnit, "ppt", "ppt", value, status, kSalinityRange);
}

// SALINITY_CELLSTRING: a word (read, not used), then the name of the string.
void cellstring_card() {
  CardReread c = reread_card(card_unit(), CardMode::Line, kCardTextLen);
  std::string word, name;
  c.values.read(word, kSalKeywordLen);
  c.values.read(name, kCardTextLen);
  check_card_values(c, card_unit());
  Array1<std::string>& names = saldata.salcellstr;
  // Grows by one for each card, so the new name takes the last slot: with two names stored, the
  // third goes to names(3). A repeated name is stored again.
  names.resize_keep(names.size() + 1);
  names(names.size()) = rtrim(name);
}

// The lines of a SALINITY_BOUNDARY_BEGIN block, into the record just added.
void boundary_block() {
  SAL_BND_ADD();
  // The new record is the last one, so its index is the raised count. The handler captures this
  // index and looks the record up anew for each line.
  const int r = saldata.nsalbnd;
  read_block(card_unit(), {"SALINITY_BOUNDARY_END", "SALT_BOUNDARY_END"}, kBoundaryBlockLines,
             [r](const std::string& keyword) {
               SALBND& b = saldata.salbnd(r);
               if (sal_keyword_is(keyword, {"SALINITY_CURVE"})) {
                 CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, b.file, b.path);
               } else if (sal_keyword_is(keyword, {"SALINITY_CONSTANT"})) {
                 card_value(b.sal, kSalinityRange);
               }
             });
}

}  // namespace

// Assigning a fresh object also drops arrays, boundary records and string names, so a call after
// the cards would lose what they set.
void SAL_DEFAULT() { saldata = SAL_DATA{}; }

// Assumes a match and clears found only in the final branch, so a new keyword needs its own branch
// before that one.
void SAL_CARDS(const std::string& keyword, bool& found) {
  SAL_DATA& s = saldata;
  found = true;
  int status = 0;
  if (sal_keyword_is(keyword, {"WATER_SALINITY"})) {
    // The water's salinity for its density and viscosity, and the constant initial field.
    read_salinity(s.salic);
    // The kind of initial condition is left alone here, so a dataset or scatter set already chosen
    // stays in force. A later SALINITY_IC_CONSTANT changes salic but not this copy.
    hydro.salw = s.salic;
  } else if (sal_keyword_is(keyword, {"SALINITY_SCHMIDT_NUMBER"})) {
    card_value(s.schmidt, above(0.0));  // the diffusivity divides by it
  } else if (sal_keyword_is(keyword, {"SALT_OUT_TIMES_LIST"})) {
    card_value(output.group(GROUP_SALT).list_no, between(0, kTimeLists));
  } else if (sal_keyword_is(keyword, {"CALC_SALINITY"})) {
    CARD_BOOLEAN(kCardUnit, s.sal_on, status);
  } else if (sal_keyword_is(keyword, {"SALINITY_MAX_ITERATIONS", "SALINITY_MAX_ITER"})) {
    // Zero is accepted: SAL_IMP then makes no pass and skips SAL_CLOSE, and the scatter fill,
    // limited to three times this value, makes none either. The upper limit fits the
    // three-character field in SAL_PRINT.
    card_value(s.maxitersal, between(0, 999));
  } else if (sal_keyword_is(keyword, {"SALINITY_IC_CONSTANT", "SALINITY_IC"})) {
    read_salinity(s.salic);
    s.salic_kind = 1;
  } else if (sal_keyword_is(keyword, {"SALINITY_IC_DATASET"})) {
    CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, s.salic_file, s.salic_path);
    s.salic_kind = 2;
  } else if (sal_keyword_is(keyword, {"SALINITY_IC_ASCII", "SALINITY_IC_SCATTERSET"})) {
    card_word(s.salic_scatter, kCardTextLen);
    s.salic_scatter = rtrim(s.salic_scatter);
    // Each initial-condition card sets the kind, so the last one read decides which source is
    // used.
    s.salic_kind = 3;
  } else if (sal_keyword_is(keyword, {"SALINITY_CELLSTRING"})) {
    cellstring_card();
  } else if (sal_keyword_is(keyword, {"SALINITY_BOUNDARY_BEGIN"})) {
    boundary_block();
  } else {
    found = false;
  }
}

void SAL_INIT() {
  SAL_DATA& s = saldata;
  SAL_BND_INIT();
  const int n = grid.ncellsD;
  for (Array1<float>* a : {&s.sal, &s.sal1, &s.dsalx, &s.dsaly, &s.susal, &s.rsal}) {
    a->resize(n);
    a->fill(0.0f);
  }
  // Zero remainders mean that the first step's storage starts from the initial salinity alone.
  for (Array1<float>* a : {&s.salrem, &s.salrem2}) {
    a->resize(grid.ncells);
    a->fill(0.0f);
  }
  if (s.salic_kind == 1) {
    s.sal.fill(s.salic);
  } else if (s.salic_kind == 2) {
    int status = 0;
    READ_SCAL_DSET(s.salic_file, s.salic_path, s.sal, status);
    if (status < 0) fatal_stop(Channel::Both, {"Check path for salinity initial concentration dataset"}, kPressAnyKeyAtMargin);
  } else {
    SAL_IC_WEIGHTS();  // the fill waits for the wet state: SAL_IC_WET_START
  }
  // The transport step takes its storage from the previous levels, so they must match the initial
  // field. The assignment below is also what gives sal2 its size.
  s.sal1 = s.sal;
  if (flow_time.iorder == 2) s.sal2 = s.sal1;
}

void SAL_IC_WET_START() {
  SAL_DATA& s = saldata;
  if (s.salic_kind != 3) return;
  SAL_IC_FILL();
  // SAL_INIT copied the inverse-distance field into the earlier levels. Without copying again, the
  // first step would start from that field instead of the filled one.
  s.sal1 = s.sal;
  if (flow_time.iorder == 2) s.sal2 = s.sal1;
}

void SAL_PRINT() {
  const SAL_DATA& s = saldata;
  std::vector<std::string> lines = {""};
  if (!s.sal_on) {
    lines.push_back("Salinity Transport:             OFF");
  } else {
    lines.push_back("Salinity Transport:             ON");
    // Each label is followed by one blank, then the value.
    if (s.salic_kind == 1) {
      lines.push_back("  Initial Salinity:     " + std::string(" ") + fmt_F(s.salic, 13, 3));
    } else if (s.salic_kind == 2) {
      lines.push_back("  Initial Condition File:      " + std::string(" ") + rtrim(s.salic_file));
      lines.push_back("  Initial Condition Dataset:   " + std::string(" ") + rtrim(s.salic_path));
    } else {
      lines.push_back("  Initial Condition Scatter:   " + std::string(" ") + rtrim(s.salic_scatter));
    }
    lines.push_back("  Salinity Max Iterations:     " + std::string(" ") + fmt_I(s.maxitersal, 3));
  }
  both_lines(lines);
}

}  // namespace tav
