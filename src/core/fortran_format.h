// Fixed layouts written the way a Fortran edit descriptor writes them: right-aligned in their
// field, asterisks when the value does not fit, a minus sign on negative zero. Also the items of
// list-directed (free-form) output, which the model's progress lines use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// A write of `count` items through a format whose repeated group holds `per_record` of them
// (16F7.3, 17(1X,F8.3), 16I5): item(k) formats item k = 1..count, and sink(record) takes each
// record. The format is used again from its group on a new record each time the group is used up
// (format reversion); the last record ends after the last item; no items give one empty record.
template <typename Item, typename Sink>
void fmt_records(int count, int per_record, Item&& item, Sink&& sink) {
  if (per_record < 1) per_record = 1;
  std::string rec;
  for (int k = 1; k <= count; ++k) {
    rec += item(k);
    if (k % per_record == 0 && k < count) {
      sink(rec);
      rec.clear();
    }
  }
  sink(rec);
}

// The same records as a list.
template <typename Item>
std::vector<std::string> fmt_records(int count, int per_record, Item&& item) {
  std::vector<std::string> out;
  fmt_records(count, per_record, item, [&out](const std::string& r) { out.push_back(r); });
  return out;
}

}  // namespace tav
