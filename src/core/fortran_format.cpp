#include "core/fortran_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tav {

namespace {

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// Inf and NaN as gfortran writes them in a field of w.
std::string non_finite(double x, int w) {
  if (std::isnan(x)) return w >= 3 ? right("NaN", w) : stars(w);
  const bool neg = std::signbit(x);
  if (w >= 9 || (!neg && w >= 8)) return right(std::string(neg ? "-" : "") + "Infinity", w);
  if (w >= 4 || (!neg && w >= 3)) return right(std::string(neg ? "-" : "") + "Inf", w);
  return stars(w);
}

// Mantissa digits and decimal exponent of |x| rounded to `sig` significant digits:
// |x| = 0.d1d2...dsig * 10^exp.
void decimal_digits(double ax, int sig, std::string& digits, int& exp10) {
  if (ax == 0.0) {
    digits.assign(static_cast<size_t>(sig), '0');
    exp10 = 0;
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, ax);  // d.ddd e±xx
  digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  exp10 = std::atoi(p + 1) + 1;
}

std::string exponent_part(int ex, int e) {
  const int ae = std::abs(ex);
  const char sign = ex < 0 ? '-' : '+';
  if (e > 0) {
    std::string d = std::to_string(ae);
    if (static_cast<int>(d.size()) > e) return "";  // does not fit
    return std::string("E") + sign + std::string(static_cast<size_t>(e) - d.size(), '0') + d;
  }
  if (ae <= 99) {
    char b[8];
    std::snprintf(b, sizeof b, "E%c%02d", sign, ae);
    return b;
  }
  if (ae <= 999) {
    char b[8];
    std::snprintf(b, sizeof b, "%c%03d", sign, ae);
    return b;
  }
  return "";
}

}  // namespace

std::string fmt_I(long long n, int w, int m) {
  std::string d = std::to_string(n < 0 ? -static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n));
  if (n == 0 && m == 0) d = w > 0 && m == 0 ? "0" : "";
  if (static_cast<int>(d.size()) < m) d = std::string(static_cast<size_t>(m) - d.size(), '0') + d;
  if (n < 0) d = "-" + d;
  return right(d, w);
}

std::string fmt_F(double x, int w, int d) {
  if (!std::isfinite(x)) return non_finite(x, w);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%#.*f", d, std::fabs(x));  // F w.0 keeps its point
  std::string s = buf;
  const bool neg = std::signbit(x);
  if (neg) s = "-" + s;
  if (static_cast<int>(s.size()) > w && d > 0) {
    // The optional leading zero goes first when the field is tight (with no decimals it is the
    // only digit and stays).
    const size_t z = neg ? 1 : 0;
    if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') s.erase(z, 1);
  }
  return right(s, w);
}

std::string fmt_E(double x, int w, int d, int e) {
  if (!std::isfinite(x)) return non_finite(x, w);
  std::string digits;
  int ex = 0;
  decimal_digits(std::fabs(x), d > 0 ? d : 1, digits, ex);
  if (d == 0) digits.clear();
  if (x == 0.0) ex = 0;
  std::string ep = exponent_part(ex, e);
  if (ep.empty()) return stars(w);
  std::string s = std::string(std::signbit(x) ? "-" : "") + "0." + digits + ep;
  if (static_cast<int>(s.size()) > w) {
    const size_t z = std::signbit(x) ? 1 : 0;
    s.erase(z, 1);
  }
  return right(s, w);
}

std::string fmt_ES(double x, int w, int d, int e) {
  if (!std::isfinite(x)) return non_finite(x, w);
  std::string digits;
  int ex = 0;
  decimal_digits(std::fabs(x), d + 1, digits, ex);
  if (x == 0.0) ex = 1;
  std::string ep = exponent_part(ex - 1, e);
  if (ep.empty()) return stars(w);
  std::string s = std::string(std::signbit(x) ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + ep;
  return right(s, w);
}

std::string fmt_A(std::string_view s, int w) {
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<size_t>(w)));
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + std::string(s);
}

namespace {
// G editing with `sig` significant digits in a field of w (list output). Single reals take a
// two-digit exponent (E+dd, 4 columns); doubles a three-digit one (E+ddd, 5 columns).
std::string list_g(double x, int w, int sig, int expdigits) {
  const int slot = expdigits + 2;
  if (!std::isfinite(x)) return non_finite(x, w);
  const double ax = std::fabs(x);
  std::string digits;
  int ex = 0;
  decimal_digits(ax, sig, digits, ex);
  if (ax == 0.0) ex = 1;
  if (ax != 0.0 && (ex < 0 || ex > sig)) return fmt_ES(x, w, sig - 1, expdigits == 2 ? 0 : expdigits);
  // F form with sig significant digits, then 4 blanks where the exponent would stand.
  const int dec = sig - ex;
  std::string s;
  if (dec > 0) {
    s = digits.substr(0, static_cast<size_t>(ex)) + "." + digits.substr(static_cast<size_t>(ex));
  } else {
    s = digits + ".";
  }
  if (ex <= 0) s = "0" + s;
  if (std::signbit(x)) s = "-" + s;
  return right(s, w - slot) + std::string(static_cast<size_t>(slot), ' ');
}
}  // namespace

std::string list_item(int n) { return " " + fmt_I(n, 11); }
std::string list_item(long long n) { return " " + fmt_I(n, 20); }
std::string list_item(float x) { return " " + list_g(static_cast<double>(x), 16, 9, 2); }
std::string list_item(double x) { return " " + list_g(x, 25, 17, 3); }

}  // namespace tav
