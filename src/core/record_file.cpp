/*
 * Writes and reads files of counted records, turning each 32-bit item into bytes of the chosen
 * order through put_u32 and get_u32. On both sides ints and reals convert between the caller's
 * array and the scratch buffer buf_, and the private record moves that buffer with its two counts.
 * The writer latches the first failure in ok_, and only commit renames the temporary file over the
 * target.
 */
#include "core/record_file.h"

#include <bit>
#include <cstdio>

#include "core/platform.h"

namespace tav {

namespace {

// Shifts fix the layout whatever the machine's own byte order: 12 is stored as 0C 00 00 00 for
// Little and, swapped first, as 00 00 00 0C for Big.
void put_u32(unsigned char* p, uint32_t u, ByteOrder order) {
  if (order == ByteOrder::Big) u = __builtin_bswap32(u);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

uint32_t get_u32(const unsigned char* p, ByteOrder order) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return order == ByteOrder::Big ? __builtin_bswap32(u) : u;
}

// The streams' buffer of 1 MiB: a 2500 x 2500 wave grid writes some 19 million records.
constexpr size_t kStreamBuffer = size_t{1} << 20;

}  // namespace

RecordWriter::RecordWriter(const std::string& path, ByteOrder order)
    : path_(path), temp_(temp_name_for(path)), sbuf_(kStreamBuffer), order_(order) {
  // The buffer is set before the open because libstdc++ ignores it on an open file; sbuf_ is
  // declared before out_, so it outlives the stream using it.
  out_.rdbuf()->pubsetbuf(sbuf_.data(), static_cast<std::streamsize>(sbuf_.size()));
  out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
  ok_ = out_.is_open();
}

RecordWriter::~RecordWriter() {
  if (done_) return;
  if (out_.is_open()) out_.close();
  std::remove(temp_.c_str());
}

void RecordWriter::record(const unsigned char* payload, uint32_t bytes) {
  if (!ok_) return;
  unsigned char count[4];
  put_u32(count, bytes, order_);
  out_.write(reinterpret_cast<const char*>(count), 4);
  if (bytes > 0) out_.write(reinterpret_cast<const char*>(payload), static_cast<std::streamsize>(bytes));
  out_.write(reinterpret_cast<const char*>(count), 4);
  if (!out_) ok_ = false;
}

void RecordWriter::ints(const int32_t* v, int n) {
  buf_.resize(static_cast<size_t>(n) * 4);
  for (int k = 0; k < n; ++k) put_u32(buf_.data() + 4 * k, static_cast<uint32_t>(v[k]), order_);
  record(buf_.data(), static_cast<uint32_t>(n) * 4u);
}

void RecordWriter::reals(const float* v, int n) {
  buf_.resize(static_cast<size_t>(n) * 4);
  for (int k = 0; k < n; ++k) put_u32(buf_.data() + 4 * k, std::bit_cast<uint32_t>(v[k]), order_);
  record(buf_.data(), static_cast<uint32_t>(n) * 4u);
}

bool RecordWriter::commit() {
  if (done_) return false;
  if (ok_) {
    out_.flush();
    // Buffered bytes may leave the stream only here, so a full disk can show up this late although
    // every record seemed to succeed.
    if (!out_) ok_ = false;
  }
  out_.close();
  if (out_.fail()) ok_ = false;
  // Set on success and failure alike: the destructor then does nothing and a second commit returns
  // false.
  done_ = true;
  if (!ok_) {
    std::remove(temp_.c_str());
    return false;
  }
  return commit_temp_file(temp_, path_);
}

RecordReader::RecordReader(const std::string& path, ByteOrder order) : sbuf_(kStreamBuffer), order_(order) {
  in_.rdbuf()->pubsetbuf(sbuf_.data(), static_cast<std::streamsize>(sbuf_.size()));
  // Only a regular file: a FIFO or a device in its place must not block the run.
  if (file_exists(path)) in_.open(path, std::ios::in | std::ios::binary);
}

bool RecordReader::record(unsigned char* payload, uint32_t bytes) {
  if (!in_.is_open()) return false;
  unsigned char count[4];
  // The leading count is checked before the payload is read, so a record of another length never
  // reaches the buffer: 3 items expected means a count of 12.
  if (!in_.read(reinterpret_cast<char*>(count), 4) || get_u32(count, order_) != bytes) return false;
  if (bytes > 0 && !in_.read(reinterpret_cast<char*>(payload), static_cast<std::streamsize>(bytes))) return false;
  return in_.read(reinterpret_cast<char*>(count), 4) && get_u32(count, order_) == bytes;
}

bool RecordReader::ints(int32_t* v, int n) {
  if (n < 0) return false;
  buf_.resize(static_cast<size_t>(n) * 4);
  if (!record(buf_.data(), static_cast<uint32_t>(n) * 4u)) return false;
  // Decoded only after both counts matched, so a failed read leaves v as it was.
  for (int k = 0; k < n; ++k) v[k] = static_cast<int32_t>(get_u32(buf_.data() + 4 * k, order_));
  return true;
}

bool RecordReader::reals(float* v, int n) {
  if (n < 0) return false;
  buf_.resize(static_cast<size_t>(n) * 4);
  if (!record(buf_.data(), static_cast<uint32_t>(n) * 4u)) return false;
  for (int k = 0; k < n; ++k) v[k] = std::bit_cast<float>(get_u32(buf_.data() + 4 * k, order_));
  return true;
}

}  // namespace tav
