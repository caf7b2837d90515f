// Fixed layouts written the way a Fortran edit descriptor writes them: right-aligned in their
// field, asterisks when the value does not fit, a minus sign on negative zero. Also the items of
// list-directed (free-form) output, which the model's progress lines use.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// Iw and Iw.m (at least m digits, zero-filled).
std::string fmt_I(long long n, int w, int m = 0);
// Fw.d
std::string fmt_F(double x, int w, int d);
// Ew.d (and Ew.dEe): 0.dddE+xx
std::string fmt_E(double x, int w, int d, int e = 0);
// ESw.d (and ESw.dEe): d.dddE+xx
std::string fmt_ES(double x, int w, int d, int e = 0);
// Aw: right-aligned when w exceeds the text, the leading w characters otherwise.
std::string fmt_A(std::string_view s, int w);

// One item of list-directed output, including its separating blank(s):
// a default integer (" " + I11), a single real (G16.9 form) or a double real (G25.17 form).
std::string list_item(int n);
std::string list_item(long long n);
std::string list_item(float x);
std::string list_item(double x);

}  // namespace tav
