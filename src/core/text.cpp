/*
 * Trims, cuts, pads and compares blank-padded text; rtrim does the trimming for trim, fixlen and
 * same_text, and first_chars builds the fixed-width fields that same_prefix compares.
 */
#include "core/text.h"

#include <cctype>

namespace tav {

namespace {
bool is_pad(char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\r' || c == '\n'; }
}  // namespace

std::string rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && is_pad(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && is_pad(s[b])) ++b;
  // When s is all blanks, b equals its size, where substr still gives an empty view rather than
  // throwing.
  return rtrim(s.substr(b));
}

// The cut comes before the trim: "AB  CD" at 4 gives "AB".
std::string fixlen(std::string_view s, size_t n) { return rtrim(s.substr(0, std::min(n, s.size()))); }

bool same_text(std::string_view a, std::string_view b) { return rtrim(a) == rtrim(b); }

std::string first_chars(std::string_view s, size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

bool same_prefix(std::string_view a, std::string_view b, size_t n) {
  return first_chars(a, n) == first_chars(b, n);
}

std::string pad(std::string_view s, size_t n) {
  std::string r(s);
  if (r.size() < n) r.resize(n, ' ');
  return r;
}

std::string to_upper(std::string_view s) {
  std::string r(s);
  // toupper is undefined for negative values other than EOF, so bytes above 127 need the cast
  // where char is signed.
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string to_lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool is_blank(std::string_view s) {
  for (char c : s)
    if (!is_pad(c)) return false;
  return true;
}

}  // namespace tav
