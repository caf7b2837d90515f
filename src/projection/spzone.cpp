// State Plane zones by name, as coordinate-system descriptions write them (FLORIDA EAST ZONE,
// Florida_East_Zone), and their FIPS codes.
#include <string>

#include "core/text.h"
#include "projection/projection.h"
#include "services/paths.h"

namespace tav {

namespace {

struct SpZone {
  const char* name;  // upper case, words separated by one blank
  const char* code;
};

constexpr SpZone kSpZones[] = {
    {"ALASKA ZONE 1", "5001"},
    {"ALASKA ZONE 2", "5002"},
    {"ALASKA ZONE 3", "5003"},
    {"ALASKA ZONE 4", "5004"},
    {"ALASKA ZONE 5", "5005"},
    {"ALASKA ZONE 6", "5006"},
    {"ALASKA ZONE 7", "5007"},
    {"ALASKA ZONE 8", "5008"},
    {"ALASKA ZONE 9", "5009"},
    {"ALASKA ZONE 10", "5010"},
    {"ALABAMA EAST ZONE", "0101"},
    {"ALABAMA WEST ZONE", "0102"},
    {"ARIZONA EAST ZONE", "0201"},
    {"ARIZONA CENTRAL ZONE", "0202"},
    {"ARIZONA WEST ZONE", "0203"},
    {"ARKANSAS NORTH ZONE", "0301"},
    {"ARKANSAS SOUTH ZONE", "0302"},
    {"CALIFORNIA ZONE I", "0401"},
    {"CALIFORNIA ZONE II", "0402"},
    {"CALIFORNIA ZONE III", "0403"},
    {"CALIFORNIA ZONE IV", "0404"},
    {"CALIFORNIA ZONE V", "0405"},
    {"CALIFORNIA ZONE VI", "0406"},
    {"CALIFORNIA ZONE VII", "0407"},
    {"COLORADO NORTH ZONE", "0501"},
    {"COLORADO CENTRAL ZONE", "0502"},
    {"COLORADO SOUTH ZONE", "0503"},
    {"CONNECTICUT", "0600"},
    {"DELAWARE", "0700"},
    {"FLORIDA EAST ZONE", "0901"},
    {"FLORIDA WEST ZONE", "0902"},
    {"FLORIDA NORTH ZONE", "0903"},
    {"GEORGIA EAST ZONE", "1001"},
    {"GEORGIA WEST ZONE", "1002"},
    {"HAWAII ZONE 1", "5101"},
    {"HAWAII ZONE 2", "5102"},
    {"HAWAII ZONE 3", "5103"},
    {"HAWAII ZONE 4", "5104"},
    {"HAWAII ZONE 5", "5105"},
    {"IDAHO EAST ZONE", "1101"},
    {"IDAHO CENTRAL ZONE", "1102"},
    {"IDAHO WEST ZONE", "1103"},
    {"ILLINOIS EAST ZONE", "1201"},
    {"ILLINOIS WEST ZONE", "1202"},
    {"INDIANA EAST ZONE", "1301"},
    {"INDIANA WEST ZONE", "1302"},
    {"IOWA NORTH ZONE", "1401"},
    {"IOWA SOUTH ZONE", "1402"},
    {"KANSAS NORTH ZONE", "1501"},
    {"KANSAS SOUTH ZONE", "1502"},
    {"KENTUCKY NORTH ZONE", "1601"},
    {"KENTUCKY SOUTH ZONE", "1602"},
    {"LOUISIANA NORTH ZONE", "1701"},
    {"LOUISIANA SOUTH ZONE", "1702"},
    {"MAINE EAST ZONE", "1801"},
    {"MAINE WEST ZONE", "1802"},
    {"MARYLAND", "1900"},
    {"MASSACHUSETTS MAINLAND", "2001"},
    {"MASSACHUSETTS ISLAND", "2002"},
    {"MICHIGAN NORTH ZONE", "2111"},
    {"MICHIGAN CENTRAL ZONE", "2112"},
    {"MICHIGAN SOUTH ZONE", "2113"},
    {"MINNESOTA NORTH ZONE", "2201"},
    {"MINNESOTA CENTRAL ZONE", "2202"},
    {"MINNESOTA SOUTH ZONE", "2203"},
    {"MISSISSIPPI EAST ZONE", "2301"},
    {"MISSISSIPPI WEST ZONE", "2302"},
    {"MISSOURI EAST ZONE", "2401"},
    {"MISSOURI CENTRAL ZONE", "2402"},
    {"MISSOURI WEST ZONE", "2403"},
    {"MONTANA", "2500"},
    {"MONTANA NORTH ZONE", "2501"},
    {"MONTANA CENTRAL ZONE", "2502"},
    {"MONTANA SOUTH ZONE", "2503"},
    {"NEBRASKA", "2600"},
    {"NEBRASKA NORTH ZONE", "2601"},
    {"NEBRASKA SOUTH ZONE", "2602"},
    {"NEVADA EAST ZONE", "2701"},
    {"NEVADA CENTRAL ZONE", "2702"},
    {"NEVADA WEST ZONE", "2703"},
    {"NEW HAMPSHIRE", "2800"},
    {"NEW JERSEY", "2900"},
    {"NEW MEXICO EAST ZONE", "3001"},
    {"NEW MEXICO CENTRAL ZONE", "3002"},
    {"NEW MEXICO WEST ZONE", "3003"},
    {"NEW YORK EAST ZONE", "3101"},
    {"NEW YORK CENTRAL ZONE", "3102"},
    {"NEW YORK WEST ZONE", "3103"},
    {"NEW YORK LONG ISLAND ZONE", "3104"},
    {"NORTH DAKOTA NORTH ZONE", "3301"},
    {"NORTH DAKOTA SOUTH ZONE", "3302"},
    {"OHIO NORTH ZONE", "3401"},
    {"OHIO SOUTH ZONE", "3402"},
    {"OKLAHOMA NORTH ZONE", "3501"},
    {"OKLAHOMA SOUTH ZONE", "3502"},
    {"OREGON NORTH ZONE", "3601"},
    {"OREGON SOUTH ZONE", "3602"},
    {"PENNSYLVANIA NORTH ZONE", "3701"},
    {"PENNSYLVANIA SOUTH ZONE", "3702"},
    {"RHODE ISLAND", "3800"},
    {"SOUTH CAROLINA", "3900"},
    {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901"},
    {"SOUTH CAROLINA SOUTH ZONE (NAD27)", "3902"},
    {"SOUTH DAKOTA NORTH ZONE", "4001"},
    {"SOUTH DAKOTA SOUTH ZONE", "4002"},
    {"TENNESSEE", "4100"},
    {"TEXAS NORTH ZONE", "4201"},
    {"TEXAS NORTH CENTRAL ZONE", "4202"},
    {"TEXAS CENTRAL ZONE", "4203"},
    {"TEXAS SOUTH CENTRAL ZONE", "4204"},
    {"UTAH NORTH ZONE", "4301"},
    {"UTAH CENTRAL ZONE", "4302"},
    {"UTAH SOUTH ZONE", "4303"},
    {"VERMONT", "4400"},
    {"VIRGINIA NORTH ZONE", "4501"},
    {"VIRGINIA SOUTH ZONE", "4502"},
    {"WASHINGTON NORTH ZONE", "4601"},
    {"WASHINGTON SOUTH ZONE", "4602"},
    {"WEST VIRGINIA NORTH ZONE", "4701"},
    {"WEST VIRGINIA SOUTH ZONE", "4702"},
    {"WISCONSIN NORTH ZONE", "4801"},
    {"WISCONSIN CENTRAL ZONE", "4802"},
    {"WISCONSIN SOUTH ZONE", "4803"},
    {"WYOMING EAST ZONE", "4901"},
    {"WYOMING EAST CENTRAL ZONE", "4902"},
    {"WYOMING WEST CENTRAL ZONE", "4903"},
    {"WYOMING WEST ZONE", "4904"},
};

}  // namespace

void SPZONE_LOOKUP(const std::string& name, std::string& code) {
  std::string work = first_chars(name, 100);
  BLANK_UNDERSCORES(work);
  UPPERCASE(work);
  work = rtrim(work);  // leading blanks and doubled blanks still count
  if (work.empty()) return;
  for (const SpZone& z : kSpZones) {
    if (work == z.name) {
      code = z.code;
      return;
    }
  }
}

}  // namespace tav
