// Text helpers for the model's fixed-length, blank-padded fields. Strings are stored trimmed of
// trailing blanks; where behaviour depends on a field's length, cut to it where the text is read.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// Without trailing blanks (and tabs, NULs).
std::string rtrim(std::string_view s);
// Without leading and trailing blanks.
std::string trim(std::string_view s);
// The text as a field of n characters keeps: its first n characters, trailing blanks dropped.
std::string fixlen(std::string_view s, size_t n);
// Equal when they differ only by trailing blanks (Fortran character comparison).
bool same_text(std::string_view a, std::string_view b);
// Equal over the first n characters of both fields, blank-padded.
bool same_prefix(std::string_view a, std::string_view b, size_t n);
// The first n characters of s, blank-padded to n (for prefix tests such as "END_PARAMETERS").
std::string first_chars(std::string_view s, size_t n);
// Padded with blanks to n characters (for messages that print a whole fixed field).
std::string pad(std::string_view s, size_t n);
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);
// True when every character is a blank (or s is empty).
bool is_blank(std::string_view s);

}  // namespace tav
