// Sequential unformatted record files: every record is its payload framed by a 4-byte count of
// the payload's bytes, written before and after it. Integers are 32-bit two's complement and
// reals IEEE single precision. The program's own files are little-endian whatever the machine;
// files that others write may be big-endian (counts and items alike), so both ends take the byte
// order as an argument. A record with no items is two counts of 0.
//
// The writer puts the file under a temporary name beside its target and renames it over the
// target only when every record is written, so a failed or abandoned write leaves the earlier
// file as it was. The reader takes a record only when both counts match the payload the caller
// expects: a damaged count is a failed read, never a huge allocation or a read past the end.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace tav {

enum class ByteOrder { Little, Big };

class RecordWriter {
 public:
  // Opens the temporary file beside `path`; ok() tells whether that worked.
  explicit RecordWriter(const std::string& path, ByteOrder order = ByteOrder::Little);
  // An uncommitted file's temporary is removed; the target is untouched.
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // False once anything failed (open, a write); later writes do nothing.
  bool ok() const { return ok_; }
  void ints(const int32_t* v, int n);
  void ints(std::initializer_list<int32_t> v) { ints(v.begin(), static_cast<int>(v.size())); }
  void reals(const float* v, int n);
  void reals(std::initializer_list<float> v) { reals(v.begin(), static_cast<int>(v.size())); }
  // Flushes, closes and renames the file over its target. False (the target untouched, the
  // temporary removed) when any write, the close or the rename failed.
  bool commit();

 private:
  void record(const unsigned char* payload, uint32_t bytes);
  std::string path_, temp_;
  std::vector<char> sbuf_;
  std::ofstream out_;
  std::vector<unsigned char> buf_;
  ByteOrder order_;
  bool ok_ = false;
  bool done_ = false;
};

class RecordReader {
 public:
  explicit RecordReader(const std::string& path, ByteOrder order = ByteOrder::Little);
  bool is_open() const { return in_.is_open(); }
  // The next record into v[0..n-1]: true when its payload is exactly n items and both counts say
  // so. After a false nothing more should be read: the position is undefined.
  bool ints(int32_t* v, int n);
  bool reals(float* v, int n);
  void close() { in_.close(); }

 private:
  bool record(unsigned char* payload, uint32_t bytes);
  std::vector<char> sbuf_;
  std::ifstream in_;
  std::vector<unsigned char> buf_;
  ByteOrder order_;
};

}  // namespace tav
