#include "core/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <type_traits>

#include "core/platform.h"
#include "core/text.h"

namespace tav {

bool TextUnit::open(const std::string& path) {
  close();
  // Only a regular file: a FIFO or a device would block or never end.
  if (!file_exists(path)) return false;
  std::ifstream f(path, std::ios::in | std::ios::binary);
  if (!f) return false;
  try {
    std::string line;
    while (std::getline(f, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      recs_.push_back(std::move(line));
    }
  } catch (const std::bad_alloc&) {
    f.setstate(std::ios::badbit);  // a file too large for memory cannot be read either
  }
  if (f.bad()) {
    // A read error part-way would leave a file that looks shorter than it is.
    close();
    return false;
  }
  path_ = path;
  open_ = true;
  return true;
}

void TextUnit::open_text(std::string_view text, const std::string& name) {
  close();
  std::string t(text);
  std::istringstream in(t);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    recs_.push_back(std::move(line));
  }
  path_ = name;
  open_ = true;
}

void TextUnit::close() {
  recs_.clear();
  pos_ = 0;
  open_ = false;
  path_.clear();
}

bool TextUnit::read_record(std::string& rec) {
  if (pos_ >= recs_.size()) {
    rec.clear();
    return false;
  }
  rec = recs_[pos_++];
  return true;
}

void TextUnit::backspace() {
  if (pos_ > 0) --pos_;
}

namespace {

constexpr long long kManyValues = 1LL << 60;

// Items a free-format read can take from a record from position p on, added to n (capped).
long long add_record_values(std::string_view rec, size_t p, long long n) {
  while (p < rec.size() && n < kManyValues) {
    // A comma may close a null item: each counts as one more.
    for (; p < rec.size() && (rec[p] == ' ' || rec[p] == '\t' || rec[p] == ','); ++p) n += rec[p] == ',';
    const size_t start = p;
    while (p < rec.size() && rec[p] != ' ' && rec[p] != '\t' && rec[p] != ',') ++p;
    if (p == start) continue;
    const std::string_view item = rec.substr(start, p - start);
    long long r = 1;
    if (const size_t star = item.find('*'); star != std::string_view::npos && star > 0 && star <= 10 &&
        item.substr(0, star).find_first_not_of("0123456789") == std::string_view::npos)
      r = std::max(1LL, std::stoll(std::string(item.substr(0, star))));
    n = std::min(kManyValues, n + r);
  }
  return n;
}

}  // namespace

long long TextUnit::values_left() const {
  long long n = 0;
  for (size_t k = pos_; k < recs_.size() && n < kManyValues; ++k) n = add_record_values(recs_[k], 0, n);
  return n;
}

namespace {
std::map<int, TextUnit>& unit_table() {
  static std::map<int, TextUnit> units;
  return units;
}
}  // namespace

TextUnit& fortran_unit(int number) { return unit_table()[number]; }

void close_all_units() { unit_table().clear(); }

// ---------------------------------------------------------------------------------------------

bool parse_fortran_int(std::string_view s, long long& v) {
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  long long r = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    if (r > (LLONG_MAX - (s[i] - '0')) / 10) return false;
    r = r * 10 + (s[i] - '0');
  }
  v = neg ? -r : r;
  return true;
}

bool read_fixed_int(std::string_view field, int& v) {
  std::string digits;
  for (char c : field)
    if (c != ' ') digits.push_back(c);
  if (digits.empty()) {
    v = 0;
    return true;
  }
  long long r = 0;
  if (!parse_fortran_int(digits, r) || r < INT_MIN || r > INT_MAX) return false;
  v = static_cast<int>(r);
  return true;
}

namespace {

// Rewrites a Fortran real (1d3, 1.5-2, .5E+1) into C syntax; false when it is not one.
bool normalise_real(std::string_view s, std::string& out) {
  out.clear();
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
  std::string low = to_lower(s.substr(i));
  if (low == "inf" || low == "infinity" || low == "nan" || low.rfind("nan(", 0) == 0) {
    out += low.substr(0, 3) == "nan" ? "nan" : "inf";
    return true;
  }
  size_t ndig = 0;
  bool dot = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++ndig;
      out.push_back(c);
    } else if (c == '.' && !dot) {
      dot = true;
      out.push_back(c);
    } else {
      break;
    }
  }
  if (ndig == 0) return false;
  if (i == s.size()) return true;
  char c = s[i];
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
    ++i;
  } else if (c != '+' && c != '-') {
    return false;
  }
  out.push_back('e');
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
  size_t edig = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out.push_back(s[i]);
    ++edig;
  }
  return edig > 0;
}

}  // namespace

bool parse_fortran_real(std::string_view s, double& v) {
  std::string c;
  if (!normalise_real(s, c)) return false;
  errno = 0;
  char* end = nullptr;
  const double r = std::strtod(c.c_str(), &end);
  if (end != c.c_str() + c.size()) return false;
  v = r;
  return true;
}

bool parse_fortran_real(std::string_view s, float& v) {
  std::string c;
  if (!normalise_real(s, c)) return false;
  char* end = nullptr;
  const float r = std::strtof(c.c_str(), &end);
  if (end != c.c_str() + c.size()) return false;
  v = r;
  return true;
}

// ---------------------------------------------------------------------------------------------

ListReader::ListReader(std::string_view line) : rec_(line), have_rec_(true) {}

ListReader::ListReader(TextUnit& unit) : unit_(&unit) {}

long long ListReader::values_left() const {
  long long n = repeat_left_;
  if (have_rec_) n = add_record_values(rec_, p_, n);
  if (unit_) n = std::min(kManyValues, n + unit_->values_left());
  return n;
}

std::string ListReader::rest_of_record() const {
  if (!have_rec_ || repeat_left_ > 0 || p_ >= rec_.size()) return {};
  return rec_.substr(p_);
}

bool ListReader::fetch_record() {
  if (!unit_) return false;
  if (!unit_->read_record(rec_)) return false;
  p_ = 0;
  have_rec_ = true;
  return true;
}

ListReader::Tok ListReader::next(std::string& text, bool& quoted) {
  if (repeat_left_ > 0) {
    --repeat_left_;
    text = repeat_text_;
    quoted = repeat_quoted_;
    return repeat_null_ ? Tok::Null : Tok::Value;
  }
  if (!have_rec_ && !fetch_record()) return Tok::End;
  for (;;) {
    while (p_ < rec_.size() && (rec_[p_] == ' ' || rec_[p_] == '\t')) ++p_;
    if (p_ >= rec_.size()) {
      if (unit_ && fetch_record()) continue;
      return Tok::End;
    }
    const char c = rec_[p_];
    if (c == ',') {
      ++p_;
      if (comma_ok_) {
        comma_ok_ = false;
        continue;
      }
      return Tok::Null;
    }
    if (c == '/') return Tok::Slash;
    break;
  }
  // An item: quoted text, or everything up to a blank, a comma or the end of the record.
  text.clear();
  quoted = false;
  size_t start = p_;
  while (p_ < rec_.size() && rec_[p_] != ' ' && rec_[p_] != '\t' && rec_[p_] != ',' &&
         rec_[p_] != '\'' && rec_[p_] != '"')
    ++p_;
  std::string head = rec_.substr(start, p_ - start);
  // A repeat count r* before the value (or before nothing: r null values).
  int repeat = 1;
  if (auto star = head.find('*'); star != std::string::npos && star > 0) {
    long long r = 0;
    // A count beyond int would wrap to a small or negative one and silently read the item once;
    // left whole, the item fails to convert instead.
    if (parse_fortran_int(head.substr(0, star), r) && r > 0 && r <= INT_MAX && head[0] != '+' &&
        head[0] != '-') {
      repeat = static_cast<int>(r);
      head = head.substr(star + 1);
    }
  }
  if (head.empty() && p_ < rec_.size() && (rec_[p_] == '\'' || rec_[p_] == '"')) {
    const char q = rec_[p_++];
    quoted = true;
    for (;;) {
      if (p_ >= rec_.size()) break;  // an unterminated quote takes the rest of the record
      if (rec_[p_] == q) {
        if (p_ + 1 < rec_.size() && rec_[p_ + 1] == q) {
          text.push_back(q);
          p_ += 2;
          continue;
        }
        ++p_;
        break;
      }
      text.push_back(rec_[p_++]);
    }
  } else {
    // A quote inside an unquoted item is part of it.
    while (p_ < rec_.size() && rec_[p_] != ' ' && rec_[p_] != '\t' && rec_[p_] != ',') head.push_back(rec_[p_++]);
    text = head;
  }
  comma_ok_ = true;
  const bool null_value = text.empty() && !quoted;
  if (repeat > 1) {
    repeat_left_ = repeat - 1;
    repeat_text_ = text;
    repeat_quoted_ = quoted;
    repeat_null_ = null_value;
  }
  return null_value ? Tok::Null : Tok::Value;
}

// One item: a value is handed to `assign` (which returns false when it cannot convert it); a
// null item, a slash or the end of the input leave the variable as it was.
template <typename Assign>
ListReader& ListReader::read_item(Assign assign) {
  if (!active()) return *this;
  std::string text;
  bool quoted = false;
  last_null_ = false;
  switch (next(text, quoted)) {
    case Tok::Value:
      if (!assign(text, quoted)) {
        status_ = kReadBadValue;
        bad_item_ = text;
      }
      break;
    case Tok::Null:
      last_null_ = true;
      break;
    case Tok::Slash:
      slash_ = true;
      break;
    case Tok::End:
      status_ = kReadEnd;
      break;
  }
  return *this;
}

ListReader& ListReader::read(std::string& s, size_t width) {
  return read_item([&](const std::string& text, bool) {
    s = fixlen(text, width);
    return true;
  });
}

bool parse_fortran_logical(std::string_view s, bool& v) {
  const size_t i = (!s.empty() && s[0] == '.') ? 1 : 0;
  if (i >= s.size()) return false;
  const char c = static_cast<char>(s[i] | 0x20);
  if (c != 't' && c != 'f') return false;
  v = c == 't';
  return true;
}

// A numeric or logical item; quoted text is never a number.
template <typename T>
ListReader& ListReader::read_value(T& v, bool (*parse)(std::string_view, T&)) {
  return read_item([&](const std::string& text, bool quoted) {
    T r{};
    if (quoted || !parse(text, r)) return false;
    if constexpr (std::is_floating_point_v<T>) {
      if (finite_only_ && !std::isfinite(r)) return false;
    }
    v = r;
    return true;
  });
}

ListReader& ListReader::read(long long& v) { return read_value<long long>(v, parse_fortran_int); }
ListReader& ListReader::read(float& v) { return read_value<float>(v, parse_fortran_real); }
ListReader& ListReader::read(double& v) { return read_value<double>(v, parse_fortran_real); }
ListReader& ListReader::read(bool& v) { return read_value<bool>(v, parse_fortran_logical); }

ListReader& ListReader::read(int& v) {
  long long w = v;
  read(w);
  if (status_ == kReadOk && !last_null_ && !slash_) {
    if (w < INT_MIN || w > INT_MAX) {
      status_ = kReadBadValue;
      bad_item_ = std::to_string(w);
    } else
      v = static_cast<int>(w);
  }
  return *this;
}

}  // namespace tav
