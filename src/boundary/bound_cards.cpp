// BOUND_CARDS: the boundary cards of the card loop. Besides BOUNDARY_BEGIN (bound_block.cpp) it
// takes the single-line cell-string cards, whose forcing lives in the same file and path as
// their cells, and the legacy constituent blocks, which pair with a TIDAL_CELLSTRING or
// HARMONIC_CELLSTRING card in either order through the two pending flags of BC_RECORDS.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/bound_blocks.h"
#include "boundary/boundary.h"
#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "tide/tidal_const.h"

namespace tav {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kLegacyBlockLines = 37;

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

// The string a cell-string card names, read before any record is added.
struct CardString {
  std::string file, spec;
  int id = 0;
};
CardString read_card_string() {
  CardString s;
  CARD_BOUNDARY_ID(run_files.flowdir, s.file, s.spec, s.id);
  return s;
}
void set_string(BoundaryHead& r, const CardString& s) {
  r.idfile = s.file;
  r.idpath = s.spec;
  r.bndid = s.id;
  r.idtype = 1;
}

// A single-line cell-string card: one new record of the kind, its string from the card.
template <class Rec>
Rec& cellstring_record(void (*add)()) {
  const CardString s = read_card_string();
  add();
  Rec& r = (bnd.*BcKindOf<Rec>::list)(bnd.*BcKindOf<Rec>::count);
  set_string(r, s);
  return r;
}

// TIDAL_CELLSTRING (tidal) or HARMONIC_CELLSTRING: the record a constituent block left waiting,
// or a new one that now waits for its block.
void tidal_cellstring(bool tidal) {
  const CardString s = read_card_string();
  int rec = bnd.tidpendrec;
  if (!bnd.tidconpending) {
    TIDAL_BC_ADD();
    rec = bnd.ntidal;
  }
  TIDAL_BC& r = bnd.tidalbc(rec);
  set_string(r, s);
  r.tidal = tidal;
  bnd.tidstrpending = !bnd.tidconpending;
  bnd.tidconpending = false;
  bnd.tidpendrec = bnd.tidstrpending ? rec : 0;
}

// The record that receives a legacy constituent block: the cell string's that waits for it, or
// a new one, which then waits for its cell string.
TIDAL_BC& legacy_block_record() {
  if (bnd.tidstrpending) return bnd.tidalbc(bnd.tidpendrec);
  TIDAL_BC_ADD();
  bnd.tidpendrec = bnd.ntidal;
  return bnd.tidalbc(bnd.ntidal);
}

// After a legacy block was read whole: a waiting cell string is now paired.
void legacy_block_read() {
  bnd.tidconpending = true;
  if (bnd.tidstrpending) {
    bnd.tidstrpending = false;
    bnd.tidconpending = false;
    bnd.tidpendrec = 0;
  }
}

}  // namespace

bool TIDAL_CARD_BLOCK() {
  NamedConstituents named;
  TextUnit& u = card_unit();
  for (int line = 1; line <= kLegacyBlockLines; ++line) {
    std::string item;
    const KeywordRead k = read_keyword(u, item);
    if (k == KeywordRead::End) return false;
    if (k == KeywordRead::Empty || is_comment_keyword(item)) continue;
    item = fixlen(item, 32);
    // The constituent's name follows "TIDAL_CONSTITUENT_" (18 characters); the end card has
    // "_END" there and stays for the card loop.
    const std::string tail = item.size() > 18 ? item.substr(18) : std::string();
    if (tail.rfind("_END", 0) == 0) {
      u.backspace();
      break;
    }
    const int idx = named.index(tail);
    if (idx == 0) {
      both("WARNING: Tidal constituent not recognized: " + item);
      both("         The line is ignored.");
      continue;
    }
    CardReread c = reread_card(u, CardMode::Line);
    float a = 0.0f, p = 0.0f;
    c.values.read(a).read(p);
    check_card_values(c, u);
    named.add(idx, a, p);
  }
  named.fill(legacy_block_record(), 1.0f, kDegToRad);
  con("Tidal Constituents read");
  return true;
}

void HARMONIC_CARD_BLOCK() {
  TextUnit& u = card_unit();
  std::vector<std::array<float, 3>> lines;  // amplitude, phase, speed
  for (int line = 1; line <= kLegacyBlockLines; ++line) {
    std::string item;
    const KeywordRead k = read_keyword(u, item);
    if (k == KeywordRead::End) break;
    if (k == KeywordRead::Empty || is_comment_keyword(item)) continue;
    if (keyword_is(fixlen(item, 32), {"HARMONICS_END", "HARMONIC_COMPONENTS_END"})) {
      u.backspace();
      break;
    }
    // The name is the line's first item, which the re-read passes as the keyword.
    CardReread c = reread_card(u, CardMode::Line);
    std::array<float, 3> v{};
    c.values.read(v[0]).read(v[1]).read(v[2]);
    check_finite_values(c);
    if (!c.values.ok() || c.values.last_null() || c.values.slash_seen()) {
      // Not a constituent: the block ends here and the card loop reports the line.
      u.backspace();
      break;
    }
    lines.push_back(v);
  }
  TIDAL_BC& r = legacy_block_record();
  const int n = static_cast<int>(lines.size());
  r.tidal = false;
  r.ncon = n;
  // Harmonic constituents have no names or nodal corrections; neutral ones keep the record
  // whole should a TIDAL_CELLSTRING card make it tidal.
  for (Array1<float>* a : {&r.tamp, &r.tspeed, &r.tphase, &r.tnodal, &r.teqarg}) a->resize(n);
  r.tnodal.fill(1.0f);
  r.teqarg.fill(0.0f);
  r.tname.resize(n);
  r.tname.fill("");
  for (int j = 1; j <= n; ++j) {
    const auto& v = lines[static_cast<size_t>(j - 1)];
    r.tamp(j) = v[0];
    r.tphase(j) = v[1] * kDegToRad;
    // The factor 180 (not 360) is how these speeds have always been read: 0.161 is M2's rate.
    r.tspeed(j) = v[2] * 180.0f * kDegToRad;
  }
  con("Harmonic components read");
}

void BOUND_CARDS(const std::string& keyword, bool& found) {
  found = true;
  if (keyword_is(keyword, {"BOUNDARY_VELOCITY_DAMPING", "VELOCITY_DAMPING"})) {
    card_value(bnd.veldamping, between(0.0, 100.0));
  } else if (keyword_is(keyword, {"BOUNDARY_BEGIN"})) {
    BOUND_BLOCK();
  } else if (keyword_is(keyword, {"QDRIVER_CELLSTRING"})) {
    FLUX_BC& r = cellstring_record<FLUX_BC>(FLUX_BC_ADD);
    r.datafile = r.idfile;
    r.datapath = r.idpath;
  } else if (keyword_is(keyword, {"TIDAL_CELLSTRING"})) {
    tidal_cellstring(true);
  } else if (keyword_is(keyword, {"HARMONIC_CELLSTRING"})) {
    tidal_cellstring(false);
  } else if (keyword_is(keyword, {"TIDAL_CONSTITUENTS_BEGIN"})) {
    // A block cut short by the end of the file pairs with nothing: its cell string, if one
    // waits, still lacks its constituents when the boundaries are set up.
    if (TIDAL_CARD_BLOCK()) {
      legacy_block_read();
    } else {
      bnd.tidconpending = true;
    }
  } else if (keyword_is(keyword, {"TIDAL_CONSTITUENTS_END"})) {
    // The end line of a legacy tidal block, left for the card loop.
  } else if (keyword_is(keyword, {"HARMONIC_BEGIN"})) {
    HARMONIC_CARD_BLOCK();
    legacy_block_read();
  } else if (keyword_is(keyword, {"TIDAL_CORRECTIONS"})) {
    if (bnd.ntidal == 0) {
      both("WARNING: TIDAL_CORRECTIONS without a tidal boundary");
      both("         The card is ignored.");
      return;
    }
    int status = 0;
    CARD_BOOLEAN(kCardUnit, bnd.tidalbc(bnd.ntidal).tidal, status);
  } else if (keyword_is(keyword, {"HDRIVER_CELLSTRING"})) {
    WSE_BC& r = cellstring_record<WSE_BC>(WSE_BC_ADD);
    r.datafile = r.idfile;
    r.datapath = r.idpath;
  } else if (keyword_is(keyword, {"MULTI_HDRIVER_CELLSTRING"})) {
    MULTI_WSE_BC& r = cellstring_record<MULTI_WSE_BC>(MULTI_WSE_BC_ADD);
    r.datafile = r.idfile;
    r.datapath = r.idpath;
  } else if (keyword_is(keyword, {"MULTI_VDRIVER_CELLSTRING", "MULTI_HVDRIVER_CELLSTRING"})) {
    MULTI_WSEVEL_BC& r = cellstring_record<MULTI_WSEVEL_BC>(MULTI_WSEVEL_BC_ADD);
    r.wsefile = r.velfile = r.idfile;
    r.wsepath = r.velpath = r.idpath;
  } else if (keyword_is(keyword, {"CROSS-SHORE_CELLSTRING", "CROSS_SHORE_CELLSTRING"})) {
    cellstring_record<CROSS_SHORE_BC>(CROSS_SHORE_BC_ADD);
  } else {
    found = false;
  }
}

void check_tidal_pairing() {
  if (bnd.tidstrpending) {
    const auto tf = [](bool b) { return b ? "T" : "F"; };
    fatal_stop(Channel::Both,
               {"ERROR: Missing tidal constituents for cell string",
                std::string("Tread= ") + tf(bnd.tidstrpending) + "  Tide_read=" + tf(bnd.tidconpending)},
               "");
  }
  // Constituents that never met a cell string are dropped, and only they: their records are
  // the tidal records without an ID file (every other way of making one names its file).
  int kept = 0;
  for (int k = 1; k <= bnd.ntidal; ++k) {
    if (is_blank(bnd.tidalbc(k).idfile)) continue;
    ++kept;
    if (kept != k) bnd.tidalbc(kept) = std::move(bnd.tidalbc(k));
  }
  const bool dropped = kept != bnd.ntidal;
  bnd.ntidal = kept;
  // A string paired with a block that named no constituent would hold its offset alone, a tide
  // silently lost.
  for (int k = 1; k <= bnd.ntidal; ++k) {
    const TIDAL_BC& t = bnd.tidalbc(k);
    if (t.ncon > 0) continue;
    fatal_stop(Channel::Both, {"ERROR: Missing tidal constituents for cell string",
                               "  Boundary ID file: " + rtrim(t.idfile) + "  ID: " + std::to_string(t.bndid)},
               "");
  }
  if (bnd.tidconpending || dropped) {
    DiagBlock log;
    both("WARNING: Missing cell string for tidal constituents");
    both("         Tidal constituents will be ignored.");
  }
  bnd.tidconpending = false;
  bnd.tidpendrec = 0;
}

void settle_start_date_values() {
  const NamedConstituents table;
  bool named = bnd.ntdbwse + bnd.ntdbwsevel > 0;  // database constituents take the year too
  for (int r = 1; r <= bnd.ntidal; ++r) {
    TIDAL_BC& t = bnd.tidalbc(r);
    if (t.tname.size() < t.ncon) continue;  // harmonic constituents: no names
    for (int j = 1; j <= t.ncon; ++j) {
      const int k = table.index(t.tname(j));
      if (k == 0) continue;
      t.tnodal(j) = table.nodal(k);
      t.teqarg(j) = table.eqarg(k) * kDegToRad;
      named = named || t.tidal;
    }
  }
  // Without a start year the constituents keep neutral corrections and their hours count from
  // the run's start, not from 1 January: the tide has its form but not its date.
  if (named && flow_time.startdate[0] < 1) {
    DiagBlock log;
    both("WARNING: No starting date given: tidal constituents use nodal factor 1.0 and equilibrium argument 0.0");
  }
  const double run_jday = flow_time.startjday;
  const auto unset = [](double v) { return std::abs(v + 999.0) < 1.0e-4; };
  for (int p = 1; p <= bnd.nparent; ++p) {
    PARENT_REC& rec = bnd.parentrec(p);
    if (!unset(rec.start_jday) && unset(rec.time_offset)) {
      rec.time_offset = parent_offset_hours(rec.start_jday, run_jday);
    } else if (unset(rec.start_jday) && !unset(rec.time_offset)) {
      rec.start_jday = parent_start_jday(rec.time_offset, run_jday);
    }
  }
}

}  // namespace tav
