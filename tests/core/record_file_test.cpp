// Sequential unformatted record files: the framing byte by byte, reads that refuse damaged
// records, and writes that never leave a half-written file in place of an earlier one.
#include "core/record_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform.h"
#include "support/scratch.h"

namespace tav {
namespace {

using support::ScratchDir;

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string hex(const std::string& b) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : b) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

std::string unhex(const std::string& h) {
  std::string b;
  for (size_t k = 0; k + 1 < h.size(); k += 2) b += static_cast<char>(std::stoi(h.substr(k, 2), nullptr, 16));
  return b;
}

void write_bytes(const std::string& path, const std::string& b) { std::ofstream(path, std::ios::binary) << b; }

TEST(RecordFile, LittleEndianFramingOfIntsRealsAndEmptyRecords) {
  ScratchDir dir("rec");
  const std::string path = dir.path("a.bin");
  {
    RecordWriter w(path);
    ASSERT_TRUE(w.ok());
    w.ints({6});
    w.ints({-2, 258});
    w.ints(nullptr, 0);
    w.reals({1.0f, -0.5f});
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(hex(bytes_of(path)),
            "04000000" "06000000" "04000000"
            "08000000" "feffffff" "02010000" "08000000"
            "00000000" "00000000"
            "08000000" "0000803f" "000000bf" "08000000");
  EXPECT_FALSE(path_exists(temp_name_for(path)));

  RecordReader r(path);
  ASSERT_TRUE(r.is_open());
  int32_t one = 0, two[2] = {};
  float re[2] = {};
  EXPECT_TRUE(r.ints(&one, 1));
  EXPECT_EQ(one, 6);
  EXPECT_TRUE(r.ints(two, 2));
  EXPECT_EQ(two[0], -2);
  EXPECT_EQ(two[1], 258);
  EXPECT_TRUE(r.ints(nullptr, 0));
  EXPECT_TRUE(r.reals(re, 2));
  EXPECT_EQ(re[0], 1.0f);
  EXPECT_EQ(re[1], -0.5f);
  EXPECT_FALSE(r.ints(&one, 1));  // at the end
}

// Big-endian files (written elsewhere) frame and hold their items the other way round; a
// little-endian reader refuses them at the first count.
TEST(RecordFile, BigEndianFramingBothWays) {
  ScratchDir dir("rec");
  const std::string path = dir.path("b.bin");
  {
    RecordWriter w(path, ByteOrder::Big);
    w.ints({-2, 258});
    w.reals({1.0f});
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(hex(bytes_of(path)), "00000008" "fffffffe" "00000102" "00000008" "00000004" "3f800000" "00000004");
  RecordReader r(path, ByteOrder::Big);
  int32_t two[2] = {};
  float one = 0.0f;
  EXPECT_TRUE(r.ints(two, 2));
  EXPECT_EQ(two[0], -2);
  EXPECT_EQ(two[1], 258);
  EXPECT_TRUE(r.reals(&one, 1));
  EXPECT_EQ(one, 1.0f);
  RecordReader little(path);
  EXPECT_FALSE(little.ints(two, 2));
}

// Each damaged file is refused at the record concerned, without reading past what it holds.
TEST(RecordFile, DamagedRecordsAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    int n;  // items the caller expects
  } cases[] = {
      {"payload of another length", "08000000" "01000000" "02000000" "08000000", 1},
      {"trailing count differs", "04000000" "01000000" "05000000", 1},
      {"cut inside the payload", "08000000" "01000000", 2},
      {"cut before the trailing count", "04000000" "01000000", 1},
      {"huge count", "ffffffff" "01000000" "04000000", 1},
      {"empty file", "", 1},
  };
  ScratchDir dir("rec");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = dir.path("d.bin");
    write_bytes(path, unhex(k.bytes));
    RecordReader r(path);
    int32_t v[2] = {};
    EXPECT_FALSE(r.ints(v, k.n));
  }
  // A directory or nothing at all is no record file.
  EXPECT_FALSE(RecordReader(dir.path()).is_open());
  EXPECT_FALSE(RecordReader(dir.path("none.bin")).is_open());
}

// An earlier file survives a write that is abandoned or fails half-way: the new content goes to
// the temporary name, which is removed. /dev/full fails every write with "no space left".
TEST(RecordFile, FailedOrAbandonedWriteKeepsTheEarlierFile) {
  ScratchDir dir("rec");
  const std::string path = dir.path("c.bin");
  const std::string earlier = "earlier content";
  write_bytes(path, earlier);
  {
    RecordWriter w(path);
    w.ints({1, 2, 3});
  }  // abandoned without commit
  EXPECT_EQ(bytes_of(path), earlier);
  EXPECT_FALSE(path_exists(temp_name_for(path)));

  if (std::filesystem::exists("/dev/full")) {
    std::filesystem::create_symlink("/dev/full", temp_name_for(path));
    RecordWriter w(path);
    ASSERT_TRUE(w.ok());
    const std::vector<float> big(1 << 20, 1.0f);  // beyond the stream's buffer: the write itself fails
    w.reals(big.data(), static_cast<int>(big.size()));
    w.reals(big.data(), static_cast<int>(big.size()));
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(bytes_of(path), earlier);
    EXPECT_FALSE(std::filesystem::is_symlink(temp_name_for(path)));
  }

  // A directory where the file would go: the rename fails, even for root.
  const std::string dpath = dir.path("sub");
  std::filesystem::create_directory(dpath);
  RecordWriter w(dpath);
  w.ints({1});
  EXPECT_FALSE(w.commit());
  EXPECT_TRUE(std::filesystem::is_directory(dpath));
  EXPECT_FALSE(path_exists(temp_name_for(dpath)));
}

}  // namespace
}  // namespace tav
