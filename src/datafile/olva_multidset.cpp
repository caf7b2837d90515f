// Multi-dataset folders: groups of kind "MULTI DATASETS" that gather the dataset groups of one
// data set under a GUID, so that a reader can tell whether a folder belongs to the geometry or
// run it expects; the "Datasets" folder of a mesh or grid; and the searches that count and list
// folders, dataset groups and station groups below a group.
#include "core/platform.h"
#include "datafile/olva_private.h"

namespace tav {

namespace {

// A GUID is 36 characters; one more for the NUL.
constexpr int kGuidSize = 37;

hid_t open_quietly(hid_t parent, std::string_view path) {
  ErrorReportOff off;
  return H5Gopen2(parent, std::string(path).c_str(), H5P_DEFAULT);
}

}  // namespace

int ovCreateMultiDatasetsFolder(hid_t parent, std::string_view path, std::string_view guid,
                                hid_t& folder) {
  folder = ovpCreateGroup(parent, path, kOvKindMultiDatasets);
  if (folder < 0) return h5status(folder);
  return ovpWriteStringDset(folder, "Guid", guid);
}

int ovReadMultiDatasetsGuid(hid_t folder, std::string& guid) {
  std::vector<std::string> text;
  int r = ovReadStringProperty(folder, "Guid", 1, kGuidSize, text);
  if (r >= 0) guid = text[0];
  return r;
}

// Mode 1 starts a new file; mode 2 empties the folder (or, when a subfolder is named, only the
// subfolder); other modes keep what is there. An existing folder must carry the same GUID, so
// that datasets of one run are never mixed into another's folder. A file that exists but does
// not open as an OLVA file is left alone (only mode 1 replaces a file).
int ovOpenMultiDatasetsFolder(std::string_view file_name, std::string_view folder_path,
                              std::string_view subfolder_path, std::string_view guid, int mode,
                              hid_t& file, hid_t& group) {
  bool created = false;
  hid_t f = -1;
  if (mode == 1) {
    hid_t r = ovCreateFile(file_name, true, f);
    if (r < 0) return h5status(r);
    created = true;
  } else {
    hid_t r = ovOpenFile(file_name, false, f);
    if (r < 0) {
      if (file_exists(std::string(file_name))) return h5status(r);
      r = ovCreateFile(file_name, true, f);
      if (r < 0) return h5status(r);
      created = true;
    }
  }
  H5Own<H5Fclose> owned_file(f);

  hid_t folder = created ? -1 : open_quietly(f, folder_path);
  bool folder_created = false;
  if (folder <= 0) {
    hid_t id = -1;
    int r = ovCreateMultiDatasetsFolder(f, folder_path, guid, id);
    if (id > 0 && r < 0) H5Gclose(id);
    if (r < 0 || id <= 0) return kOvFailure;
    folder = id;
    folder_created = true;
  } else {
    std::string stored;
    bool same = ovpIsGroupType(folder, kOvKindMultiDatasets) && ovReadMultiDatasetsGuid(folder, stored) >= 0 &&
                stored == guid;
    if (!same) {
      H5Gclose(folder);
      return kOvFailure;
    }
  }
  H5Group owned_folder(folder);

  if (subfolder_path.empty()) {
    if (mode == 2 && !folder_created) {
      if (ovpDeleteGroupMembers(folder) < 0 || ovpWriteStringDset(folder, "Guid", guid) < 0)
        return kOvFailure;
    }
    file = owned_file.release();
    group = owned_folder.release();
    return 1;
  }

  hid_t sub = (created || folder_created) ? -1 : open_quietly(folder, subfolder_path);
  if (sub <= 0) {
    hid_t id = -1;
    if (ovCreateGenericGroup(folder, subfolder_path, id) < 0) return kOvFailure;
    sub = id;
  } else if (mode == 2 && ovpDeleteGroupMembers(sub) < 0) {
    H5Gclose(sub);
    return kOvFailure;
  }
  file = owned_file.release();
  group = sub;
  return 1;
}

hid_t ovOpenDatasetsFolder(hid_t geometry, hid_t& folder) {
  if (!ovpIsGroupType(geometry, kOvKindMesh) && !ovpIsGroupType(geometry, kOvKindGrid)) return kOvFailure;
  hid_t existing = open_quietly(geometry, "Datasets");
  if (existing > 0) return folder = existing;
  std::vector<std::string> guid;
  int r;
  {
    ErrorReportOff off;
    r = ovReadStringProperty(geometry, "PROPERTIES/Guid", 1, kGuidSize, guid);
  }
  if (r < 0) return folder = ovpCreateGroup(geometry, "Datasets", kOvKindMultiDatasets);
  ovCreateMultiDatasetsFolder(geometry, "Datasets", guid[0], folder);
  return folder;
}

hid_t ovGetScalarDatasetGroup(hid_t parent) {
  return H5Gopen2(parent, std::string(kOvKindScalar).c_str(), H5P_DEFAULT);
}
hid_t ovGetVectorDatasetGroup(hid_t parent) {
  return H5Gopen2(parent, std::string(kOvKindVector).c_str(), H5P_DEFAULT);
}

// The searches enter only "Generic" groups (and groups without a kind) below the start.
int ovCountMultiDatasetsFolders(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindMultiDatasets, count, slot_length, false);
}
int ovGetMultiDatasetsFolderPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindMultiDatasets, count, slot_length, paths, false);
}
int ovCountScalarDatasets(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindScalar, count, slot_length, false);
}
int ovGetScalarDatasetPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindScalar, count, slot_length, paths, false);
}
int ovCountVectorDatasets(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindVector, count, slot_length, false);
}
int ovGetVectorDatasetPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindVector, count, slot_length, paths, false);
}
int ovCountStationGroups(hid_t start, int& count, int& slot_length) {
  return ovpCountGroupsOfType(start, kOvKindStation, count, slot_length, false);
}
int ovGetStationGroupPaths(hid_t start, int count, int slot_length, std::vector<std::string>& paths) {
  return ovpGetGroupPathsOfType(start, kOvKindStation, count, slot_length, paths, false);
}

}  // namespace tav
