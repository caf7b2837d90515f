#include "projection/proj_engine.h"

#include <proj.h>

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace tav {

namespace {

// PROJ's last log line; PROJ writes nothing to standard error itself.
std::string last_message;

void keep_message(void*, int level, const char* text) {
  if (level <= PJ_LOG_ERROR && text != nullptr) last_message = text;
}

// The run's context and the operations made in it. Operations live for the run, keyed by the
// text they were made from; null entries remember a set-up that failed, so that a bad zone is not
// looked up again for every point. The operations go before the context they were made in.
struct Engine {
  PJ_CONTEXT* ctx = nullptr;
  std::map<std::string, std::unique_ptr<GeoGridOp>> ops;
  ~Engine() {
    ops.clear();
    proj_context_destroy(ctx);
  }
};

Engine& engine() {
  static Engine e;
  return e;
}

std::map<std::string, std::unique_ptr<GeoGridOp>>& cache() { return engine().ops; }

// Destroys `pj` on every path out of a set-up.
struct PjHandle {
  PJ* pj = nullptr;
  explicit PjHandle(PJ* p) : pj(p) {}
  ~PjHandle() { proj_destroy(pj); }
  PJ* release() {
    PJ* p = pj;
    pj = nullptr;
    return p;
  }
};

const char* ellipsoid_name(int datum) {
  switch (datum) {
    case 1: return "clrk66";
    case 2: return "GRS80";
    case 3: return "WGS84";
    default: return nullptr;
  }
}

// A PROJ pipeline that takes degrees in and gives metres out (`proj` is its projection step).
const GeoGridOp* pipeline_operation(const std::string& proj) {
  const std::string text =
      "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " + proj;
  auto& ops = cache();
  if (auto it = ops.find(text); it != ops.end()) return it->second.get();
  last_message.clear();
  PJ* pj = proj_create(proj_context(), text.c_str());
  auto& op = ops[text];
  if (pj != nullptr) op = std::make_unique<GeoGridOp>(pj, 1.0);
  return op.get();
}

// The operation from the geographic CRS that a projected CRS is built on to that CRS, in
// (longitude, latitude) and (easting, northing) order. Both ends share one datum, so the result
// is the projection alone, never a datum shift.
PJ* crs_conversion(PJ_CONTEXT* ctx, int epsg, double& to_metres) {
  const std::string code = fmt::format("EPSG:{}", epsg);
  PjHandle crs(proj_create(ctx, code.c_str()));
  if (crs.pj == nullptr || proj_get_type(crs.pj) != PJ_TYPE_PROJECTED_CRS) return nullptr;
  PjHandle geo(proj_crs_get_geodetic_crs(ctx, crs.pj));
  PjHandle cs(proj_crs_get_coordinate_system(ctx, crs.pj));
  if (geo.pj == nullptr || cs.pj == nullptr) return nullptr;
  if (!proj_cs_get_axis_info(ctx, cs.pj, 0, nullptr, nullptr, nullptr, &to_metres, nullptr,
                             nullptr, nullptr))
    return nullptr;
  PjHandle op(proj_create_crs_to_crs_from_pj(ctx, geo.pj, crs.pj, nullptr, nullptr));
  if (op.pj == nullptr) return nullptr;
  return proj_normalize_for_visualization(ctx, op.pj);
}

}  // namespace

GeoGridOp::~GeoGridOp() { proj_destroy(pj_); }

bool GeoGridOp::run(int direction, double& x, double& y) const {
  proj_errno_reset(pj_);
  const PJ_COORD out = proj_trans(pj_, static_cast<PJ_DIRECTION>(direction), proj_coord(x, y, 0, 0));
  const int err = proj_errno(pj_);
  if (err != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
    const char* text = proj_context_errno_string(proj_context(), err);
    last_message = err != 0 && text != nullptr ? text : "coordinates out of range";
    return false;
  }
  x = out.xy.x;
  y = out.xy.y;
  return true;
}

bool GeoGridOp::forward(double& x, double& y) const {
  double a = x, b = y;
  if (!run(PJ_FWD, a, b)) return false;
  x = a * to_metres_;
  y = b * to_metres_;
  return true;
}

bool GeoGridOp::inverse(double& x, double& y) const {
  double a = x / to_metres_, b = y / to_metres_;
  if (!run(PJ_INV, a, b)) return false;
  x = a;
  y = b;
  return true;
}

size_t GeoGridOp::forward_batch(double* x, double* y, size_t n) const {
  proj_errno_reset(pj_);
  proj_trans_generic(pj_, PJ_FWD, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0,
                     nullptr, 0, 0);
  size_t done = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == HUGE_VAL || y[i] == HUGE_VAL) continue;
    x[i] *= to_metres_;
    y[i] *= to_metres_;
    ++done;
  }
  return done;
}

std::string GeoGridOp::definition() const {
  const PJ_PROJ_INFO info = proj_pj_info(pj_);
  return info.definition != nullptr ? info.definition : "";
}

pj_ctx* proj_new_context() {
  PJ_CONTEXT* ctx = proj_context_create();
  if (ctx == nullptr) return nullptr;
  proj_context_set_enable_network(ctx, 0);
  proj_log_func(ctx, nullptr, keep_message);
  proj_log_level(ctx, PJ_LOG_ERROR);
  return ctx;
}

pj_ctx* proj_context() {
  Engine& e = engine();
  if (e.ctx == nullptr) e.ctx = proj_new_context();
  return e.ctx;
}

std::string proj_error() { return last_message; }

const GeoGridOp* spcs_operation(int hdatum, int fips) {
  const int epsg = spcs_epsg(hdatum, fips);
  if (epsg == 0) return nullptr;
  const std::string key = fmt::format("EPSG:{}", epsg);
  auto& ops = cache();
  if (auto it = ops.find(key); it != ops.end()) return it->second.get();
  last_message.clear();
  double to_metres = 1.0;
  PJ* pj = crs_conversion(proj_context(), epsg, to_metres);
  auto& op = ops[key];
  if (pj != nullptr) op = std::make_unique<GeoGridOp>(pj, to_metres);
  else if (last_message.empty()) last_message = "no projected CRS " + key + " in PROJ's database";
  return op.get();
}

const GeoGridOp* utm_operation(int datum, double lon0, bool south) {
  const char* ellps = ellipsoid_name(datum);
  if (ellps == nullptr) return nullptr;
  return pipeline_operation(fmt::format(
      "+proj=tmerc +lat_0=0 +lon_0={:.17g} +k_0=0.9996 +x_0=500000 +y_0={} +ellps={}", lon0,
      south ? 10000000 : 0, ellps));
}

const GeoGridOp* ups_operation(int datum, double lon0, bool south) {
  const char* ellps = ellipsoid_name(datum);
  if (ellps == nullptr) return nullptr;
  // +proj=ups is this definition with lon_0 fixed at 0; the meridian stays an argument here.
  return pipeline_operation(fmt::format(
      "+proj=stere +lat_0={} +lon_0={:.17g} +k_0=0.994 +x_0=2000000 +y_0=2000000 +ellps={}",
      south ? -90 : 90, lon0, ellps));
}

}  // namespace tav
