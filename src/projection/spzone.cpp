// State Plane zones by name, as coordinate-system descriptions write them (FLORIDA EAST ZONE,
// Florida_East_Zone), their FIPS codes and the UTM zones they span.
#include <iterator>
#include <string>
#include <vector>

#include "core/text.h"
#include "projection/projection.h"
#include "services/paths.h"

namespace tav {

namespace {

// One row of the fixed table. The members point at string literals, so the table needs no set-up
// at run time, and SPZONE_TABLE makes the string copies that callers see. Only the name being
// looked up is normalised, never the row: a name entered here in lower case, with an underscore or
// with a trailing blank could not be found.
struct SpZone {
  const char* name;  // upper case, words separated by one blank
  // Text rather than a number, because the leading zero belongs to the code: Alabama East is
  // "0101", while the integer literal 0101 would be octal and mean 65.
  const char* code;
  // UTM zones whose 6-degree bands the zone's area of use (in PROJ's database) overlaps; Alaska
  // zones 1 and 9 and California zone VII keep the values the program has always listed.
  const char* utmzones;
};

// SPZONE_TABLE keeps this order and SPZONE_LOOKUP takes the first equal name, so a second row with
// the same name would never be reached. The rows are sorted neither by code nor strictly by name
// (Alaska's 5001 comes before Alabama's 0101, and Hawaii's 5101 stands between Georgia and Idaho),
// which rules out a binary search. A name must be entered in full, including endings such as
// "(NAD27)".
constexpr SpZone kSpZones[] = {
    {"ALASKA ZONE 1", "5001", "8 & 9"},
    {"ALASKA ZONE 2", "5002", "6 & 7"},
    {"ALASKA ZONE 3", "5003", "6"},
    {"ALASKA ZONE 4", "5004", "5 & 6"},
    {"ALASKA ZONE 5", "5005", "5"},
    {"ALASKA ZONE 6", "5006", "4 & 5"},
    {"ALASKA ZONE 7", "5007", "3 & 4"},
    {"ALASKA ZONE 8", "5008", "2 & 3"},
    {"ALASKA ZONE 9", "5009", ""},
    {"ALASKA ZONE 10", "5010", "59 & 60 & 1 & 2 & 3"},
    {"ALABAMA EAST ZONE", "0101", "16"},
    {"ALABAMA WEST ZONE", "0102", "16"},
    {"ARIZONA EAST ZONE", "0201", "12"},
    {"ARIZONA CENTRAL ZONE", "0202", "12"},
    {"ARIZONA WEST ZONE", "0203", "11 & 12"},
    {"ARKANSAS NORTH ZONE", "0301", "15 & 16"},
    {"ARKANSAS SOUTH ZONE", "0302", "15"},
    {"CALIFORNIA ZONE I", "0401", "10 & 11"},
    {"CALIFORNIA ZONE II", "0402", "10 & 11"},
    {"CALIFORNIA ZONE III", "0403", "10 & 11"},
    {"CALIFORNIA ZONE IV", "0404", "10 & 11"},
    {"CALIFORNIA ZONE V", "0405", "10 & 11"},
    {"CALIFORNIA ZONE VI", "0406", "11"},
    {"CALIFORNIA ZONE VII", "0407", ""},
    {"COLORADO NORTH ZONE", "0501", "12 & 13"},
    {"COLORADO CENTRAL ZONE", "0502", "12 & 13"},
    {"COLORADO SOUTH ZONE", "0503", "12 & 13"},
    {"CONNECTICUT", "0600", "18 & 19"},
    {"DELAWARE", "0700", "18"},
    {"FLORIDA EAST ZONE", "0901", "17"},
    {"FLORIDA WEST ZONE", "0902", "17"},
    {"FLORIDA NORTH ZONE", "0903", "16 & 17"},
    {"GEORGIA EAST ZONE", "1001", "17"},
    {"GEORGIA WEST ZONE", "1002", "16 & 17"},
    {"HAWAII ZONE 1", "5101", "4 & 5"},
    {"HAWAII ZONE 2", "5102", "4 & 5"},
    {"HAWAII ZONE 3", "5103", "4"},
    {"HAWAII ZONE 4", "5104", "4"},
    {"HAWAII ZONE 5", "5105", "4"},
    {"IDAHO EAST ZONE", "1101", "12"},
    {"IDAHO CENTRAL ZONE", "1102", "11 & 12"},
    {"IDAHO WEST ZONE", "1103", "11"},
    {"ILLINOIS EAST ZONE", "1201", "16"},
    {"ILLINOIS WEST ZONE", "1202", "15 & 16"},
    {"INDIANA EAST ZONE", "1301", "16"},
    {"INDIANA WEST ZONE", "1302", "16"},
    {"IOWA NORTH ZONE", "1401", "14 & 15"},
    {"IOWA SOUTH ZONE", "1402", "14 & 15"},
    {"KANSAS NORTH ZONE", "1501", "13 & 14 & 15"},
    {"KANSAS SOUTH ZONE", "1502", "13 & 14 & 15"},
    {"KENTUCKY NORTH ZONE", "1601", "16 & 17"},
    {"KENTUCKY SOUTH ZONE", "1602", "16 & 17"},
    {"LOUISIANA NORTH ZONE", "1701", "15"},
    {"LOUISIANA SOUTH ZONE", "1702", "15 & 16"},
    {"MAINE EAST ZONE", "1801", "19"},
    {"MAINE WEST ZONE", "1802", "19"},
    {"MARYLAND", "1900", "17 & 18"},
    {"MASSACHUSETTS MAINLAND", "2001", "18 & 19"},
    {"MASSACHUSETTS ISLAND", "2002", "19"},
    {"MICHIGAN NORTH ZONE", "2111", "15 & 16 & 17"},
    {"MICHIGAN CENTRAL ZONE", "2112", "16 & 17"},
    {"MICHIGAN SOUTH ZONE", "2113", "16 & 17"},
    {"MINNESOTA NORTH ZONE", "2201", "14 & 15 & 16"},
    {"MINNESOTA CENTRAL ZONE", "2202", "14 & 15"},
    {"MINNESOTA SOUTH ZONE", "2203", "14 & 15"},
    {"MISSISSIPPI EAST ZONE", "2301", "16"},
    {"MISSISSIPPI WEST ZONE", "2302", "15 & 16"},
    {"MISSOURI EAST ZONE", "2401", "15 & 16"},
    {"MISSOURI CENTRAL ZONE", "2402", "15"},
    {"MISSOURI WEST ZONE", "2403", "15"},
    {"MONTANA", "2500", "11 & 12 & 13"},
    {"MONTANA NORTH ZONE", "2501", "11 & 12 & 13"},
    {"MONTANA CENTRAL ZONE", "2502", "11 & 12 & 13"},
    {"MONTANA SOUTH ZONE", "2503", "11 & 12 & 13"},
    {"NEBRASKA", "2600", "13 & 14 & 15"},
    {"NEBRASKA NORTH ZONE", "2601", "13 & 14"},
    {"NEBRASKA SOUTH ZONE", "2602", "13 & 14 & 15"},
    {"NEVADA EAST ZONE", "2701", "11"},
    {"NEVADA CENTRAL ZONE", "2702", "11"},
    {"NEVADA WEST ZONE", "2703", "11"},
    {"NEW HAMPSHIRE", "2800", "18 & 19"},
    {"NEW JERSEY", "2900", "18"},
    {"NEW MEXICO EAST ZONE", "3001", "13"},
    {"NEW MEXICO CENTRAL ZONE", "3002", "13"},
    {"NEW MEXICO WEST ZONE", "3003", "12 & 13"},
    {"NEW YORK EAST ZONE", "3101", "18"},
    {"NEW YORK CENTRAL ZONE", "3102", "18"},
    {"NEW YORK WEST ZONE", "3103", "17 & 18"},
    {"NEW YORK LONG ISLAND ZONE", "3104", "18 & 19"},
    {"NORTH DAKOTA NORTH ZONE", "3301", "13 & 14"},
    {"NORTH DAKOTA SOUTH ZONE", "3302", "13 & 14"},
    {"OHIO NORTH ZONE", "3401", "16 & 17"},
    {"OHIO SOUTH ZONE", "3402", "16 & 17"},
    {"OKLAHOMA NORTH ZONE", "3501", "13 & 14 & 15"},
    {"OKLAHOMA SOUTH ZONE", "3502", "14 & 15"},
    {"OREGON NORTH ZONE", "3601", "10 & 11"},
    {"OREGON SOUTH ZONE", "3602", "10 & 11"},
    {"PENNSYLVANIA NORTH ZONE", "3701", "17 & 18"},
    {"PENNSYLVANIA SOUTH ZONE", "3702", "17 & 18"},
    {"RHODE ISLAND", "3800", "19"},
    {"SOUTH CAROLINA", "3900", "17"},
    {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901", "17"},
    {"SOUTH CAROLINA SOUTH ZONE (NAD27)", "3902", "17"},
    {"SOUTH DAKOTA NORTH ZONE", "4001", "13 & 14"},
    {"SOUTH DAKOTA SOUTH ZONE", "4002", "13 & 14"},
    {"TENNESSEE", "4100", "15 & 16 & 17"},
    {"TEXAS NORTH ZONE", "4201", "13 & 14"},
    {"TEXAS NORTH CENTRAL ZONE", "4202", "13 & 14 & 15"},
    {"TEXAS CENTRAL ZONE", "4203", "13 & 14 & 15"},
    {"TEXAS SOUTH CENTRAL ZONE", "4204", "13 & 14 & 15"},
    {"UTAH NORTH ZONE", "4301", "11 & 12"},
    {"UTAH CENTRAL ZONE", "4302", "11 & 12"},
    {"UTAH SOUTH ZONE", "4303", "11 & 12"},
    {"VERMONT", "4400", "18 & 19"},
    {"VIRGINIA NORTH ZONE", "4501", "17 & 18"},
    {"VIRGINIA SOUTH ZONE", "4502", "17 & 18"},
    {"WASHINGTON NORTH ZONE", "4601", "10 & 11"},
    {"WASHINGTON SOUTH ZONE", "4602", "10 & 11"},
    {"WEST VIRGINIA NORTH ZONE", "4701", "17 & 18"},
    {"WEST VIRGINIA SOUTH ZONE", "4702", "17"},
    {"WISCONSIN NORTH ZONE", "4801", "15 & 16"},
    {"WISCONSIN CENTRAL ZONE", "4802", "15 & 16"},
    {"WISCONSIN SOUTH ZONE", "4803", "15 & 16"},
    {"WYOMING EAST ZONE", "4901", "13"},
    {"WYOMING EAST CENTRAL ZONE", "4902", "12 & 13"},
    {"WYOMING WEST CENTRAL ZONE", "4903", "12 & 13"},
    {"WYOMING WEST ZONE", "4904", "12"},
};

}  // namespace

// Returns a new vector whose strings own their text, so a caller may change or keep its copy
// without touching the fixed rows.
std::vector<SPZONE_REC> SPZONE_TABLE() {
  std::vector<SPZONE_REC> table;
  table.reserve(std::size(kSpZones));
  // Ten characters hold two zones of two digits ("16 & 17" takes seven) but not three. "59 & 60 &
  // 1 & 2 & 3" is cut to "59 & 60 & ", and the trim then drops the last blank. An ampersand at the
  // end therefore marks a list that was cut short; an empty list stays empty.
  for (const SpZone& z : kSpZones)
    table.push_back({z.name, z.code, rtrim(first_chars(z.utmzones, 10))});
  return table;
}

// Brings the name to the form of the table rows, then compares whole names in table order:
// "Florida_East_Zone" becomes "FLORIDA EAST ZONE" and gives "0901". A miss is not reported, so a
// caller that needs to notice one must put a known value in `code` before the call.
void SPZONE_LOOKUP(const std::string& name, std::string& code) {
  // The steps below edit their argument in place, so they work on a copy. The cut cannot harm a
  // valid name, since the table's names are far shorter than 100 characters.
  std::string work = first_chars(name, 100);
  // This has to come before the trim, so that an underscore at the end is dropped as a blank would
  // be: "Montana_" ends as "MONTANA". Two underscores in a row become two blanks and match no row.
  BLANK_UNDERSCORES(work);
  UPPERCASE(work);
  work = rtrim(work);  // leading blanks and doubled blanks still count
  // No row has an empty name, so this only saves building the table for a search that must fail.
  if (work.empty()) return;
  // Each lookup builds the whole table again. The temporary vector lives until the loop ends, so
  // `z` stays valid throughout.
  for (const SPZONE_REC& z : SPZONE_TABLE()) {
    // The whole name must be equal, not just its beginning. That keeps "MONTANA" (2500) apart from
    // "MONTANA NORTH ZONE" (2501), and it also means that "FLORIDA EAST" without "ZONE" is not
    // found.
    if (work == z.name) {
      code = z.code;
      return;
    }
  }
}

}  // namespace tav
