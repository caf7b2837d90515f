/*
 * Splits blank-padded path text into directory, name and extension, and edits text fields in
 * place. The separator and dot searches run backwards from the trimmed length, so trailing padding
 * does not count. SPLIT_PATH does the full split, and path_in_flowdir uses only its directory
 * result to decide whether a name needs the prefix.
 */
#include "services/paths.h"

#include "core/text.h"

namespace tav {

namespace {
constexpr size_t kPathLen = 200;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Only the blank counts as padding in these fields (a trailing tab is text).
std::string rtrim_blanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}
}  // namespace

int TRIMMED_LENGTH(const std::string& text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

// The path is copied before the outputs are cleared, so an output may be the same string as path.
// For "run/grid.v2.dat", i is 4 and j is 12, which gives "run/", "grid.v2" and "dat".
void SPLIT_PATH(const std::string& path, std::string& dir, std::string& name, std::string& ext,
                size_t extlen) {
  const std::string p = path.substr(0, std::min(path.size(), kPathLen));
  const size_t n = static_cast<size_t>(TRIMMED_LENGTH(p));
  dir.clear();
  name.clear();
  ext.clear();
  size_t i = 0;  // 1-based position of the last separator, 0 for none
  for (size_t k = n; k >= 1; --k) {
    if (is_separator(p[k - 1])) {
      i = k;
      break;
    }
  }
  dir = rtrim_blanks(p.substr(0, i));
  // Also taken for a blank path, where both are 0.
  if (i == n) return;
  size_t j = 0;
  for (size_t k = n; k >= i + 1; --k) {
    if (p[k - 1] == '.') {
      j = k;
      break;
    }
  }
  if (j == 0) {
    name = rtrim_blanks(p.substr(i, n - i));
    return;
  }
  ext = rtrim_blanks(p.substr(j, std::min(n - j, extlen)));
  name = rtrim_blanks(p.substr(i, j - 1 - i));
}

// ext must not be the same string as name, because it is cleared before name is searched.
void PATH_EXT(const std::string& name, std::string& ext, size_t extlen) {
  const size_t n = static_cast<size_t>(TRIMMED_LENGTH(name));
  ext.clear();
  size_t k = 0;
  for (size_t q = n; q >= 1; --q) {
    if (is_separator(name[q - 1])) {
      k = q;
      break;
    }
  }
  if (n <= k) return;
  for (size_t j = n; j >= k + 1; --j) {
    if (name[j - 1] == '.') {
      ext = rtrim_blanks(name.substr(j, std::min(n - j, extlen)));
      return;
    }
  }
}

void BLANK_UNDERSCORES(std::string& text) {
  const int n = TRIMMED_LENGTH(text);
  for (int i = 0; i < n; ++i)
    if (text[static_cast<size_t>(i)] == '_') text[static_cast<size_t>(i)] = ' ';
}

void UPPERCASE(std::string& text) {
  const int n = TRIMMED_LENGTH(text);
  for (int i = 0; i < n; ++i) {
    char& c = text[static_cast<size_t>(i)];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

void LOWERCASE(std::string& text) {
  const int n = TRIMMED_LENGTH(text);
  for (int i = 0; i < n; ++i) {
    char& c = text[static_cast<size_t>(i)];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

void UNQUOTE(std::string& text) {
  const size_t n = static_cast<size_t>(TRIMMED_LENGTH(text));
  const size_t p = text.find('"');
  if (p == std::string::npos || p >= n) return;
  const size_t q = text.find('"', p + 1);
  if (q == std::string::npos || q >= n) return;
  // Adjacent quotes leave an empty text; leading blanks inside the quotes stay.
  text = rtrim_blanks(text.substr(p + 1, q - p - 1));
}

std::string path_in_flowdir(const std::string& name, const std::string& flowdir) {
  std::string dir, base, ext;
  SPLIT_PATH(name, dir, base, ext);
  if (!dir.empty()) return name;
  // No separator is inserted here, so flowdir must already end in one.
  return fixlen(rtrim(flowdir) + name, kPathLen);
}

}  // namespace tav
