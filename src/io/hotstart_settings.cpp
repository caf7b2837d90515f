// The hot-start settings: how the run starts (cold, or from an initial-condition file) and when
// it writes its own hot-start file; their cards and the lines of the run summary.
#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "io/io.h"
#include "services/calendar.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

// Assigning a fresh record drops whatever earlier cards had set, so this has to run before any
// card is read. The file name is joined without adding a separator, so flowdir must already be set
// and end in its own; a later change of flowdir does not reach hs_file.
void HOTSTART_DEFAULT() {
  hotstart = HOTSTART_SETTINGS{};
  hotstart.hs_file = rtrim(run_files.flowdir) + "Hot_Start.h5";
}

// The keyword is taken as known at the start and only the last else takes that back, so a card
// whose value is turned down still counts as found. When a card is repeated, the later one
// overwrites the earlier.
void HOTSTART_CARDS(const std::string& keyword, bool& found) {
  found = true;
  HOTSTART_SETTINGS& h = hotstart;
  int status = 0;
  if (keyword_is(keyword, {"INITIAL_STARTUP_FILE", "INITIAL_CONDITION_FILE"})) {
    std::string name;
    card_word(name, kCardTextLen);
    const std::string upper = to_upper(name);
    // Only the beginning of the word is compared, in upper case: "none" and "Default.h5" both
    // choose a cold start.
    if (upper.rfind("DEFAULT", 0) == 0 || upper.rfind("NONE", 0) == 0) {
      h.ic_file = "NONE";
      h.cold_start = true;
    } else {
      h.cold_start = false;
      h.ic_file = path_in_flowdir(name, run_files.flowdir);
    }
  } else if (keyword_is(keyword, {"INITIAL_CONDITION_TIME"})) {
    CARD_SCALAR(kCardUnit, "hrs", "hrs", h.ic_time, status);
    // The later of the two time cards decides: hours clear the flag that a date card set, though
    // ic_date keeps its old values.
    h.ic_date_given = false;
  } else if (keyword_is(keyword, {"INITIAL_CONDITION_DATE_TIME"})) {
    auto& d = h.ic_date;
    CARD_DATETIME(kCardUnit, d[0], d[1], d[2], d[3], d[4], d[5]);
    h.ic_date_given = true;
    // Formed again by OUTPUT_INIT, once the start date is final.
    double jd = 0.0;
    DATETIME2JDAY(d[0], d[1], d[2], d[3], d[4], d[5], jd);
    // Days become hours: a date 1.5 days after the start gives 36. The difference is taken in
    // double and narrowed only afterwards, since large day numbers would lose their hours in a
    // float.
    h.ic_time = static_cast<float>((jd - flow_time.startjday) * 24.0);
  } else if (keyword_is(keyword, {"HOT_START_OUTPUT_FILE"})) {
    std::string name;
    card_word(name, kCardTextLen);
    h.hs_file = path_in_flowdir(name, run_files.flowdir);
  } else if (keyword_is(keyword, {"HOT_START_TIME"})) {
    CARD_SCALAR(kCardUnit, "hrs", "hrs", h.hs_time, status, at_least(0.0));
    h.hs_single_on = h.hs_out_on = true;
  } else if (keyword_is(keyword, {"AUTO_HOT_START_INTERVAL", "HOT_START_INTERVAL"})) {
    CARD_SCALAR(kCardUnit, "hrs", "hrs", h.hs_interval, status);
    // A remainder by zero is not a number, and a negative interval recurs at every step.
    if (h.hs_interval > 0.0f) {
      h.hs_recurring_on = h.hs_out_on = true;
    } else {
      // hs_out_on is left as it stands, because a single output from HOT_START_TIME may depend on
      // it.
      h.hs_recurring_on = false;
      DiagBlock log;
      for (const std::string& l : {"WARNING: The hot-start interval on card " + rtrim(keyword) + " is not positive:" +
                                       list_item(h.hs_interval),
                                   std::string("  No recurring hot-start file will be written.")}) {
        con(l);
        diag(l);
      }
    }
  } else {
    found = false;
  }
}

void HOTSTART_SUMMARY() {
  const HOTSTART_SETTINGS& h = hotstart;
  // The lines are gathered first so that the console and the diagnostics get the same text in the
  // same order; the empty one sets the block apart.
  std::vector<std::string> lines = {"", h.cold_start ? "Cold Start" : "Hot Start"};
  if (h.hs_out_on) {
    lines.push_back("  Writing Hot Start File");
    if (h.hs_single_on) lines.push_back("    Hot Start Output Time: " + fmt_F(h.hs_time, 8, 2));
    if (h.hs_recurring_on) lines.push_back("    Hot Start Recurring Interval: " + fmt_F(h.hs_interval, 8, 2));
  }
  DiagBlock log;
  for (const std::string& l : lines) {
    con(l);
    diag(l);
  }
}

}  // namespace tav
