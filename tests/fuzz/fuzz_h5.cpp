// HDF5 files of the fuzzing inputs, written from a recipe through the HDF5 library, and the
// mutations that damage a recipe before it is written (and the bytes after).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fuzz_gen.h"

namespace tav::fuzz {

namespace {

// Fixed little-endian types keep the file's bytes independent of the machine that writes them. For
// Str this gives a text type of one byte, so write_dset copies H5T_C_S1 itself and sets a length.
hid_t file_type_of(Kind k) {
  switch (k) {
    case Kind::I32: return H5T_STD_I32LE;
    case Kind::F32: return H5T_IEEE_F32LE;
    case Kind::F64: return H5T_IEEE_F64LE;
    case Kind::U8: return H5T_STD_U8LE;
    case Kind::I64: return H5T_STD_I64LE;
    case Kind::Str: return H5T_C_S1;
  }
  // Reached only by a value that is none of the enumerators.
  return H5T_IEEE_F32LE;
}

// Object creation without modification times: the same recipe gives the same bytes, whatever
// the clock.
hid_t untimed(hid_t cls) {
  // The caller closes the returned list. The class must be one that creates objects, such as a
  // group or a dataset, because the time setting belongs to those.
  const hid_t p = H5Pcreate(cls);
  H5Pset_obj_track_times(p, false);
  return p;
}

// Links whose missing parents are made on the way (without a kind).
hid_t with_parents() {
  const hid_t p = H5Pcreate(H5P_LINK_CREATE);
  H5Pset_create_intermediate_group(p, 1);
  return p;
}

// Stores one value as an array of length 1. Any type letter other than 's' and 'd' is written as a
// 32-bit integer.
void write_attr(hid_t obj, const Attr& a) {
  const hsize_t one = 1;
  const hid_t sp = H5Screate_simple(1, &one, nullptr);
  if (a.type == 's') {
    const hid_t t = H5Tcopy(H5T_C_S1);
    // The size counts the terminating zero, so an empty text still has size 1; the library refuses
    // a string type of size 0.
    H5Tset_size(t, a.text.size() + 1);
    const hid_t id = H5Acreate2(obj, a.name.c_str(), t, sp, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(id, t, a.text.c_str());
    H5Aclose(id);
    H5Tclose(t);
  } else if (a.type == 'd') {
    const hid_t id = H5Acreate2(obj, a.name.c_str(), H5T_IEEE_F64LE, sp, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(id, H5T_NATIVE_DOUBLE, &a.number);
    H5Aclose(id);
  } else {
    // Numbers beyond an int are clipped as a writer would store them.
    const double clipped = std::isnan(a.number) ? 0.0 : std::clamp(a.number, -2147483648.0, 2147483647.0);
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. Not-a-number is tested apart, since std::clamp would hand it back unchanged.
    const int v = static_cast<int>(clipped);
    const hid_t id = H5Acreate2(obj, a.name.c_str(), H5T_STD_I32LE, sp, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(id, H5T_NATIVE_INT, &v);
    H5Aclose(id);
  }
  H5Sclose(sp);
}

void write_text_dset(hid_t loc, const char* name, const std::string& text) {
  const hid_t t = H5Tcopy(H5T_C_S1);
  H5Tset_size(t, text.size() + 1);
  const hsize_t one = 1;
  const hid_t sp = H5Screate_simple(1, &one, nullptr);
  const hid_t dcpl = untimed(H5P_DATASET_CREATE);
  const hid_t d = H5Dcreate2(loc, name, t, sp, H5P_DEFAULT, dcpl, H5P_DEFAULT);
  H5Pclose(dcpl);
  H5Dwrite(d, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.c_str());
  H5Dclose(d);
  H5Sclose(sp);
  H5Tclose(t);
}

// Opens the group first, because an earlier child may already have made it as a missing parent. A
// failed open is the normal path for a new group, and a group that cannot be made is passed over.
void write_group(hid_t file, const Group& g) {
  if (!g.present) return;
  hid_t id = H5Gopen2(file, g.path.c_str(), H5P_DEFAULT);
  if (id < 0) {
    const hid_t gcpl = untimed(H5P_GROUP_CREATE), lcpl = with_parents();
    id = H5Gcreate2(file, g.path.c_str(), lcpl, gcpl, H5P_DEFAULT);
    H5Pclose(gcpl);
    H5Pclose(lcpl);
  }
  if (id < 0) return;
  if (!g.kind.empty()) write_attr(id, {"Grouptype", 's', 0.0, g.kind});
  for (const Attr& a : g.attrs) write_attr(id, a);
  H5Gclose(id);
}

// Turns the recipe's shape into a dataspace and its values into one buffer. A dataset that the
// library refuses to create is left out, and the rest of the recipe is still written.
void write_dset(hid_t file, const Dset& d) {
  if (!d.present) return;
  // Without explicit dims the length follows the values, so a cleared list gives a dataset of
  // extent 0.
  std::vector<hsize_t> dims = d.dims.empty() ? std::vector<hsize_t>{d.values.size()} : d.dims;
  const hid_t sp = d.scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
  hid_t type = d.kind == Kind::Str ? H5Tcopy(H5T_C_S1) : H5Tcopy(file_type_of(d.kind));
  // The 16 bytes must match the stride and the limit of the text buffer below: 15 characters and a
  // zero for each value.
  if (d.kind == Kind::Str) H5Tset_size(type, 16);
  const hid_t dcpl = untimed(H5P_DATASET_CREATE), lcpl = with_parents();
  // Chunked storage is allocated only when data arrive, so an extent of 2^40 values costs almost
  // no disk space.
  if (d.huge) {
    std::vector<hsize_t> chunk(dims.size(), 1);
    chunk.back() = 1024;
    H5Pset_chunk(dcpl, static_cast<int>(chunk.size()), chunk.data());
  }
  const hid_t ds = H5Dcreate2(file, d.path.c_str(), type, sp, lcpl, dcpl, H5P_DEFAULT);
  if (ds >= 0 && !d.huge) {
    // H5Dwrite reads as many elements as the shape declares, not as many as the recipe holds, so
    // the buffer is sized from dims. Dims of 2 x 3 with 5 values need 6 entries, and the last
    // stays 0.
    size_t n = 1;
    for (hsize_t x : dims) n *= static_cast<size_t>(x);
    // A scalar dataset has one element whatever dims still says. With no values at all, a single 0
    // is written.
    if (d.scalar) n = 1;
    if (d.kind == Kind::Str) {
      std::vector<char> buf(n * 16, '\0');
      for (size_t k = 0; k < n && k < d.values.size(); ++k) std::snprintf(&buf[k * 16], 16, "%g", d.values[k]);
      H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    } else {
      std::vector<double> v(n, 0.0);
      for (size_t k = 0; k < n && k < d.values.size(); ++k) v[k] = d.values[k];
      // Values beyond the stored type are clipped by the conversion, as a writer would store them.
      H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    }
  }
  if (ds >= 0) H5Dclose(ds);
  H5Pclose(dcpl);
  H5Pclose(lcpl);
  H5Tclose(type);
  H5Sclose(sp);
}

}  // namespace

// Leaves dims empty, so that the length is taken when the file is written and follows any later
// change of the values.
Dset dset(const char* path, Kind kind, std::vector<double> values) {
  Dset d;
  d.path = path;
  d.kind = kind;
  d.values = std::move(values);
  return d;
}

// The process ID keeps parallel processes apart, and index with tag keeps apart the files of one
// process. An empty TMPDIR counts as unset.
std::string scratch_h5(long index, const std::string& tag) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/tav_fuzz_" + std::to_string(::getpid()) + "_" +
         std::to_string(index) + tag + ".h5";
}

// Writes the undamaged layout first, then changes bytes and cuts the length in memory. Returns an
// empty string when the scratch file cannot be created.
std::string h5_bytes(const H5Recipe& h, const std::string& scratch) {
  // Failed calls are expected here, such as opening a group that is not there yet. Without this
  // line the library would print an error stack for each of them.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const hid_t f = H5Fcreate(scratch.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (f < 0) return "";
  write_text_dset(f, "File Type", h.file_type);
  {
    const hsize_t one = 1;
    const hid_t sp = H5Screate_simple(1, &one, nullptr);
    const hid_t dcpl = untimed(H5P_DATASET_CREATE);
    const hid_t d = H5Dcreate2(f, "File Version", H5T_IEEE_F32LE, sp, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    H5Pclose(dcpl);
    const float v = 2.0f;
    H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &v);
    H5Dclose(d);
    H5Sclose(sp);
  }
  for (const Group& g : h.groups) write_group(f, g);
  for (const Dset& d : h.dsets) write_dset(f, d);
  // The file must be closed before it is read back, because the library may hold data in memory
  // until then.
  H5Fclose(f);
  std::ifstream in(scratch, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  ::unlink(scratch.c_str());
  std::string bytes = s.str();
  // Positions are drawn before the file's size is known and are wrapped to it: position 10000 in a
  // file of 6000 bytes changes byte 4000.
  for (const auto& [pos, b] : h.byte_changes)
    if (!bytes.empty()) bytes[pos % bytes.size()] = static_cast<char>(b);
  // A length at or beyond the end leaves the file whole, 0 empties it, and a negative one means no
  // cut.
  if (h.truncate_at >= 0 && static_cast<size_t>(h.truncate_at) < bytes.size()) bytes.resize(static_cast<size_t>(h.truncate_at));
  return bytes;
}

// Values are appended by step, then cell, then component, which is the row-major order that dims
// declares. Changing the nesting of the loops would scramble the data without an error.
void add_olva_dataset(H5Recipe& h, const std::string& path, const char* units, int components, int cells,
                      const std::vector<double>& times, const std::function<double(int, int, int)>& value) {
  Group g{path, components == 2 ? "DATASET VECTOR" : "DATASET SCALAR", {}};
  g.attrs = {{"Data Type", 'i', 0.0, ""}, {"DatasetCompression", 'i', 0.0, ""}, {"DatasetUnits", 's', 0.0, units},
             {"TimeUnits", 's', 0.0, "Hours"}, {"Reftime", 'd', 0.0, ""}};
  if (components == 2) {
    g.attrs.push_back({"DatasetLocationI", 'i', 0.0, ""});
    g.attrs.push_back({"DatasetLocationJ", 'i', 0.0, ""});
    g.attrs.push_back({"LocalCoords", 'i', 1.0, ""});
  } else {
    g.attrs.push_back({"DatasetLocation", 'i', 0.0, ""});
  }
  h.groups.push_back(g);
  // A negative count is taken as 0, which leaves an extent of 0 and a minimum and maximum of 0 for
  // each step.
  const int n = std::max(cells, 0);
  const hsize_t steps = times.size();
  Dset values = dset((path + "/Values").c_str(), Kind::F32);
  values.dims = components == 2 ? std::vector<hsize_t>{steps, static_cast<hsize_t>(n), 2}
                                 : std::vector<hsize_t>{steps, static_cast<hsize_t>(n)};
  Dset t = dset((path + "/Times").c_str(), Kind::F64, times), mins = dset((path + "/Mins").c_str(), Kind::F32),
       maxs = dset((path + "/Maxs").c_str(), Kind::F32);
  for (hsize_t k = 0; k < steps; ++k) {
    double lo = 0.0, hi = 0.0;
    for (int c = 0; c < n; ++c) {
      for (int m = 0; m < components; ++m) {
        const double v = value(static_cast<int>(k), c, m);
        values.values.push_back(v);
        // The first value seeds both bounds, which cover the components together. Not-a-number in
        // first place stays in both; in a later place it is passed over, since its comparisons are
        // false.
        lo = c == 0 && m == 0 ? v : std::min(lo, v);
        hi = c == 0 && m == 0 ? v : std::max(hi, v);
      }
    }
    mins.values.push_back(lo);
    maxs.values.push_back(hi);
  }
  for (const Dset& d : {values, t, mins, maxs}) h.dsets.push_back(d);
}

// Ten of the thirteen draws change one dataset; the others damage bytes, length or kinds. A recipe
// without datasets can only draw those three.
void mutate_h5(Rng& r, H5Recipe& h, const std::string& focus) {
  std::vector<Dset*> chosen;
  for (Dset& d : h.dsets)
    if (d.present && (focus.empty() || d.path.find(focus) != std::string::npos)) chosen.push_back(&d);
  // When nothing matches the focus, all datasets are taken, absent ones included; a change to an
  // absent one leaves the file as it was.
  if (chosen.empty())
    for (Dset& d : h.dsets) chosen.push_back(&d);
  switch (r.below(chosen.empty() ? 3 : 13)) {
    case 0:  // bytes flipped, set or cleared, anywhere in the file
      for (size_t k = 0, m = 1 + r.below(6); k < m; ++k)
        h.byte_changes.emplace_back(r.next(), static_cast<unsigned char>(r.below(256)));
      return;
    case 1:  // cut short, at any length
      h.truncate_at = static_cast<long>(r.below(16000));
      return;
    case 2:  // another file type, or a group of another kind, or missing
      if (r.chance(0.3) || h.groups.empty()) {
        h.file_type = r.chance(0.5) ? "Olvb" : "";
      } else {
        Group& g = h.groups[r.below(h.groups.size())];
        if (r.chance(0.3)) {
          // The datasets below must go too, or write_dset would make the group again as a missing
          // parent.
          g.present = false;
          for (Dset& d : h.dsets)
            if (d.path.rfind(g.path + "/", 0) == 0) d.present = false;
        } else {
          static const std::vector<std::string> kKinds = {"DATASET VECTOR", "DATASET SCALAR", "GRID", "", "Generic",
                                                          "MULTI DATASETS"};
          g.kind = pick(r, kKinds);
        }
      }
      return;
    default:
      break;
  }
  mutate_dset(r, *chosen[r.below(chosen.size())]);
}

// Changes the recipe only, and repeated calls add up: a dataset given a huge extent in one round
// can lose its values in the next.
void mutate_dset(Rng& r, Dset& d) {
  switch (r.below(10)) {
    case 0: d.present = false; break;
    // The 6 is the number of enumerators in Kind, and the draw may return the kind it had.
    case 1: d.kind = static_cast<Kind>(r.below(6)); break;
    case 2: {  // one value more or fewer, or none
      const size_t how = r.below(3);
      if (how == 0) d.values.push_back(d.values.empty() ? 1.0 : d.values.back());
      if (how == 1 && !d.values.empty()) d.values.pop_back();
      if (how == 2) d.values.clear();
      // Only the last extent follows the new count: 1 x 12 with one value more becomes 1 x 13.
      if (!d.dims.empty()) d.dims.back() = d.values.size();
      break;
    }
    case 3: {  // a declared extent far beyond the file, nothing stored
      static const hsize_t kHuge[] = {1u << 20, 1u << 26, 2147483647u, 2147483648u, 1ull << 40};
      d.huge = true;
      // The table holds extents on both sides of the largest signed 32-bit integer. The values
      // stay in the recipe, but write_dset writes none while huge is set.
      const hsize_t n = kHuge[r.below(5)];
      if (d.dims.empty()) d.dims = {n};
      else d.dims[r.below(d.dims.size())] = n;
      break;
    }
    case 4: {  // another rank
      const size_t how = r.below(3);
      if (how == 0) d.scalar = true;
      if (how == 1) d.dims = {d.values.size(), 1};
      if (how == 2) d.dims = {1, 1, d.values.size()};
      break;
    }
    case 5:
    case 6: {  // values at the edges: non-numbers, huge, negative, zero
      static const double kv[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 3e38, -3e38, 1e39, 0.0, -1.0, -999.0,
                                  2147483648.0, 1e-45, 1e10, -99999.0, 1e30};
      for (size_t k = 0, n = 1 + r.below(3); k < n && !d.values.empty(); ++k)
        d.values[r.below(d.values.size())] = kv[r.below(sizeof kv / sizeof kv[0])];
      break;
    }
    case 7:  // out of order: reversed, or a value repeated
      if (d.values.size() >= 2) {
        // The repeated value never lands on entry 0, so the first value always appears a second
        // time later in the list.
        if (r.chance(0.5)) std::reverse(d.values.begin(), d.values.end());
        else d.values[1 + r.below(d.values.size() - 1)] = d.values[0];
      }
      break;
    case 8: {  // other values of the same kind: integers, or cell IDs, at the edges
      static const double kv[] = {0.0, -1.0, 19.0, 25.0, 1e6, 2147483647.0, -2147483648.0, 7.0, 4.0};
      for (size_t k = 0, n = 1 + r.below(2); k < n && !d.values.empty(); ++k)
        d.values[r.below(d.values.size())] = kv[r.below(sizeof kv / sizeof kv[0])];
      break;
    }
    default: {  // a second dimension where one was, or one where two were
      if (d.dims.size() >= 2) {
        std::swap(d.dims.front(), d.dims.back());
      } else {
        // An odd count is rounded up: 5 values become 2 x 3, with the sixth filled by write_dset.
        d.dims = {2, (d.values.size() + 1) / 2};
      }
      break;
    }
  }
}

}  // namespace tav::fuzz
