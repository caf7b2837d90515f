// The five-point system of one segment and frequency bin. For the action x of row j and bin m of
// column i, with w the action that the previous column sends in:
//
//   (max(S, 0) + aE + lateral and directional outflow + Dx + 2 Ddir + Ky avg) x
//     - inflow from the row below, the row above, the bin below, the bin above
//   = max(aW, 0) w + Dx w + max(-S, 0) w
//
// aW, aE the fluxes (Cg cos theta + u) / stepdist through the upstream and downstream faces of
// the step (which may span several columns); the row fluxes (Cg sin theta + v) / dyl and the
// refraction speeds of the bins upwinded; Ky and Ddir the lateral and directional diffraction
// (the latter only where the field varies across the rows), Dx a relaxation towards w
// (kap = 1e-4 akap); S the sum of the sink rates less the wind input. A net sink (S >= 0) is
// implicit; a net source (S < 0, the wind outweighing whitecapping and the other sinks) acts on
// the action w the previous column sends in. On the diagonal a source takes away the dominance
// the outflow gives it: once the growth rate passes aE plus the outflow (short waves under strong
// wind over long columns) the system has a negative mode, the Gauss-Seidel sweeps diverge and the
// bin keeps the previous column's action. The first and last rows of a segment close the system
// by their cell type: a grid edge with zero gradient, land behind that sends nothing in, or a
// wall that reflects the bins leaving through it into their mirror bins.
#include <algorithm>
#include <cmath>

#include "wave/column_internal.h"
#include "wave/column_step.h"

namespace tav {

namespace {

constexpr float kG = 9.806f;

// The coefficients of one unknown before the segment's ends are applied.
struct Equation {
  float a[6] = {};
  int t[6] = {};
  float b = 0.0f;
};

// A lateral coupling of a first or last segment row that leaves through a wall goes to the
// mirror bin of the same row (unknown `target`) as a_rho2 = a rho^2 (0 where the bin travels
// towards the wall). The freed slot is `freed`; the diagonal, then slots `other` (the row on the
// other side), 4 and 5 take it where they already couple to the target.
void reflect(Equation& e, int n, int freed, int other, float a_rho2, int target) {
  e.a[freed] = 0.0f;
  if (target == n) {
    e.a[1] += a_rho2;
    return;
  }
  for (int s : {other, 4, 5}) {
    if (e.t[s] == target) {
      e.a[s] += a_rho2;
      return;
    }
  }
  e.a[freed] = a_rho2;
  e.t[freed] = target;
}

}  // namespace

int COLUMN_COEFFICIENTS(ColumnWork& c, const ColumnSegment& seg, int i, float f, float df, int k, int lead,
                        ColumnWind& wind) {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  const int j1 = seg.j1, j2 = seg.j2, jd1 = w.jd1, jd2 = w.jd2, nb = jd2 - jd1 + 1;
  const float omega = w.twopi * f;
  const float dtheta = w.dtheta, stepdist = w.stepdist;
  const int i0 = step_first_column(i), ip = step_previous_column(i);

  float akap = o.akap;
  if (i <= lead && akap >= 1.0f) akap = 1.0f;
  if (w.icolflat(i) == 0) akap = std::min(akap, 1.0f);
  const float kap = 1e-4f * akap;

  const int N = (j2 - j1 + 1) * nb;
  for (int n = 1; n <= N; ++n) {
    for (int s = 1; s <= 5; ++s) {
      c.amat(s, n) = 0.0f;
      c.imat(s, n) = 0;
    }
    c.bvec(n) = 0.0f;
  }

  // Source coefficients of the call, with the wind the call starts from: wind input cw and
  // whitecapping cwc (reduced over long columns), the nonlinear transfers in direction (cqd) and
  // frequency (cqf), the inverse level of a fully developed bin (invpm).
  const float U0 = wind.speed;
  const float om2 = omega * omega;
  float cw0 = om2 * 2e-5f / kG / dtheta / 0.03f;
  float cwc = 0.01f * std::pow(omega, 3.5f) / (kG * dtheta * df);
  if (w.dxl(i) > 300.0f) {
    cw0 *= std::sqrt(300.0f / w.dxl(i));
    cwc *= std::pow(300.0f / w.dxl(i), 0.6f);
  }
  const float tdt = w.twopi * dtheta;
  const float cqd = 2.0f * std::pow(omega, 8.0f) / (tdt * tdt * (df * df * df) * kG);
  const float cqf = std::pow(omega, 5.0f) / (2.0f * (w.twopi * w.twopi) * (df * df * df * df) * kG);
  const float ueff = std::tanh(50.0f * static_cast<float>(i) / w.dxl(1)) * U0;
  const float w0 = std::min(1.25f, 3.0f * w.omwind);
  const float invpm = std::exp(0.74f * std::min(10.0f, std::pow(w0 / omega, 4.0f))) * std::pow(omega, 5.0f) /
                      (0.03f * dtheta);
  const float cap = U0 >= 0.1f && w.hsin < 0.5f ? 1.5f : 10.0f;
  const float qf =
      w.fastmode == 2 ? std::pow((static_cast<float>(w.nd0) + 1.0f) / (static_cast<float>(jd2) + 1.0f), 1.4f) : 1.0f;
  const float sqf = std::sqrt(qf);
  const bool bwd = w.bwd_pass != 0;
  const bool windfield = w.iwindf > 0;
  const bool damp_refraction = o.igrav >= 2 || (o.igrav == 1 && seg.c45 >= 2);
  // The mirror bins of a wall count the bins of the whole half plane (in fast mode's window too).
  const int nfull = w.fastmode == 1 ? w.nd0 : nb;

  auto row_wind = [&](int j) {
    ColumnWind r{U0, wind.dir};
    if (windfield) cell_wind(i, j, r.speed, r.dir);
    return r;
  };
  // With the nonlinear terms, the first row whose wind exceeds 0.1 m/s raises cw by half for
  // itself and the rows after it.
  int jstrong = j2 + 1;
  if (o.nonln == 1) {
    for (int j = j1; j <= j2; ++j) {
      if (row_wind(j).speed > 0.1f) {
        jstrong = j;
        break;
      }
    }
  }

  c.disp_calls += for_segment_rows(j1, j2, [&](int j) -> long long {
    long long calls = 0;
    const int r = j - j1, K0 = r * nb;
    const bool interior = j != j1 && j != j2;
    const int type = w.icell(i, j);
    const float d = w.dep(i, j), h = std::max(d, 0.01f);
    const ColumnWind rw = row_wind(j);
    const float U = rw.speed, wdir = rw.dir;

    // Period ratio of the previous column's waves to this bin, and the nonlinear factors.
    float T = w.tpeak;
    if (i >= 2)
      T = w.wave_per(i - 1, j);
    else if (w.dbmax < 0.01f)
      T = 1.0f;
    float rp = (w.twopi / T) / omega;
    if (U > 0.1f) rp = (w.twopi / (T + 1.0f)) / omega;
    const float cw = j >= jstrong ? 1.5f * cw0 : cw0;
    const bool nonlinear = o.nonln == 1 && rp < cap;
    float nld = 0.0f, nlf = 0.0f;
    if (o.nonln == 1) {
      const float d100 = d / 100.0f;
      const float cn = std::min(std::tanh(d100 * d100), std::cosh(std::min(9.424f, om2 * std::fabs(d) / kG)) / 6200.0f);
      const float mr = std::min(cap, rp);
      const float mr2 = mr * mr, mr4 = mr2 * mr2, mr8 = mr4 * mr4;
      const float F = mr8 * mr4 * cn * cn;
      nld = cqd * F;
      nlf = cqf * F;
    }
    // Height of the previous column for mud and the refraction damping; mud rate coefficient.
    const float H = i >= 2 ? w.view_hgt(ip, j) : w.hsin;
    const float depth_ratio = std::min(1.0f, H / (std::fabs(d) + 0.01f));
    const float mud =
        o.imud >= 0 ? w.mudf(i, j) * depth_ratio : std::sqrt(2.0f * w.mudf(i, j) / omega) * depth_ratio;
    const float dbr = w.dbr(j);
    const float dyl = w.dyl(j);
    const float Ky = kap * (2.0f / omega) / (dyl * dyl);
    // Bottom friction: the previous column's height over sqrt(depth), strong coefficients eased.
    const float hs = i >= 2 ? w.view_hgt(ip, j) / std::sqrt(h) : 0.01f;
    float fr = w.fric(i, j);
    if (fr > 0.08f && hs > 0.5f) fr = 0.08f + (fr - 0.08f) * (w.tpeak >= 8.0f ? 0.25f : 0.5f);
    const float fric_coef = hs * (0.5f * om2 / std::sqrt(kG)) * fr;
    const float damp = damp_refraction ? std::tanh(5.0f * f * H * H) * std::tanh(std::sqrt(kG * H) / (U + 0.01f)) : 1.0f;
    const float wc_div = 5.0f * std::tanh(w.hbnd(j)) + 1.0f;
    const float wind_div = (1.0f - std::tanh(d / 5.0f)) / 2.0f + 0.8f + 3.0f * std::tanh(w.hbnd(j));
    const bool no_floor = i >= 2 && w.dep(i - 1, j) < 0.1f;
    const float depth_gain = 2.0f - std::tanh(d / 2.0f);

    // Face means of the corner currents and half-sum differences over the step's control volume.
    const float u00 = w.ucorn(i0, j), u10 = w.ucorn(i + 1, j), u01 = w.ucorn(i0, j + 1), u11 = w.ucorn(i + 1, j + 1);
    const float v00 = w.vcorn(i0, j), v10 = w.vcorn(i + 1, j), v01 = w.vcorn(i0, j + 1), v11 = w.vcorn(i + 1, j + 1);
    const float uW = (u00 + u01) / 2.0f, uE = (u10 + u11) / 2.0f;
    const float vS = (v00 + v10) / 2.0f, vN = (v01 + v11) / 2.0f;
    const float dhx = ((w.depc(i + 1, j) + w.depc(i + 1, j + 1)) - (w.depc(i0, j) + w.depc(i0, j + 1))) / 2.0f;
    const float dhy = ((w.depc(i0, j + 1) + w.depc(i + 1, j + 1)) - (w.depc(i0, j) + w.depc(i + 1, j))) / 2.0f;
    const float duy = ((u01 + u11) - (u00 + u10)) / 2.0f, dux = uE - uW;
    const float dvx = ((v10 + v11) - (v00 + v01)) / 2.0f, dvy = vN - vS;
    const float u = w.curu(i, j), v = w.curv(i, j);
    const bool still = dispersion_without_current(u, v);
    float c0 = 0.0f, cg0 = 0.0f, s0 = 0.0f, k0 = 0.0f;
    if (still) {
      DISPERSION_CURRENT(w.theta(jd1), h, u, v, omega, c0, cg0, s0, k0);
      ++calls;
    }

    // Refraction speed of every bin at its own direction, from the depth and current gradients
    // over the step. The energy of a bin turns at that speed and is upwinded between bins
    // (donor-cell with the bins' own speeds): a beam follows Snell's law. Taken at the edge the
    // energy crosses, the speed would be that of a direction half a bin nearer the normal, and
    // the beam would lag by about half a bin's worth of its turning.
    const auto turning = [&](float te, float ke, float se) {
      const float ch = std::cosh(std::min(10.0f, ke * h));
      const float Re = (kG / 2.0f) * ke / (se * ch * ch);
      const float s2 = std::sin(2.0f * te), st = std::sin(te), ct = std::cos(te);
      return Re * (st * dhx / stepdist - ct * dhy / dyl) + 0.5f * s2 * dux / stepdist + st * st * dvx / stepdist -
             (0.5f * s2 * dvy + ct * ct * duy) / dyl;
    };
    for (int m = jd1; m <= jd2; ++m) {
      float t = turning(w.theta(m), w.colwk(j, k, m), c.sigc(j, m)) / dtheta;
      if (damp_refraction) t *= damp;
      c.turn(j, m) = t;
    }
    // Directional diffraction acts where the field varies along the column: it is weighted by
    // the diffraction parameter |a''| / (k^2 a) (at most 1) of the amplitude a = sqrt(action)
    // of the inflow across the rows (a segment's end row mirrored). A laterally uniform sea has
    // none, and keeps its direction and energy.
    const float a0 = std::sqrt(c.wsum(j));
    const float am = j > j1 ? std::sqrt(c.wsum(j - 1)) : a0, ap = j < j2 ? std::sqrt(c.wsum(j + 1)) : a0;
    const float curvature = std::fabs(ap - 2.0f * a0 + am) / (dyl * dyl * a0);

    for (int m = jd1; m <= jd2; ++m) {
      const int n = K0 + m - jd1 + 1;
      float thp = static_cast<float>(m) * dtheta - w.pi_half;
      if (o.iview > 0) thp -= dtheta / 2.0f;

      const float cgW = (c.cgcorn(r, 1, m) + c.cgcorn(r + 1, 1, m)) / 2.0f;
      const float cgE = (c.cgcorn(r, 2, m) + c.cgcorn(r + 1, 2, m)) / 2.0f;
      const float cgS = (c.cgcorn(r, 1, m) + c.cgcorn(r, 2, m)) / 2.0f;
      const float cgN = (c.cgcorn(r + 1, 1, m) + c.cgcorn(r + 1, 2, m)) / 2.0f;
      const float cW = (c.ccorn(r, 1, m) + c.ccorn(r + 1, 1, m)) / 2.0f;
      const float cE = (c.ccorn(r, 2, m) + c.ccorn(r + 1, 2, m)) / 2.0f;
      const float cS = (c.ccorn(r, 1, m) + c.ccorn(r, 2, m)) / 2.0f;
      const float cN = (c.ccorn(r + 1, 1, m) + c.ccorn(r + 1, 2, m)) / 2.0f;

      const float aW = (cgW * w.cosdir(m) + uW) / stepdist;
      const float aE = std::max(0.0f, (cgE * w.cosdir(m) + uE) / stepdist);
      const float bS = (cgS * w.sindir(m) + vS) / dyl;
      const float bN = (cgN * w.sindir(m) + vN) / dyl;
      const float avg = (cS * cgS + cN * cgN) / 2.0f;
      const float Dx = kap * 0.5f * ((cE * cgE + cW * cgW) / (2.0f * dyl * dyl) + avg / (stepdist * stepdist)) / omega;

      // The bin's edges: mean wave number, group velocity and depth ratio.
      const float tlo = w.theta(m) - dtheta / 2.0f, thi = w.theta(m) + dtheta / 2.0f;
      float clo = c0, cglo = cg0, slo = s0, klo = k0, chi = c0, cghi = cg0, shi = s0, khi = k0;
      if (!still) {
        DISPERSION_CURRENT(tlo, h, u, v, omega, clo, cglo, slo, klo);
        DISPERSION_CURRENT(thi, h, u, v, omega, chi, cghi, shi, khi);
        calls += 2;
      }
      const float kbar = (klo + khi) / 2.0f, cgbar = (cglo + cghi) / 2.0f;
      const float khbar = (klo * h + khi * h) / 2.0f;
      const float nbar = (cglo + cghi) / (clo + chi);
      const float Ddir = kap * kbar * cgbar / (dtheta * dtheta) * std::min(1.0f, curvature / (kbar * kbar));

      // Sources and sinks (rates; the wind input negative), with the wind-sea floor on wac.
      const float wv = c.wac(j, m);
      const float sw = wv > 0.0f ? 2.0f * std::sqrt(wv * omega) / cS : 0.0f;
      const float cd = std::cos(wdir - thp);
      float wc = cgS * cwc *
                 std::min(2.0f, (1.0f + 0.3f * U) / std::sqrt((2.0f * cgS * cd + U) * U + cgS * cgS + 0.1f)) *
                 std::pow(sw, 1.5f) / std::tanh(khbar);
      float windrate = 0.0f;
      if (!bwd) {
        wc = wc / wc_div;
        if (U >= 0.1f) {
          float e = ueff * cd - cgS;
          if (d < 5.0f) e = e * depth_gain;
          e = std::max(0.0f, e);
          if (o.nonln == 1) e = std::max(1.0f, e);
          const float rr = U > cgS ? U / cgS : 1.0f;
          float ef = w.wspread(m) * e / rr / invpm * qf;
          windrate = cw * e * std::log10(rr) / rr;
          if (i >= 2) {
            const float P = std::cos((w.rowpkdir(j) - wdir) / 2.0f) * std::cos((wdir - thp) / 2.0f);
            const float P2 = P * P, P8 = P2 * P2 * P2 * P2;
            windrate = windrate / wind_div;
            windrate = windrate * (P8 * P2);
            if (no_floor) ef = 0.0f;
          }
          c.wac(j, m) = std::max(c.wac(j, m), ef);
        }
      }
      const float sk = std::sinh(std::min(5.0f, khbar));
      const float friction = fric_coef / (sk * sk);
      windrate *= sqf;
      if (w.iprp_pass == 3 && type == 2) windrate = wc = 0.0f;
      if (U < 0.01f) wc = 0.0f;
      const float dis = std::isfinite(dbr) ? std::max(dbr, wc) : wc;
      float mudrate;
      if (o.imud >= 0) {
        mudrate = 4.0f * om2 * mud / (cS * cS);
      } else {
        const float K = klo * h + khi * h;
        mudrate = kbar * kbar * mud * cgbar / (K + std::sinh(std::min(5.0f, K)));
      }
      float S = mudrate + friction - windrate + dis;
      const float wm = c.wac(j, m);
      if (nonlinear) {
        const float wlo = m > jd1 ? c.wac(j, m - 1) : wm, whi = m < jd2 ? c.wac(j, m + 1) : wm;
        const float kb3 = kbar * kbar * kbar;
        if (khbar < w.pi) {
          const float a = 2.0f * nbar - 1.0f;
          const float nb2 = nbar * nbar;
          S = S - kb3 * nld * ((a * a * std::cosh(std::min(10.0f, 2.0f * khbar)) + 1.0f) / 2.0f / nb2 - 1.0f) / nbar /
                      omega * (nb2 * nb2) * (wlo * wlo * wlo - 2.0f * wm * wm * wm + whi * whi * whi) / (wm + 1e-10f);
        }
        const auto F = [&](int kk) { return kk < 1 || kk > w.nf ? 0.0f : w.colspec(j, kk, m); };
        const float fm = F(k - 1), f0 = F(k), fp = F(k + 1);
        const float nb2 = nbar * nbar;
        S = S - kb3 * nlf * (nb2 * nb2 * nbar) * (3.0f * fp * fp * fp - fm * fm * fm - 2.0f * f0 * f0 * f0) /
                    (wm + 1e-10f);
      }

      Equation e;
      const float growth = std::max(0.0f, -S);
      float A1 = std::max(S, 0.0f) + aE + Ky * avg;
      if (bN >= 0.0f) A1 += bN;
      if (bS < 0.0f) A1 -= bS;
      A1 += std::fabs(c.turn(j, m));
      if (interior) A1 += Dx;
      A1 += 2.0f * Ddir;
      e.a[1] = A1;
      e.t[1] = n;
      e.a[2] = Ky * (avg / 2.0f - cS * cgS) - std::max(bS, 0.0f);
      e.t[2] = n - nb;
      e.a[3] = Ky * (avg / 2.0f - cN * cgN) + std::min(bN, 0.0f);
      e.t[3] = n + nb;
      if (m > jd1) {
        e.a[4] = -std::max(c.turn(j, m - 1), 0.0f) - Ddir;
        e.t[4] = n - 1;
      }
      if (m < jd2) {
        e.a[5] = std::min(c.turn(j, m + 1), 0.0f) - Ddir;
        e.t[5] = n + 1;
      }
      // No energy enters from behind land, nor grows from what lies there.
      if (type < 6 || type > 9) {
        e.b = std::max(aW, 0.0f) * wm;
        if (interior) e.b += Dx * wm;
        e.b += growth * wm;
      }

      // The ends of the segment.
      const bool first = j == j1;
      if (first || j == j2) {
        const int freed = first ? 2 : 3, other = first ? 3 : 2;
        const int wall_type = first ? 4 : 5, wall_behind = first ? 6 : 7;
        if (type == 2) {
          e.a[1] += e.a[freed];
          e.a[freed] = 0.0f;
        } else if (type == 3) {
          e.a[freed] = 0.0f;
        } else if (type == 9) {
          e.a[freed] = 0.0f;
          e.b = 0.0f;
        } else if (type == wall_type || type == wall_behind) {
          const float rho = w.frefl_on == 1 ? (first ? seg.rho1 : seg.rho2) : 0.0f;
          const float alphar = (first ? seg.ang1 : seg.ang2) * w.deg2rad;
          const bool away = first ? !(alphar > thp) : !(thp > alphar);
          const float ar = away ? e.a[freed] * (rho * rho) : 0.0f;
          const int mirror = nfull + 1 - m + static_cast<int>(2.0f * alphar / dtheta);
          // Fast mode's window may not hold the mirror bin: that part leaves the spectrum.
          if (w.fastmode == 1 && (mirror < jd1 || mirror > jd2))
            e.a[freed] = 0.0f;
          else
            reflect(e, n, freed, other, ar, K0 + mirror - jd1 + 1);
          if (type == wall_behind) e.b = 0.0f;
        }
      }
      for (int s = 1; s <= 5; ++s) {
        c.amat(s, n) = e.a[s];
        c.imat(s, n) = e.t[s];
      }
      c.bvec(n) = e.b;
    }
    return calls;
  });

  if (windfield) wind = row_wind(j2);
  return N;
}

}  // namespace tav
