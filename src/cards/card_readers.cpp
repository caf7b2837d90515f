#include "cards/card_readers.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <tuple>

#include "cards/bound_id_parse.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "cards/unitconv.h"
#include "services/paths.h"

namespace tav {

namespace {

// Keyword and a file (and, when asked, a dataset path) read again from the file; false on failure.
bool read_file_items(TextUnit& u, std::string& keyword, std::string& file, std::string* path) {
  CardReread c = reread_card(u, CardMode::File);
  keyword = c.keyword;
  file.clear();
  c.values.read(file, kCardTextLen);
  if (path) c.values.read(*path, kCardTextLen);
  return c.values.ok() && !c.values.slash_seen() && !is_blank(file);
}

}  // namespace

void CARD_SCALAR(int unit, std::string_view defunit, std::string_view intunit, float& value, int& status,
                 const CardRange& range) {
  // Text past column 200 is lost.
  CardReread c = reread_card(fortran_unit(unit), CardMode::Line, kCardTextLen);
  const std::string& keyword = c.keyword;
  ListReader& r = c.values;
  std::string word;
  float v = value;
  r.read(v);
  const bool have_value = r.ok() && !r.last_null() && !r.slash_seen();
  r.read(word, 10);
  status = r.status();
  if (!have_value) {
    check_finite_values(c);
    // The variable keeps its previous content: converting it again would change a value that
    // was already stored in the internal unit.
    both("WARNING: Could not read TAV-Flow Control file card");
    both(rtrim(keyword));
    return;
  }
  if (status == kReadEnd || word.empty() || word[0] == ' ' || word[0] == '!' || word[0] == '#')
    word = std::string(defunit);
  const float given = v;
  int u1 = 0, k1 = 0, s1 = 0, u2 = 0, k2 = 0, s2 = 0;
  UNIT_LOOKUP(word, u1, k1, s1);
  UNIT_LOOKUP(intunit, u2, k2, s2);
  // The conversion's own lines say what is wrong with the word; this one says where it stands.
  if (s1 != 0 || s2 != 0 || k1 != k2)
    both("ERROR: Could not convert the value of card " + rtrim(keyword) + " from " + rtrim(word) + " to " +
         std::string(intunit));
  UNITCONV_SCAL(word, intunit, v);
  if (!std::isfinite(v)) {
    // Finite as written, beyond single precision once converted (3e38 years in hours).
    fatal_stop(Channel::Both, {fmt::format("ERROR: The value of card {} is out of range once converted to {}: {} {}",
                                           rtrim(keyword), intunit, given, rtrim(word))});
  }
  check_card_range(keyword, v, range, intunit, fmt::format("{} {}", given, rtrim(word)));
  value = v;
}

std::string trailing_unit_word(const CardReread& card) {
  ListReader r(card.values.rest_of_record());
  std::string word;
  r.read(word, 10);
  double number = 0.0;
  if (!r.ok() || r.last_null() || r.slash_seen() || word.empty() || word[0] == '!' || word[0] == '#' ||
      parse_fortran_real(word, number))
    return {};
  return word;
}

namespace {

template <typename T>
void convert_values(const std::string& keyword, std::string_view word, std::string_view defunit,
                    std::string_view intunit, T* values, size_t n) {
  const std::string from(word.empty() ? defunit : word);
  int u1 = 0, k1 = 0, s1 = 0, u2 = 0, k2 = 0, s2 = 0;
  UNIT_LOOKUP(from, u1, k1, s1);
  UNIT_LOOKUP(intunit, u2, k2, s2);
  if (s1 != 0 || s2 != 0 || k1 != k2)
    both("ERROR: Could not convert the values of card " + rtrim(keyword) + " from " + from + " to " +
         std::string(intunit));
  // Factor and offset in the values' own precision, as UNITCONV_SCAL has them for a float.
  T factor = 1, offset = 0;
  UNITCONV_COEF(from, intunit, factor, offset);
  for (size_t k = 0; k < n; ++k) {
    const T given = values[k];
    values[k] = given * factor + offset;
    if (!std::isfinite(values[k])) {
      fatal_stop(Channel::Both, {fmt::format("ERROR: The value of card {} is out of range once converted to {}: {} {}",
                                             rtrim(keyword), intunit, given, from)});
    }
  }
}

}  // namespace

void convert_card_values(const std::string& keyword, std::string_view word, std::string_view defunit,
                         std::string_view intunit, double* values, size_t n) {
  convert_values(keyword, word, defunit, intunit, values, n);
}
void convert_card_values(const std::string& keyword, std::string_view word, std::string_view defunit,
                         std::string_view intunit, float* values, size_t n) {
  convert_values(keyword, word, defunit, intunit, values, n);
}

void CARD_BOOLEAN(int unit, bool& value, int& status) {
  status = 0;
  CardReread c = reread_card(fortran_unit(unit), CardMode::File);
  const std::string& keyword = c.keyword;
  std::string word;
  c.values.read(word, kKeywordLen);
  if (!c.values.ok()) {
    status = -1;
    both("WARNING: Could not read TAV-Flow Control file card");
    both(rtrim(keyword));
    return;
  }
  if (word.compare(0, 2, "ON") == 0) {
    value = true;
  } else if (word.compare(0, 3, "OFF") == 0) {
    value = false;
  } else {
    status = -2;
    both("WARNING: Invalid value for card");
    both(rtrim(keyword));
    both("Value must be either ON or OFF");
  }
}

void CARD_DATASET(int unit, std::string_view deffile, std::string_view dir, std::string& file, std::string& path) {
  TextUnit& u = fortran_unit(unit);
  std::string keyword, item;
  if (!read_file_items(u, keyword, item, nullptr))
    fatal_stop(Channel::Both, {"ERROR: Could not read dataset card ", rtrim(keyword)});
  std::string d, name, ext;
  SPLIT_PATH(item, d, name, ext, 10);
  if (ext.empty()) {
    // A dataset inside the default file.
    path = item;
    file = std::string(deffile);
    return;
  }
  if (ext.compare(0, 2, "h5") == 0) {
    std::string p = path;
    if (!read_file_items(u, keyword, item, &p))
      fatal_stop(Channel::Both, {"ERROR: Could not read dataset card ", rtrim(keyword)});
    path = p;
  }
  file = item;
  if (!file_exists(file)) {
    file = fixlen(rtrim(dir) + file, kCardTextLen);
    if (!file_exists(file))
      fatal_stop(Channel::Both, {"ERROR: Could not find file " + rtrim(file), rtrim(keyword)});
  }
}

namespace {
// Three integers in fixed columns of a keyword-wide field (kKeywordLen characters) that begins
// w1 columns before the line's first sep: widths w1, 2 and 2, one separator column between them.
// False when the slice would begin before the line or a field holds anything but digits, a sign
// and blanks.
bool read_columns(const std::string& line, char sep, size_t w1, int& a, int& b, int& c) {
  const size_t p = line.find(sep);
  if (p == std::string::npos || p < w1) return false;
  const std::string f = first_chars(std::string_view(line).substr(p - w1), kKeywordLen);
  return read_fixed_int(f.substr(0, w1), a) && read_fixed_int(f.substr(w1 + 1, 2), b) &&
         read_fixed_int(f.substr(w1 + 4, 2), c);
}
}  // namespace

void CARD_DATETIME(int unit, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  const CardReread c = reread_card(fortran_unit(unit), CardMode::Line, kCardTextLen);
  const std::string& line = c.line;
  const auto fail = [&](const std::string& what) {
    fatal_stop(Channel::Console, {what + " on card " + rtrim(c.keyword), ""}, "", false);
  };
  int y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0;
  if (!read_columns(line, '-', 4, y, mo, dd)) fail("ERROR: Could not read date");
  if (!read_columns(line, ':', 2, h, mi, s)) fail("ERROR: Could not read time");
  // A digit just before the columns is a field longer than they hold (a year 2147483647 would
  // read as 3647): the date or time as written is refused whole.
  for (const auto& [sep, width, what] : {std::tuple{'-', size_t{4}, "date"}, std::tuple{':', size_t{2}, "time"}}) {
    const size_t p = line.find(sep);
    if (p > width && std::isdigit(static_cast<unsigned char>(line[p - width - 1]))) {
      const size_t b = line.find_last_of(' ', p) == std::string::npos ? 0 : line.find_last_of(' ', p) + 1;
      const size_t e = line.find(' ', p);
      fail(std::string("ERROR: Invalid ") + what + " " + line.substr(b, e == std::string::npos ? e : e - b));
    }
  }
  // A date the calendar does not hold would be turned silently into another one.
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1 || mo < 1 || mo > 12 || dd < 1 || dd > kDays[mo - 1] || (mo == 2 && dd == 29 && !leap))
    fail("ERROR: Invalid date " + std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(dd));
  if (h < 0 || h > 24 || mi < 0 || mi > 59 || s < 0 || s > 59 || (h == 24 && (mi > 0 || s > 0)))
    fail("ERROR: Invalid time " + std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s));
  year = y;
  month = mo;
  day = dd;
  hour = h;
  minute = mi;
  second = s;
}

void CARD_BOUNDARY_ID(std::string_view dir, std::string& file, std::string& idtext, int& id) {
  CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::File);
  const std::string& keyword = c.keyword;
  std::string f, text;
  c.values.read(f, kCardTextLen).read(text, kCardTextLen);
  if (!c.values.ok() || c.values.slash_seen() || is_blank(f)) {
    fatal_stop(Channel::Console, {"ERROR: Could not read boundary ID card", rtrim(keyword)});
  }
  std::string d, name, ext;
  SPLIT_PATH(f, d, name, ext, 10);
  if (!file_exists(f) && d.empty()) f = fixlen(rtrim(dir) + rtrim(f), kCardTextLen);
  if (!file_exists(f)) {
    fatal_stop(Channel::Console, {"ERROR: Could not find Boundary ID file", rtrim(f)}, kPressAnyKeyAtMargin);
  }
  file = f;
  idtext = text;
  ext = to_lower(ext);
  if (ext == "h5") {
    BOUND_ID_PARSE(idtext, id);
  } else if (ext == "2dm" || ext == "bid") {
    int v = 0;
    ListReader ri(idtext);
    ri.read(v);
    if (!ri.ok() || ri.last_null() || ri.slash_seen()) {
      fatal_stop(Channel::Console, {"ERROR: Invalid boundary ID: " + rtrim(idtext), rtrim(keyword)});
    }
    id = v;
  } else {
    fatal_stop(Channel::Console, {"ERROR: Unsupported Boundary ID File type", "  File must be *.h5, *.2dm, or *.bid"},
               "  Press any key to continue");
  }
}

}  // namespace tav
