// Code-to-word tables: the words that a card may give for a setting, each at the position of its
// code (solver names, projection words, derivative methods, limiters, advection schemes ...).
// A table is a module record's Array1<std::string>, whose indices are the codes, or a constant
// list of words whose codes count from 0.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cards/cards.h"
#include "core/array.h"
#include "core/text.h"

namespace tav {

namespace code_table_detail {
inline int first(const Array1<std::string>& t) { return t.lbound(); }
inline int last(const Array1<std::string>& t) { return t.ubound(); }
inline std::string_view at(const Array1<std::string>& t, int code) { return t(code); }
template <size_t N>
int first(const std::array<std::string_view, N>&) { return 0; }
template <size_t N>
int last(const std::array<std::string_view, N>&) { return static_cast<int>(N) - 1; }
template <size_t N>
std::string_view at(const std::array<std::string_view, N>& t, int code) { return t[static_cast<size_t>(code)]; }
}  // namespace code_table_detail

// The first code from `first` to `last` whose word matches: equal but for trailing blanks
// (prefix 0), or agreeing over the first `prefix` characters of both, blank-padded. -1 when none
// matches.
template <class Table>
int table_code(const Table& table, std::string_view word, size_t prefix, int first, int last) {
  for (int code = first; code <= last; ++code) {
    const std::string_view entry = code_table_detail::at(table, code);
    if (prefix == 0 ? same_text(word, entry) : same_prefix(word, entry, prefix)) return code;
  }
  return -1;
}
// The same over the whole table.
template <class Table>
int table_code(const Table& table, std::string_view word, size_t prefix = 0) {
  return table_code(table, word, prefix, code_table_detail::first(table), code_table_detail::last(table));
}

// The code of a card's option word as table_code finds it; a word that no entry from `first` to
// `last` matches stops the run naming the card and the word, and listing those entries.
template <class Table>
int card_table_code(const std::string& keyword, const Table& table, std::string_view word, size_t prefix, int first,
                    int last) {
  const int code = table_code(table, word, prefix, first, last);
  if (code >= 0) return code;
  std::string valid;
  for (int c = first; c <= last; ++c) valid += (valid.empty() ? "" : " ") + rtrim(code_table_detail::at(table, c));
  invalid_card_word(keyword, word, valid);
}
template <class Table>
int card_table_code(const std::string& keyword, const Table& table, std::string_view word, size_t prefix = 0) {
  return card_table_code(keyword, table, word, prefix, code_table_detail::first(table),
                         code_table_detail::last(table));
}

// The word of a code without trailing blanks, "" for a code outside the table.
template <class Table>
std::string table_word(const Table& table, int code) {
  if (code < code_table_detail::first(table) || code > code_table_detail::last(table)) return "";
  return rtrim(code_table_detail::at(table, code));
}

}  // namespace tav
