// Cross-section containers: every operation reads or writes one 1-D dataset of a family group,
// or of one of its numbered subgroups, so each is one row of the tables in olva.h bound to the
// few transfers below. Writers create the dataset (never overwrite); readers leave the caller's
// outputs alone when the dataset is absent.
#include "datafile/olva_private.h"

namespace tav {

namespace {

// Where a dataset lies: the family group, and for numbered datasets the subgroup base + index.
struct XsecPlace {
  const char* family;
  const char* base;  // nullptr: the dataset is in the family group itself
  const char* dataset;
};

// Opens the group that holds the dataset. holder is the group to use; the result is 1 or the
// negative status of the open that failed.
int open_place(hid_t xsecs, const XsecPlace& at, int index, H5Group& family, H5Group& sub, hid_t& holder) {
  family.reset(H5Gopen2(xsecs, at.family, H5P_DEFAULT));
  if (!family.ok()) return h5status(family.get());
  holder = family;
  if (!at.base) return 1;
  sub.reset(H5Gopen2(family, (at.base + std::to_string(index)).c_str(), H5P_DEFAULT));
  if (!sub.ok()) return h5status(sub.get());
  holder = sub;
  return 1;
}

int write_values(hid_t holder, const char* name, int count, const int* values, int compression) {
  return ovWriteIntProperty(holder, name, count, values, compression);
}
int write_values(hid_t holder, const char* name, int count, const double* values, int compression) {
  return ovWriteDoubleProperty(holder, name, count, values, compression);
}
int read_values(hid_t holder, const char* name, int count, int* values) {
  return ovReadIntProperty(holder, name, count, values);
}
int read_values(hid_t holder, const char* name, int count, double* values) {
  return ovReadDoubleProperty(holder, name, count, values);
}

template <typename T>
int write_list(hid_t xsecs, const XsecPlace& at, int index, int count, const T* values, int compression) {
  H5Group family, sub;
  hid_t holder = -1;
  int r = open_place(xsecs, at, index, family, sub, holder);
  if (r < 0) return r;
  return write_values(holder, at.dataset, count, values, compression);
}

// An absent dataset is success with nothing changed; a failing count or value read is not
// reported either, but never leaves half-read values in the caller's list.
template <typename T>
int read_list(hid_t xsecs, const XsecPlace& at, int index, int& count, std::vector<T>& values) {
  H5Group family, sub;
  hid_t holder = -1;
  int r = open_place(xsecs, at, index, family, sub, holder);
  if (r < 0) return r;
  if (!ovpDatasetExists(holder, at.dataset)) return r;
  int n = 0;
  if (ovGetPropertyCount(holder, at.dataset, n) < 0) return r;
  count = n;
  std::vector<T> read(static_cast<size_t>(n));
  if (n == 0 || read_values(holder, at.dataset, n, read.data()) >= 0) values = std::move(read);
  return r;
}

int write_texts(hid_t xsecs, const XsecPlace& at, int index, const std::vector<std::string>& texts,
                int string_length) {
  H5Group family, sub;
  hid_t holder = -1;
  int r = open_place(xsecs, at, index, family, sub, holder);
  if (r < 0) return r;
  return ovWriteStringProperty(holder, at.dataset, texts, string_length);
}

// Count and stored string size always; the texts too when texts is given.
int read_texts(hid_t xsecs, const XsecPlace& at, int index, int& count, int& string_size,
               std::vector<std::string>* texts) {
  H5Group family, sub;
  hid_t holder = -1;
  int r = open_place(xsecs, at, index, family, sub, holder);
  if (r < 0) return r;
  if (!ovpDatasetExists(holder, at.dataset)) return r;
  int n = 0, size = 0;
  if (ovGetStringPropertySize(holder, at.dataset, n, size) < 0) return r;
  count = n;
  string_size = size;
  std::vector<std::string> read;
  if (texts && (n == 0 || ovReadStringProperty(holder, at.dataset, n, size, read) >= 0))
    *texts = std::move(read);
  return r;
}

// A one-value count dataset ("XSECS", "Line Prop. Number", "Number of Enums").
int read_count(hid_t xsecs, const XsecPlace& at, int index, int& value) {
  int count = 0;
  std::vector<int> values;
  int r = read_list(xsecs, at, index, count, values);
  if (r >= 0 && !values.empty()) value = values.front();
  return r;
}

// Makes the numbered subgroups base + 0 .. base + (n - 1) of a family (kept when present).
int make_numbered(hid_t xsecs, const char* family_name, const char* base, const char* kind, int n) {
  H5Group family(H5Gopen2(xsecs, family_name, H5P_DEFAULT));
  if (!family.ok()) return h5status(family.get());
  for (int i = 0; i < n; ++i) {
    H5Group g(ovpCreateGroup(family, base + std::to_string(i), kind));
    if (!g.ok()) return h5status(g.get());
  }
  return 1;
}

constexpr XsecPlace kXsecCount{"XSECS", nullptr, "XSECS"};
constexpr XsecPlace kLinePropCount{"LineProperties", nullptr, "Line Prop. Number"};
constexpr XsecPlace kEnumCount{"LineProperties", "Material Enums", "Number of Enums"};

}  // namespace

// A count already stored is kept (its dataset is never rewritten) while the subgroups that a
// larger count needs are added; any other failure to store the count is reported.
int ovSetNumberOfXsecs(hid_t xsecs, int n, int compression) {
  {
    H5Group family(H5Gopen2(xsecs, kXsecCount.family, H5P_DEFAULT));
    if (!family.ok()) return h5status(family.get());
    if (!ovpDatasetExists(family, kXsecCount.dataset)) {
      int r = ovWriteIntProperty(family, kXsecCount.dataset, 1, &n, compression);
      if (r < 0) return r;
    }
  }
  int r = make_numbered(xsecs, "CrossSectionGeometry", "CrossSectionGeometry", "GeomGroup", n);
  if (r >= 0) r = make_numbered(xsecs, "LineProperties", "LineProperties", "LineGroup", n);
  if (r >= 0) r = make_numbered(xsecs, "PointProperties", "PointProperties", "PointGroup", n);
  return r;
}

int ovGetNumberOfXsecs(hid_t xsecs, int& n) { return read_count(xsecs, kXsecCount, 0, n); }

int ovSetNumberOfLineProps(hid_t xsecs, int m, int compression) {
  int r;
  {
    H5Group family(H5Gopen2(xsecs, kLinePropCount.family, H5P_DEFAULT));
    if (!family.ok()) return h5status(family.get());
    r = ovWriteIntProperty(family, kLinePropCount.dataset, 1, &m, compression);
  }
  int made = make_numbered(xsecs, "LineProperties", "Material Enums", "LineGroup", m);
  return made < 0 ? made : r;
}

int ovGetNumberOfLineProps(hid_t xsecs, int& m) { return read_count(xsecs, kLinePropCount, 0, m); }

int ovWriteLinePropEnumCount(hid_t xsecs, int j, int n, int compression) {
  return write_list(xsecs, kEnumCount, j, 1, &n, compression);
}
int ovReadLinePropEnumCount(hid_t xsecs, int j, int& n) { return read_count(xsecs, kEnumCount, j, n); }

// ---- The table rows ----------------------------------------------------------------------------

#define OV_XSEC_DEFINE_LIST(T, Name, family, dataset)                                         \
  int ovWrite##Name(hid_t xsecs, int count, const T* values, int compression) {               \
    return write_list(xsecs, XsecPlace{family, nullptr, dataset}, 0, count, values, compression); \
  }                                                                                           \
  int ovRead##Name(hid_t xsecs, int& count, std::vector<T>& values) {                         \
    return read_list(xsecs, XsecPlace{family, nullptr, dataset}, 0, count, values);           \
  }
#define OV_XSEC_DEFINE_INTS(Name, family, dataset) OV_XSEC_DEFINE_LIST(int, Name, family, dataset)
#define OV_XSEC_DEFINE_DOUBLES(Name, family, dataset) OV_XSEC_DEFINE_LIST(double, Name, family, dataset)
#define OV_XSEC_DEFINE_TEXTS(Name, family, dataset)                                            \
  int ovWrite##Name(hid_t xsecs, const std::vector<std::string>& texts, int string_length) {   \
    return write_texts(xsecs, XsecPlace{family, nullptr, dataset}, 0, texts, string_length);   \
  }                                                                                            \
  int ovGet##Name##Size(hid_t xsecs, int& count, int& string_size) {                           \
    return read_texts(xsecs, XsecPlace{family, nullptr, dataset}, 0, count, string_size, nullptr); \
  }                                                                                            \
  static int read_##Name(hid_t xsecs, int& count, std::vector<std::string>& texts, int& string_size) { \
    return read_texts(xsecs, XsecPlace{family, nullptr, dataset}, 0, count, string_size, &texts); \
  }
#define OV_XSEC_DEFINE_NUMBERED_LIST(T, Name, family, base, dataset)                                 \
  int ovWrite##Name(hid_t xsecs, int index, int count, const T* values, int compression) {           \
    return write_list(xsecs, XsecPlace{family, base, dataset}, index, count, values, compression);   \
  }                                                                                                  \
  int ovRead##Name(hid_t xsecs, int index, int& count, std::vector<T>& values) {                     \
    return read_list(xsecs, XsecPlace{family, base, dataset}, index, count, values);                 \
  }
#define OV_XSEC_DEFINE_NUMBERED_INTS(Name, family, base, dataset) \
  OV_XSEC_DEFINE_NUMBERED_LIST(int, Name, family, base, dataset)
#define OV_XSEC_DEFINE_NUMBERED_DOUBLES(Name, family, base, dataset) \
  OV_XSEC_DEFINE_NUMBERED_LIST(double, Name, family, base, dataset)
#define OV_XSEC_DEFINE_NUMBERED_TEXTS(Name, family, base, dataset)                                    \
  int ovWrite##Name(hid_t xsecs, int index, const std::vector<std::string>& texts, int string_length) { \
    return write_texts(xsecs, XsecPlace{family, base, dataset}, index, texts, string_length);          \
  }                                                                                                   \
  int ovRead##Name(hid_t xsecs, int index, int& count, std::vector<std::string>& texts, int& string_size) { \
    return read_texts(xsecs, XsecPlace{family, base, dataset}, index, count, string_size, &texts);    \
  }                                                                                                   \
  int ovGet##Name##Size(hid_t xsecs, int index, int& count, int& string_size) {                       \
    return read_texts(xsecs, XsecPlace{family, base, dataset}, index, count, string_size, nullptr);   \
  }

OV_XSEC_INT_LISTS(OV_XSEC_DEFINE_INTS)
OV_XSEC_DOUBLE_LISTS(OV_XSEC_DEFINE_DOUBLES)
OV_XSEC_TEXT_LISTS(OV_XSEC_DEFINE_TEXTS)
OV_XSEC_NUMBERED_INT_LISTS(OV_XSEC_DEFINE_NUMBERED_INTS)
OV_XSEC_NUMBERED_DOUBLE_LISTS(OV_XSEC_DEFINE_NUMBERED_DOUBLES)
OV_XSEC_NUMBERED_TEXT_LISTS(OV_XSEC_DEFINE_NUMBERED_TEXTS)

// The text readers (their argument order is not uniform, so they are spelled out).
int ovReadXsecNames(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_XsecNames(x, count, texts, size);
}
int ovReadReachNames(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_ReachNames(x, count, texts, size);
}
int ovReadTopoIds(hid_t x, int& count, int& size, std::vector<std::string>& texts) {
  return read_TopoIds(x, count, texts, size);
}
int ovReadXsecNotes(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_XsecNotes(x, count, texts, size);
}
int ovReadLinePropNames(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_LinePropNames(x, count, texts, size);
}
int ovReadLinePropDescriptions(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_LinePropDescriptions(x, count, texts, size);
}
int ovReadPointPropNames(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_PointPropNames(x, count, texts, size);
}
int ovReadPointPropDescriptions(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_PointPropDescriptions(x, count, texts, size);
}
int ovReadTopoNames(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_TopoNames(x, count, texts, size);
}
int ovReadTopoDescriptions(hid_t x, int& count, std::vector<std::string>& texts, int& size) {
  return read_TopoDescriptions(x, count, texts, size);
}

}  // namespace tav
