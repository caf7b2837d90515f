// The error-message list: HDF5's error stack is walked into it instead of being printed, three
// lines per stack entry, together with the library's own messages.
#include <cinttypes>
#include <cstdio>

#include "datafile/olva_private.h"

namespace tav {

ERROR_MESSAGE_LIST ov_errors;

void ovpErrorListAppend(std::string_view text) {
  if (ov_errors.slots.empty()) ov_errors.slots.resize(kOvErrorSlots);
  if (ov_errors.count >= kOvErrorSlots) return;
  // A slot holds 255 characters and its NUL.
  ov_errors.slots[ov_errors.count].assign(text.substr(0, kOvErrorSlotLength - 1));
  ++ov_errors.count;
}

void ovpErrorListClear() {
  ov_errors.slots.clear();
  ov_errors.slots.shrink_to_fit();
  ov_errors.count = 0;
}

herr_t ovpErrorWalkEntry(unsigned n, const H5E_error2_t* entry, void*) {
  char line[kOvErrorSlotLength];
  char major[kOvErrorSlotLength] = "";
  char minor[kOvErrorSlotLength] = "";
  H5E_type_t type;
  if (H5Eget_msg(entry->maj_num, &type, major, sizeof major) < 0) major[0] = '\0';
  if (H5Eget_msg(entry->min_num, &type, minor, sizeof minor) < 0) minor[0] = '\0';
  std::snprintf(line, sizeof line, "%*s#%03d: %s line %u in %s(): %s\n", 2, "", static_cast<int>(n),
                entry->file_name ? entry->file_name : "", entry->line,
                entry->func_name ? entry->func_name : "", entry->desc ? entry->desc : "");
  ovpErrorListAppend(line);
  // Error numbers are 64-bit identifiers in this HDF5.
  std::snprintf(line, sizeof line, "%*smajor(%02" PRId64 "): %s\n", 4, "",
                static_cast<std::int64_t>(entry->maj_num), major);
  ovpErrorListAppend(line);
  std::snprintf(line, sizeof line, "%*sminor(%02" PRId64 "): %s\n", 4, "",
                static_cast<std::int64_t>(entry->min_num), minor);
  ovpErrorListAppend(line);
  return 0;
}

herr_t ovpErrorHandler(hid_t, void*) {
  // From the most specific entry outward.
  H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, ovpErrorWalkEntry, nullptr);
  return 0;
}

void ovpErrorInstall() { H5Eset_auto2(H5E_DEFAULT, ovpErrorHandler, nullptr); }

ErrorReportOff::ErrorReportOff() {
  H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

ErrorReportOff::~ErrorReportOff() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }

int ovGetNumErrorMessages(int& count) {
  count = ov_errors.count;
  return count;
}

int ovGetErrorMessages(int count, std::vector<std::string>& messages) {
  if (ov_errors.slots.empty() || count != ov_errors.count) return -1;
  messages.assign(ov_errors.slots.begin(), ov_errors.slots.begin() + count);
  return 1;
}

}  // namespace tav
