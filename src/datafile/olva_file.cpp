// OLVA files and groups: library start-up, files marked by "File Type" = "Olva", open-object
// bookkeeping, groups created along a path with their "Grouptype" kind, and the searches that
// find groups of one kind below a start group.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/platform.h"
#include "datafile/olva_private.h"

namespace tav {

namespace {

// HDF5 takes NUL-terminated names and a string_view promises no terminator, so names are copied
// here before they reach the library.
std::string cstr(std::string_view s) { return std::string(s); }

// A file-access list whose close also closes every object still open in the file.
hid_t strong_close_fapl() {
  hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  if (fapl >= 0) H5Pset_fclose_degree(fapl, H5F_CLOSE_STRONG);
  return fapl;
}

// Each open or create starts a fresh message list with the collector installed.
void start_file_operation() {
  // Initializes only when nobody has yet, so a byte order picked earlier through
  // ovInitializeBigEndian survives. The clear that follows drops the messages of the previous open
  // or create, so a caller who wants them must fetch them before starting the next one.
  if (!ovlib.initialized) ovInitialize();
  ovpErrorListClear();
  ovpErrorInstall();
}

// Writes the two root datasets that mark an OLVA file; closes the file on failure.
hid_t write_file_header(hid_t file) {
  // The version is written only once the type mark has gone in, so r holds the first failure. The
  // caller stores the result in its file handle, which then carries either the open file or that
  // negative code.
  int r = ovpWriteStringDset(file, "File Type", "Olva");
  if (r >= 0) {
    float version = 2.0f;
    r = ovWriteFloatProperty(file, "File Version", 1, &version, -1);
  }
  if (r < 0) {
    H5Fclose(file);
    return r;
  }
  return file;
}

// On success both the result and file hold the open handle. The strong-close list applies to disk
// and in-memory files alike, so closing either one also ends the groups and datasets still open in
// it.
hid_t create_file(std::string_view name, bool overwrite, bool in_memory, hid_t& file) {
  file = -1;
  start_file_operation();
  H5Plist fapl(strong_close_fapl());
  if (in_memory) {
    // The core driver keeps the file in memory and grows it in steps of 10000 bytes. The false
    // turns the backing store off, so the contents are gone once the file is closed.
    herr_t r = H5Pset_fapl_core(fapl, 10000, false);
    if (r < 0) return r;
  }
  // Without overwrite, H5F_ACC_EXCL makes the create fail when the file already exists; with it,
  // the old contents are discarded.
  file = H5Fcreate(cstr(name).c_str(), overwrite ? H5F_ACC_TRUNC : H5F_ACC_EXCL, H5P_DEFAULT, fapl);
  if (file >= 0) file = write_file_header(file);
  return file;
}

// Creates a group of a kind, and the given subgroups with their kinds inside it. A failed
// subgroup closes everything this call opened and gives -1.
hid_t create_with_subgroups(hid_t parent, std::string_view path, std::string_view kind,
                            std::initializer_list<std::pair<std::string_view, std::string_view>> subs,
                            hid_t& group) {
  group = ovpCreateGroup(parent, path, kind);
  if (group < 0) return group;
  // Holds the subgroup handles so that they can be closed on success and failure alike; only the
  // handle of the outer group goes to the caller. Closing removes nothing from the file, so groups
  // made before a failure stay there. A repeated call opens those again through ovpCreateGroup,
  // provided their kinds match, and goes on to create the rest.
  std::vector<hid_t> opened;
  bool failed = false;
  for (const auto& [name, subkind] : subs) {
    hid_t g = ovpCreateGroup(group, name, subkind);
    if (g < 0) {
      failed = true;
      break;
    }
    opened.push_back(g);
  }
  for (hid_t g : opened) H5Gclose(g);
  if (failed) {
    H5Gclose(group);
    group = -1;
    return kOvFailure;
  }
  return group;
}

}  // namespace

// ---- Library -----------------------------------------------------------------------------------

int ovInitialize() { return ovInitializeBigEndian(false); }

// The flag decides which types ovGetFileFloatType and ovGetFileDoubleType hand out. Calling
// ovInitialize after this one sets it back to little-endian.
int ovInitializeBigEndian(bool big_endian) {
  herr_t r = H5open();
  ovlib.big_endian = big_endian;
  ovlib.initialized = true;
  return r;
}

int ovFinalize() {
  ssize_t n = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL);
  if (n > 0) {
    std::vector<hid_t> ids(static_cast<size_t>(n));
    H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_ALL, ids.size(), ids.data());
  }
  H5close();
  return 0;
}

// Describes the byte order of stored values, not of values in memory; HDF5 converts between the
// two when it reads or writes.
hid_t ovGetFileFloatType() { return ovlib.big_endian ? H5T_IEEE_F32BE : H5T_IEEE_F32LE; }
hid_t ovGetFileDoubleType() { return ovlib.big_endian ? H5T_IEEE_F64BE : H5T_IEEE_F64LE; }

int ovGetLibraryVersion(float& version) {
  version = 2.0f;
  return 1;
}

// ---- Files -------------------------------------------------------------------------------------

hid_t ovCreateFile(std::string_view name, bool overwrite, hid_t& file) {
  return create_file(name, overwrite, false, file);
}

hid_t ovCreateInMemoryFile(std::string_view name, hid_t& file) {
  return create_file(name, true, true, file);
}

// The checks run from cheap to specific. A path that is no regular file or lacks the HDF5
// signature gives kOvNotHdf5; a file HDF5 cannot open, or one without the exact "Olva" mark, gives
// kOvNotOlva. The file version is not looked at here; ovGetFileVersion reads it on request.
hid_t ovOpenFile(std::string_view name, bool read_only, hid_t& file) {
  file = -1;
  start_file_operation();
  std::string path = cstr(name);
  // Only a regular file: the library would block on a FIFO and read a device for ever.
  if (!file_exists(path)) return kOvNotHdf5;
  // H5Fis_hdf5 answers 0 for a foreign format and a negative value when the test itself fails;
  // both are refused.
  if (H5Fis_hdf5(path.c_str()) <= 0) return kOvNotHdf5;
  H5Plist fapl(strong_close_fapl());
  file = H5Fopen(path.c_str(), read_only ? H5F_ACC_RDONLY : H5F_ACC_RDWR, fapl);
  if (file < 0) return kOvNotOlva;
  std::string type;
  int r = ovpReadStringDset(file, "File Type", type);
  if (r < 0 || type != "Olva") {
    H5Fclose(file);
    return kOvNotOlva;
  }
  return file;
}

// For files opened or created here the strong-close setting applies, so handles of groups and
// datasets in the file are invalid afterwards.
int ovCloseFile(hid_t file) { return H5Fclose(file); }

int ovGetFileVersion(hid_t file, float& version) {
  return ovReadFloatProperty(file, "File Version", 1, &version);
}

// ---- Open identifiers --------------------------------------------------------------------------

int ovCountOpenIds(hid_t file, int& count) {
  // H5F_OBJ_ALL counts the file handle too, so a file with two open groups gives 3. Without
  // H5F_OBJ_LOCAL it also covers objects opened through another handle of the same file.
  ssize_t n = H5Fget_obj_count(file, H5F_OBJ_ALL);
  if (n < 0) return h5status(n);
  count = static_cast<int>(n);
  return count;
}

// The count must come from ovCountOpenIds with nothing opened or closed in between; a different
// number now gives kOvOpenIdsChanged before entries is touched.
int ovListOpenIds(hid_t file, int count, std::vector<OPEN_ID_INFO>& entries) {
  ssize_t n = H5Fget_obj_count(file, H5F_OBJ_ALL);
  if (n != count) return kOvOpenIdsChanged;
  std::vector<hid_t> ids(static_cast<size_t>(count));
  ssize_t got = H5Fget_obj_ids(file, H5F_OBJ_ALL, ids.size(), ids.data());
  if (got < 0) return h5status(got);
  entries.assign(static_cast<size_t>(count), OPEN_ID_INFO{});
  for (int i = 0; i < count; ++i) {
    OPEN_ID_INFO& e = entries[i];
    e.id = ids[i];
    // Names longer than 511 characters are cut to fit the buffer. An object without a name has
    // length 0 and keeps the empty string.
    char name[512] = "";
    ssize_t len = H5Iget_name(e.id, name, sizeof name);
    if (len < 0) return h5status(len);
    e.name = name;
    e.kind = H5Iget_type(e.id);
    if (e.kind == H5I_BADID) return kOvOpenIdUnknown;
  }
  return 1;
}

int ovpCloseOpenIds(hid_t file) {
  int count = 0;
  if (ovCountOpenIds(file, count) < 0) return kOvOpenIdsChanged;
  if (count > 0) {
    std::vector<OPEN_ID_INFO> entries;
    int r = ovListOpenIds(file, count, entries);
    if (r < 0) return r;
    // The file goes last: its strong close would otherwise close the others under our feet.
    for (const OPEN_ID_INFO& e : entries) {
      // Each kind of identifier has its own close function. File handles fall through to default
      // and wait for the loop below.
      switch (e.kind) {
        case H5I_GROUP: H5Gclose(e.id); break;
        case H5I_DATATYPE: H5Tclose(e.id); break;
        case H5I_DATASPACE: H5Sclose(e.id); break;
        case H5I_DATASET: H5Dclose(e.id); break;
        case H5I_ATTR: H5Aclose(e.id); break;
        default: break;
      }
    }
    for (const OPEN_ID_INFO& e : entries)
      if (e.kind == H5I_FILE) H5Fclose(e.id);
  }
  // Also drops whatever the closes above added to the list.
  ovpErrorListClear();
  return 1;
}

int ovCloseOpenIds(hid_t file) { return ovpCloseOpenIds(file); }

// ---- Groups ------------------------------------------------------------------------------------

hid_t ovpCreateGroup(hid_t parent, std::string_view path, std::string_view kind) {
  // Walk the components, opening or creating each; an empty component ends the walk, so a
  // leading "/" (or an empty path) leaves it at the parent itself.
  H5Group current;  // empty while the walk stands at the parent
  // Once one component is missing, the later ones are missing as well, since they would lie in a
  // group that has just been made. So a true value here means that the last group of the path is
  // new.
  bool created = false;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string_view comp = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    // With "A/", the second round starts at position 2, finds an empty component and stops with A
    // as the result.
    if (comp.empty()) break;
    hid_t here = current.ok() ? current.get() : parent;
    std::string name(comp);
    hid_t next;
    {
      // A component that does not exist yet is the normal case here, so the failed open must not
      // leave entries in the message list. Reporting is back on before the create below, whose
      // failure does matter.
      ErrorReportOff off;
      next = H5Gopen2(here, name.c_str(), H5P_DEFAULT);
    }
    if (next < 0) {
      H5Plist gcpl(H5Pcreate(H5P_GROUP_CREATE));
      H5Pset_local_heap_size_hint(gcpl, 1);
      // Leaves time stamps out of the group's object header.
      H5Pset_obj_track_times(gcpl, false);
      next = H5Gcreate2(here, name.c_str(), H5P_DEFAULT, gcpl, H5P_DEFAULT);
      if (next < 0) return next;
      created = true;
    }
    current.reset(next);
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  // At the parent: hand out a handle of its own, so that closing it leaves the parent's open.
  if (!current.ok()) {
    current.reset(H5Oopen(parent, ".", H5P_DEFAULT));
    if (!current.ok()) return current.get();
  }
  if (created) {
    // Only the last group gets the kind. With "A/B" and neither present, A is created without a
    // "Grouptype"; ovpRecurseCountGroups still enters such groups, so B can be found.
    int r = ovpWriteStringAttribute(current, "Grouptype", kind);
    if (r < 0) return r;
  } else {
    std::vector<std::string> stored;
    int r = ovpReadStringAttribute(current, "Grouptype", 1, stored);
    if (r < 0) return r;
    // An existing group is opened only if its stored kind is the requested one; it is never
    // relabelled. Creating the same path twice with one kind therefore simply opens it the second
    // time.
    if (stored[0] != kind) return kOvFailure;
  }
  return current.release();
}

// In this and the following create functions the handle and the result are the same value, so a
// failure code shows up in both.
hid_t ovCreateGenericGroup(hid_t parent, std::string_view path, hid_t& group) {
  return group = ovpCreateGroup(parent, path, kOvKindGeneric);
}
hid_t ovCreateMaterialSimulationGroup(hid_t parent, std::string_view path, hid_t& group) {
  return group = ovpCreateGroup(parent, path, kOvKindMaterialSim);
}
hid_t ovCreateGridGroup(hid_t parent, std::string_view path, hid_t& group) {
  return group = ovpCreateGroup(parent, path, kOvKindGrid);
}
hid_t ovCreateStationGroup(hid_t parent, std::string_view path, hid_t& group) {
  return group = ovpCreateGroup(parent, path, kOvKindStation);
}

hid_t ovCreateMeshGroup(hid_t parent, std::string_view path, hid_t& group) {
  return create_with_subgroups(parent, path, kOvKindMesh,
                               {{"Nodes", kOvKindNodeGroup}, {"Elements", kOvKindElemGroup}}, group);
}

hid_t ovCreateXsecsGroup(hid_t parent, std::string_view path, hid_t& group) {
  return create_with_subgroups(parent, path, kOvKindXsecs,
                               {{"CrossSectionGeometry", "GeomGroup"},
                                {"LineProperties", "LineGroup"},
                                {"PointProperties", "PointGroup"},
                                {"Profiles", "ProfilesGroup"},
                                {"XSECS", "XSECSGroup"}},
                               group);
}

// The kind is not checked, so any group opens; ovpIsGroupType tells whether it is the expected
// one.
hid_t ovOpenGroup(hid_t parent, std::string_view path, hid_t& group) {
  return group = H5Gopen2(parent, cstr(path).c_str(), H5P_DEFAULT);
}

int ovCloseGroup(hid_t group) { return H5Gclose(group); }

// The result tells whether the check worked, and exists holds the answer: a missing path gives 1
// with exists false. An empty path or "/" also counts as not existing. It is links that are
// tested, so one whose target is gone still counts.
int ovPathExists(hid_t parent, std::string_view path, bool& exists) {
  exists = false;
  ErrorReportOff off;
  std::string prefix;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = std::min(path.find('/', from), path.size());
    const std::string_view part = path.substr(from, slash - from);
    from = slash + 1;
    if (part.empty()) continue;
    if (!prefix.empty()) prefix += '/';
    prefix += part;
    // H5Lexists fails if an earlier component is missing, so the path is tested one prefix at a
    // time: "/A//B" asks for "A" and then "A/B". Leading and doubled slashes drop out, which makes
    // the path relative to parent in every case.
    const htri_t r = H5Lexists(parent, prefix.c_str(), H5P_DEFAULT);
    if (r < 0) return kOvFailure;
    if (r == 0) return 1;
  }
  exists = !prefix.empty();
  return 1;
}

// Lists direct members only, in name order. Datasets and links that lead nowhere are passed over
// without a message.
int ovListGroupNames(hid_t group, std::vector<std::string>& names) {
  names.clear();
  ErrorReportOff off;
  H5G_info_t info;
  herr_t r = H5Gget_info(group, &info);
  if (r < 0) return r;
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    H5O_info_t oinfo;
    if (H5Oget_info_by_idx2(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, &oinfo, H5O_INFO_BASIC, H5P_DEFAULT) < 0 ||
        oinfo.type != H5O_TYPE_GROUP)
      continue;
    // The first call returns the length without the NUL, the second fills a buffer one larger.
    // Both use the same index and order as the type check above, so i means the same link
    // throughout.
    const ssize_t len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    if (len < 0) return h5status(len);
    std::vector<char> name(static_cast<size_t>(len) + 1, '\0');
    const ssize_t got = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(), name.size(), H5P_DEFAULT);
    if (got < 0) return h5status(got);
    names.emplace_back(name.data());
  }
  return 1;
}

int ovGetGroupPathLength(hid_t handle, int& length) {
  ssize_t n = H5Iget_name(handle, nullptr, 0);
  if (n < 0) return h5status(n);
  length = static_cast<int>(n);
  return length;
}

// Takes the length from ovGetGroupPathLength, which counts the leading slash but not the NUL. For
// "/A/B" that is 4, the buffer has 5 characters, and the stored path is "A/B". The root's "/" has
// length 1 and is refused, as nothing would remain.
int ovGetGroupPath(hid_t handle, int length, std::string& path) {
  if (length < 2) return -1;
  std::vector<char> buf(static_cast<size_t>(length) + 1, '\0');
  if (H5Iget_name(handle, buf.data(), buf.size()) < 0) return -1;
  path = buf.data() + 1;
  return 0;
}

int ovpGetObjectPath(hid_t handle, std::string& path) {
  int length = 0;
  if (ovGetGroupPathLength(handle, length) < 0 || length < 2) return -1;
  return ovGetGroupPath(handle, length, path);
}

// On failure kind keeps its old value, so the result must be checked first.
int ovpGetGroupType(hid_t group, std::string& kind) {
  std::vector<std::string> text;
  int r = ovpReadStringAttribute(group, "Grouptype", 1, text);
  if (r >= 0) kind = text[0];
  return r;
}

bool ovpIsGroupType(hid_t group, std::string_view kind) {
  std::string stored;
  return ovpGetGroupType(group, stored) >= 0 && stored == kind;
}

// ---- Group searches ----------------------------------------------------------------------------

int ovpRecurseCountGroups(hid_t handle, GROUP_SEARCH& search) {
  H5Group root;
  hid_t g = handle;
  H5I_type_t type = H5Iget_type(handle);
  // A file is searched from its root group, opened just for this call; a group handle is used as
  // it is and stays the caller's.
  if (type == H5I_FILE) {
    root.reset(H5Gopen2(handle, "/", H5P_DEFAULT));
    g = root;
  } else if (type != H5I_GROUP) {
    return -1;
  }
  H5O_info_t self;
  herr_t r = H5Oget_info2(g, &self, H5O_INFO_BASIC);
  if (r < 0) return r;
  struct Descent {  // this group stays an ancestor while its members are searched
    std::vector<std::pair<unsigned long, haddr_t>>& on_path;
    ~Descent() { on_path.pop_back(); }
  } descent{search.ancestors};
  // Groups are recognised by file number and object address, because hard links can give one group
  // several names.
  search.ancestors.emplace_back(self.fileno, self.addr);
  H5G_info_t info;
  r = H5Gget_info(g, &info);
  if (r < 0) return r;
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    H5O_info_t oinfo;
    {
      ErrorReportOff off;  // a dangling link is simply not a group
      if (H5Oget_info_by_idx2(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, &oinfo, H5O_INFO_BASIC,
                              H5P_DEFAULT) < 0 || oinfo.type != H5O_TYPE_GROUP)
        continue;
    }
    // A link back to an ancestor would make the recursion endless. Only ancestors are compared, so
    // a group linked from two separate branches is searched in both.
    if (std::find(search.ancestors.begin(), search.ancestors.end(),
                  std::make_pair(oinfo.fileno, oinfo.addr)) != search.ancestors.end())
      continue;
    ssize_t len = H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    if (len < 0) {
      ovpErrorListAppend("Error in ovpRecurseCountGroups. The length of a group's name could not be found.");
      return h5status(len);
    }
    std::vector<char> name(static_cast<size_t>(len) + 1, '\0');
    ssize_t got = H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(), name.size(),
                                     H5P_DEFAULT);
    if (got < 0) return h5status(got);
    H5Group sub;
    {
      ErrorReportOff off;
      sub.reset(H5Gopen2(g, name.data(), H5P_DEFAULT));
    }
    if (!sub.ok()) continue;
    std::string kind;
    // A group whose kind cannot be read is not a match but is still entered, as it may be a plain
    // step on the way to one.
    bool enter = true;
    if (ovpGetGroupType(sub, kind) >= 0) {
      std::string path;
      if (kind == search.kind && ovpGetObjectPath(sub, path) >= 0) {
        // The extra one is room for a NUL: "A/Mesh1" has 7 characters and needs a slot length of
        // 8. Counting and filling must use the same formula, or the second pass would refuse paths
        // the first one had measured.
        int length = static_cast<int>(path.size()) + 1;
        if (search.counting) {
          ++search.count;
          search.slot_length = std::max(search.slot_length, length);
        } else {
          // A path that is too long or one too many stops the search; nothing is truncated.
          if (length > search.slot_length || search.filled >= search.count) return kOvNoRoom;
          (*search.paths)[search.filled++] = path;
        }
      }
      // Unless descend_all is set, a group with a kind is entered only if it is generic. A search
      // for meshes therefore does not look into a mesh it has found, nor into its "Nodes" and
      // "Elements".
      enter = search.descend_all || kind == kOvKindGeneric;
    }
    if (enter) {
      int rr = ovpRecurseCountGroups(sub, search);
      if (rr < 0) return rr;
    }
  }
  return 0;
}

// First of two passes: the count and slot length found here are what ovpGetGroupPathsOfType needs,
// with the same kind and descend_all. The start group itself is not tested, only what lies below
// it.
int ovpCountGroupsOfType(hid_t start, std::string_view kind, int& count, int& slot_length,
                         bool descend_all) {
  GROUP_SEARCH s;
  s.kind = kind;
  s.counting = true;
  s.descend_all = descend_all;
  ovpRecurseCountGroups(start, s);
  count = s.count;
  slot_length = s.slot_length;
  return 1;
}

int ovpGetGroupPathsOfType(hid_t start, std::string_view kind, int count, int slot_length,
                           std::vector<std::string>& paths, bool descend_all) {
  // A negative count gives an empty list; entries the search does not fill stay empty strings.
  paths.assign(static_cast<size_t>(std::max(count, 0)), std::string());
  GROUP_SEARCH s;
  s.kind = kind;
  s.counting = false;
  s.descend_all = descend_all;
  s.count = count;
  s.slot_length = slot_length;
  s.paths = &paths;
  ovpRecurseCountGroups(start, s);
  std::string own;
  // The search yields paths from the file's root; below a start group they are made relative to
  // it, so they can be opened with start as parent. With start at "A/B", "A/B/M1" loses 3
  // characters and the slash and becomes "M1". For a file or the root group there is no prefix to
  // remove.
  if (H5Iget_type(start) == H5I_GROUP && ovpGetObjectPath(start, own) >= 0) {
    for (std::string& p : paths)
      if (p.compare(0, own.size(), own) == 0 && p.size() > own.size()) p.erase(0, own.size() + 1);
  }
  return 1;
}

// The count functions from here on pair with the path functions of the same kind: pass count and
// slot_length on unchanged. All of them leave descend_all off, so matches are found only through
// generic groups and groups without a readable kind.
int ovCountMeshGroups(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindMesh, count, slot_length, false);
}
int ovGetMeshGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindMesh, count, slot_length, paths, false);
}
int ovCountGridGroups(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindGrid, count, slot_length, false);
}
int ovGetGridGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindGrid, count, slot_length, paths, false);
}
int ovCountXsecsGroups(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindXsecs, count, slot_length, false);
}
int ovGetXsecsGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindXsecs, count, slot_length, paths, false);
}
int ovCountGeometricPathGroups(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindGeometricPaths, count, slot_length, false);
}
int ovGetGeometricPathGroupPaths(hid_t start, int count, int slot_length,
                                 std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindGeometricPaths, count, slot_length, paths, false);
}

// ---- Coordinates group and debug print ---------------------------------------------------------

int ovCreateCoordinateGroup(hid_t file, hid_t& group) {
  group = ovpCreateGroup(file, "Coordinates", kOvKindCoordinates);
  // A group that could not be made or opened gives 0, a failed version attribute a negative code,
  // so only 1 means success.
  if (group <= 0) return 0;
  int version = 2;
  int r = ovpWriteIntAttribute(group, "Version", 1, &version);
  return r >= 0 ? 1 : r;
}

hid_t ovOpenCoordinateGroup(hid_t file, hid_t& group) { return ovOpenGroup(file, "Coordinates", group); }

int ovDebugPrint(std::string_view text, int value) {
  // Opened for appending and closed on each call, so every line is handed to the system before the
  // function returns. The result is 0 on success.
  std::FILE* f = std::fopen("c:\\dbg.txt", "a");
  if (!f) return -1;
  std::fprintf(f, "%s:%d\n", std::string(text).c_str(), value);
  return std::fclose(f);
}

}  // namespace tav
