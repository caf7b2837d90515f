// INTP_LIB planar primitives: triangles, quadrilaterals and polygons, and the weights of a point
// inside them. Every inter-grid coefficient builder rests on these.
//
// Grid coordinates can be projected metres far from the origin (500 km, 4000 km) while the
// figures are a few metres wide, and everything is single precision. So every area is formed
// from coordinates shifted by the smallest x and y of the points involved (each triangle by its
// own), and every weight from coordinates scaled to the figure's bounding box.
//
// A triangle or quadrilateral is passed as two arrays of its corners' x and y, in order around it
// (either orientation): xt[0..2] are vertices 1..3, xq[0..3] corners 1..4. Polygons are Array1
// (1..nmax) of which the first n entries are used. All routines keep no state; the weight routines
// stop the run when their sum check fails.
#pragma once

#include <cmath>
#include <optional>

#include "core/array.h"

namespace tav {

// Area of the triangle, never negative.
float TRIANGLE_AREA(const float* xt, const float* yt);
// True when the point lies in the triangle, on its edges, or outside it by a relative area excess
// of at most 1e-4. A degenerate triangle (area <= 1e-15) holds no point. A passed area is used
// as it stands.
bool PT_IN_TRIANGLE(float xp, float yp, const float* xt, const float* yt, std::optional<float> area = {});
// Barycentric weights w[0..2] of vertices 1..3 (signed). Call only after PT_IN_TRIANGLE said yes:
// a sum off 1 by more than 1e-4 is reported on the console and stops the run.
void INTP_TRI_WEIGHTS(float xp, float yp, const float* xt, const float* yt, float* w);

// Linear interpolation between (x[0], f[0]) and (x[1], f[1]), clamped at both ends.
float INTP_LINEAR_2PT(const float* x, const float* f, float xp);
// Quadratic through three points of increasing abscissa; the end value beyond them.
float INTP_QUADRATIC_3PT(const float* x, const float* f, float xp);
// Inverse-distance weights w[0..3] of the four corners (distances in the corners' bounding box,
// floored at 1e-6); a sum off 1 by more than 1e-4 stops the run.
void INTP_QUAD_WEIGHTS_IDW(float xp, float yp, const float* xq, const float* yq, float* w);

// The point lies in the polygon of the first n vertices taken in the order of their bearing about
// the centroid (a half-open crossing test: left and bottom edges in, right and top edges out).
// The caller's arrays are not changed.
bool PT_IN_POLYGON_SORTED(float xp, float yp, int nmax, int n, const Array1<float>& xv, const Array1<float>& yv);
// Puts xv(1..n), yv(1..n) in that bearing order in place: clockwise from due south.
void POLYGON_ANGLE_ORDER(int nmax, int n, Array1<float>& xv, Array1<float>& yv);
// Quadrilateral test: the four triangles with the sides add up to the area within 0.1 %.
bool PT_IN_QUAD(float xp, float yp, const float* xq, const float* yq, std::optional<float> area = {});
float QUAD_AREA(const float* xq, const float* yq);
float POLYGON_AREA(int nmax, int n, const Array1<float>& xv, const Array1<float>& yv);
// Polygon test by triangle areas: false as soon as the partial sum exceeds the area by 0.5 %,
// true when the full sum is within 0.1 %.
bool PT_IN_POLYGON(float xp, float yp, int nmax, int n, const Array1<float>& xv, const Array1<float>& yv,
                   std::optional<float> area = {});
// Inverse-distance weights of the np vertices of a polygon, w(1..np), the rest of w(1..nmax) 0;
// distances in the vertices' bounding box, floored at 1e-6. A sum off 1 by more than 1e-4 stops
// the run (a sum that is not a number does not).
void INTP_POLY_WEIGHTS_IDW(float xi, float yi, int nmax, int np, const Array1<float>& xp, const Array1<float>& yp,
                           Array1<float>& w);

// Area of one triangle from its own minima shift (the building block of the routines above).
float tri_area(float x1, float y1, float x2, float y2, float x3, float y3);
// The distance that every nearest-source search compares: sqrt(dx^2 + 1e-15 + dy^2).
inline float search_distance(float dx, float dy) { return std::sqrt(dx * dx + 1e-15f + dy * dy); }

}  // namespace tav
