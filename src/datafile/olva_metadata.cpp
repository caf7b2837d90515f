// Metadata of a group returned as tagged text: title, abstract, purpose, start date, topics and
// comments, with the contact profile, the source description and the spatial bounds. Values go
// in exactly as stored, with no separators and no escaping; an absent value leaves its element
// empty, and a record whose group is absent is left out.
#include <cstdio>

#include "datafile/olva_private.h"

namespace tav {

namespace {

// Every string of a string dataset; none when it is absent or unreadable.
std::vector<std::string> strings_of(hid_t group, const char* name) {
  ErrorReportOff off;
  std::vector<std::string> values;
  int count = 0, size = 0;
  if (ovReadStringPropertyAlloc(group, name, count, size, values) < 0) values.clear();
  return values;
}

std::string first_string(hid_t group, const char* name) {
  std::vector<std::string> values = strings_of(group, name);
  return values.empty() ? std::string() : values.front();
}

bool read_double(hid_t group, const char* name, double& value) {
  ErrorReportOff off;
  return ovReadDoubleProperty(group, name, 1, &value) >= 0;
}

void element(std::string& out, const char* tag, const std::string& value) {
  out += '<';
  out += tag;
  out += '>';
  out += value;
  out += "</";
  out += tag;
  out += '>';
}

std::string fixed6(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

hid_t open_quietly(hid_t parent, const char* name) {
  ErrorReportOff off;
  return H5Gopen2(parent, name, H5P_DEFAULT);
}

}  // namespace

int ovGetProfileXml(hid_t group, std::string& text) {
  H5Group profile(open_quietly(group, "Profile"));
  if (!profile.ok()) return h5status(profile.get());
  static constexpr const char* kFields[][2] = {
      {"address", "Address"},   {"addresstype", "Address Type"},
      {"contactperson", "Contact Person"}, {"contactposition", "Contact Position"},
      {"email", "Email"},       {"fax", "Fax"},
      {"organization", "Organization"}, {"phone", "Phone"}};
  std::string out = "<profile>";
  for (const auto& f : kFields) element(out, f[0], first_string(profile, f[1]));
  out += "</profile>";
  text = std::move(out);
  return 1;
}

int ovGetSourceXml(hid_t group, std::string& text) {
  H5Group source(open_quietly(group, "Source"));
  if (!source.ok()) return h5status(source.get());
  std::string out = "<source>";
  for (const std::string& s : strings_of(source, "QEL Generated")) element(out, "qelgenerated", s);
  element(out, "userdefined", first_string(source, "User Defined"));
  out += "</source>";
  text = std::move(out);
  return 1;
}

int ovGetSpatialXml(hid_t group, std::string& text) {
  H5Group spatial(open_quietly(group, "Spatial"));
  if (!spatial.ok()) return h5status(spatial.get());
  static constexpr const char* kBounds[][2] = {{"bottombound", "Bottom Bound"},
                                               {"leftbound", "Left Bound"},
                                               {"rightbound", "Right Bound"},
                                               {"topbound", "Top Bound"}};
  std::string out = "<spatial>";
  for (const auto& b : kBounds) {
    double v = 0.0;
    element(out, b[0], read_double(spatial, b[1], v) ? fixed6(v) : std::string());
  }
  out += "</spatial>";
  text = std::move(out);
  return 1;
}

// The start date is a Julian date shown as month/day/year with blank-padded fields; an absent
// one counts as Julian date 0.
int ovGetMetadataXml(hid_t group, std::string& text) {
  H5Group meta(open_quietly(group, "Metadata"));
  if (!meta.ok()) return h5status(meta.get());
  std::string profile, source, spatial;
  ovGetProfileXml(meta, profile);
  ovGetSourceXml(meta, source);
  ovGetSpatialXml(meta, spatial);
  double julian = 0.0;
  if (!read_double(meta, "Start Date", julian)) julian = 0.0;
  int era = 1, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ovJulianToCalendar(julian, era, year, month, day, hour, minute, second);
  char date[64];
  std::snprintf(date, sizeof date, "%2d/%2d/%4d", month, day, year);

  std::string out = "<metadata>";
  element(out, "title", first_string(meta, "Title"));
  element(out, "abstract", first_string(meta, "Abstract"));
  element(out, "purpose", first_string(meta, "Purpose"));
  element(out, "startdate", date);
  for (const std::string& s : strings_of(meta, "Generic Topics")) element(out, "generictopic", s);
  for (const std::string& s : strings_of(meta, "Generic Comments")) element(out, "genericcomment", s);
  out += profile;
  out += source;
  out += spatial;
  out += "</metadata>";
  text = std::move(out);
  return 1;
}

}  // namespace tav
