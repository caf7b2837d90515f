// Fortran-style text input. A TextUnit is an open text file as a list of records with a cursor
// (read the next record, step back one, test the end). A ListReader performs one free-form
// ("list-directed") read statement: items separated by blanks or a comma, quoted texts, Fortran
// reals such as 1d3, null items (two commas) that leave their variable unchanged, repeat counts
// (3*0.5), and a slash that ends the list. A slash ends the list only where an item would begin:
// inside an unquoted item it is text, so a path such as grids/bay_grid.h5 reads whole.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class TextUnit {
 public:
  TextUnit() = default;
  // Opens a file and reads its records; false when it is no regular file or cannot be read
  // whole (a read error, or more than memory holds).
  bool open(const std::string& path);
  // A unit over text held in memory (tests, internal files).
  void open_text(std::string_view text, const std::string& name = "");
  void close();
  bool is_open() const { return open_; }
  const std::string& path() const { return path_; }

  // The next record (without its line end); false at the end of the file.
  bool read_record(std::string& rec);
  // Steps back one record; at the first record it does nothing.
  void backspace();
  void rewind() { pos_ = 0; }
  // Goes on after record `consumed` (0: from the first), as if the records before had been read.
  void skip_to(int consumed) { pos_ = std::min(recs_.size(), static_cast<size_t>(std::max(consumed, 0))); }
  bool at_eof() const { return pos_ >= recs_.size(); }
  // Records consumed so far (the number of the record last read).
  int position() const { return static_cast<int>(pos_); }
  int nrecords() const { return static_cast<int>(recs_.size()); }
  // Record k (1-based).
  const std::string& record(int k) const { return recs_.at(static_cast<size_t>(k - 1)); }
  // At most how many items free-format reads can still take from the records after the cursor
  // (a repeat count r* counts r, a comma one null item): a count that a file declares is checked
  // against it before anything is sized by that count.
  long long values_left() const;

 private:
  std::vector<std::string> recs_;
  size_t pos_ = 0;
  bool open_ = false;
  std::string path_;
};

// The numbered units of the program's text files (77 the control file, 88 a parent control file,
// ...), so that card handlers and card-value readers reach the file the card loop has open.
TextUnit& fortran_unit(int number);
// Closes every numbered unit (model_main's reset between runs).
void close_all_units();

// Status of a read: 0 every item read; -1 the input ended first; positive: an item could not be
// converted (letters where a number is expected).
constexpr int kReadOk = 0;
constexpr int kReadEnd = -1;
constexpr int kReadBadValue = 5010;

class ListReader {
 public:
  // Line mode: items come from this text only; running out gives status -1.
  explicit ListReader(std::string_view line);
  // File mode: the statement begins at the unit's next record; items missing on a record are
  // taken from the following ones, and every record looked at is consumed.
  explicit ListReader(TextUnit& unit);

  // Text item, kept to its first `width` characters (trailing blanks dropped).
  ListReader& read(std::string& s, size_t width = 200);
  ListReader& read(int& v);
  ListReader& read(long long& v);
  ListReader& read(float& v);
  ListReader& read(double& v);
  ListReader& read(bool& v);

  // From here on a real item that reads as NaN or as infinite (also beyond the range of the
  // variable) is a bad value: card values must be numbers a setting can take.
  ListReader& finite_only() {
    finite_only_ = true;
    return *this;
  }

  enum class Tok { Value, Null, Slash, End };

  int status() const { return status_; }
  bool ok() const { return status_ == kReadOk; }
  // The text of the item that could not be converted (status kReadBadValue), so that a message
  // can show the value as written.
  const std::string& bad_item() const { return bad_item_; }
  // At most how many items the statement can still take: the rest of its current record and, in
  // file mode, every record after it (TextUnit::values_left). A count read from the statement
  // is checked against it before anything is sized by that count.
  long long values_left() const;
  // What stands on the current record after the last item read (blank when it is used up, and
  // nothing while a repeat count r* still has values to give).
  std::string rest_of_record() const;
  // The list was ended by a slash: later reads leave their variables unchanged.
  bool slash_seen() const { return slash_; }
  // The last item read was null (its variable was left unchanged).
  bool last_null() const { return last_null_; }

 private:
  Tok next(std::string& text, bool& quoted);
  bool fetch_record();
  template <typename Assign>
  ListReader& read_item(Assign assign);
  template <typename T>
  ListReader& read_value(T& v, bool (*parse)(std::string_view, T&));
  bool active() const { return status_ == kReadOk && !slash_; }

  TextUnit* unit_ = nullptr;
  std::string rec_;
  size_t p_ = 0;
  bool have_rec_ = false;
  bool comma_ok_ = false;  // a value was just read: one comma may follow as its separator
  int repeat_left_ = 0;
  bool repeat_null_ = false;
  bool repeat_quoted_ = false;
  std::string repeat_text_;
  int status_ = kReadOk;
  bool slash_ = false;
  bool last_null_ = false;
  bool finite_only_ = false;
  std::string bad_item_;
};

// Conversions of one item, as a free-form read does them; false when the text is not a number.
bool parse_fortran_real(std::string_view s, double& v);
bool parse_fortran_real(std::string_view s, float& v);
bool parse_fortran_int(std::string_view s, long long& v);
bool parse_fortran_logical(std::string_view s, bool& v);

// An integer read from a fixed-width field, as an Iw edit descriptor with blanks ignored reads
// it: blanks anywhere are dropped, an all-blank field is 0, a leading sign is allowed; false
// for any other character.
bool read_fixed_int(std::string_view field, int& v);

}  // namespace tav
