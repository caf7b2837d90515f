// Solvers of five-point systems: slots 1..4 are the north, east, south and west neighbours, and
// the cell order puts W and S before a cell and N and E after it (five_point_ready). The
// triangular recurrences (factorisations and sweeps) run by level schedules that keep each row's
// arithmetic (sweep_schedule.h); the vector loops and sums are static parallel loops with sums
// added in thread order.
//
//  - ICCG5: conjugate gradients with the diagonal incomplete-Cholesky (DIC) preconditioner
//    M = (D + L) D^-1 (D + U), built from each cell's own west and south coefficients (so it is
//    the Cholesky factor only of a symmetric system). Pivots floored at 1e-15; rho_old, p.q and
//    res0 at 1e-10. Convergence accepted only after floor(limit/2) iterations, or at once when
//    the residual is exactly zero; divergence (L1 ratio above 10, or not a number) tested from
//    the first and reported as STATUS_FAILED.
//  - ICCGSTAB5: BiCGSTAB with the same preconditioner, every denominator offset by 1e-20, no
//    minimum count, no divergence test; prints a line when the limit is used up.
//  - SIP5: Stone's strongly implicit procedure (cancellation 0.92), pivots floored at 1e-10,
//    RMS measured before each correction, the same stop rule as ICCG5 with rms0 floored at 1e-6.
#include <cmath>

#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav {

using solvers_detail::floored;
using solvers_detail::sized;

namespace {

// Zeroes a work vector over all ncellsD entries.
Array1<float>& zeroed(Array1<float>& a) {
  Array1<float>& x = sized(a, grid.ncellsD);
  const int nd = grid.ncellsD;
  parallel_for(1, nd, [&](int i) { x(i) = 0.0f; }, kCheapItems);
  return x;
}

// Residual r_i = source_i + aN phi_N + aE phi_E + aS phi_S + aW phi_W - ap_i phi_i.
inline float residual(const FaceArray<float>& a, const Array1<float>& ap, const Array1<float>& su,
                      const Array1<float>& phi, int i) {
  const GRID_DATA& g = grid;
  return su(i) + a(i, 1) * phi(g.cell2cell(i, 1)) + a(i, 2) * phi(g.cell2cell(i, 2)) +
         a(i, 3) * phi(g.cell2cell(i, 3)) + a(i, 4) * phi(g.cell2cell(i, 4)) - ap(i) * phi(i);
}

// (A x)_i = ap_i x_i - (aN x_N + aE x_E + aS x_S + aW x_W), x zero at the dummy cells.
inline float product(const FaceArray<float>& a, const Array1<float>& ap, const Array1<float>& x, int i) {
  const GRID_DATA& g = grid;
  return ap(i) * x(i) - (a(i, 1) * x(g.cell2cell(i, 1)) + a(i, 2) * x(g.cell2cell(i, 2)) +
                         a(i, 3) * x(g.cell2cell(i, 3)) + a(i, 4) * x(g.cell2cell(i, 4)));
}

// The schedules of the sweeps over the grid in force: a forward row reads its south and west
// neighbours, a backward row its north and east ones, where they are active cells (the dummy
// entries of every swept vector are fixed zeros).
using Sweeps = SOLVER_WORK::FivePointSweeps;
const Sweeps& five_point_sweeps() {
  const GRID_DATA& g = grid;
  const int n = g.ncells, nt = solvers_detail::sweep_threads(n);
  Sweeps& s = solver_work.five_sweeps;
  auto neighbours = [&](int s1, int s2) {
    return [&g, n, s1, s2](int i, auto add) {
      for (int k : {s1, s2}) {
        const int j = g.cell2cell(i, k);
        if (j >= 1 && j <= n) add(j);
      }
    };
  };
  s.forward.build(n, true, nt, solver.sweeprows, neighbours(3, 4), solver.sweepgroup);
  s.backward.build(n, false, s.forward.usable() ? nt : 1, solver.sweeprows, neighbours(1, 2), solver.sweepgroup);
  return s;
}

// H_i = ap_i - aW^2 d_W - aS^2 d_S, in ascending order (d zero at the dummy cells).
template <typename Pivot>
void dic_factorise(const Sweeps& sw, const FaceArray<float>& a, const Array1<float>& ap, Array1<float>& d,
                   Pivot inverse) {
  const GRID_DATA& g = grid;
  sw.forward.run([&](int i) {
    const float h = ap(i) - a(i, 4) * a(i, 4) * d(g.cell2cell(i, 4)) - a(i, 3) * a(i, 3) * d(g.cell2cell(i, 3));
    d(i) = inverse(h);
  });
}

// z = M^-1 x: forward sweep, scaling by the pivot, backward sweep.
template <typename Scale>
void dic_apply(const Sweeps& sw, const FaceArray<float>& a, const Array1<float>& d, const Array1<float>& x,
               Array1<float>& z, Scale scale) {
  const GRID_DATA& g = grid;
  const int n = g.ncells;
  sw.forward.run([&](int i) {
    z(i) = (x(i) + a(i, 3) * z(g.cell2cell(i, 3)) + a(i, 4) * z(g.cell2cell(i, 4))) * d(i);
  });
  parallel_for(1, n, [&](int i) { z(i) = scale(z(i), d(i)); }, kCheapItems);
  sw.backward.run([&](int i) {
    z(i) = (z(i) + a(i, 1) * z(g.cell2cell(i, 1)) + a(i, 2) * z(g.cell2cell(i, 2))) * d(i);
  });
}

float l1_residual(const FaceArray<float>& a, const Array1<float>& ap, const Array1<float>& su,
                  const Array1<float>& phi, Array1<float>& r) {
  return ordered_sums<1>(1, grid.ncells, [&](int first, int last, std::array<float, 1>& acc) {
    for (int i = first; i <= last; ++i) {
      r(i) = residual(a, ap, su, phi, i);
      acc[0] += std::fabs(r(i));
    }
  })[0];
}

}  // namespace

namespace {

void iccg_factors(const Sweeps& sw, const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& d) {
  dic_factorise(sw, acoef, ap, d, [](float h) { return 1.0f / floored(h, 1e-15f); });
}

void sip_factors(const Sweeps& sw, const FaceArray<float>& acoef, const Array1<float>& ap,
                 solvers_detail::SipFactors& f) {
  constexpr float kAlpha = 0.92f;
  const GRID_DATA& g = grid;
  Array1<float>& ls = f.ls;
  Array1<float>& lw = f.lw;
  Array1<float>& lp = f.lp;
  Array1<float>& ue = f.ue;
  Array1<float>& un = f.un;
  sw.forward.run([&](int i) {
    const int s = g.cell2cell(i, 3), wc = g.cell2cell(i, 4);
    ls(i) = -acoef(i, 3) / (1.0f + kAlpha * ue(s));
    lw(i) = -acoef(i, 4) / (1.0f + kAlpha * un(wc));
    const float p1 = kAlpha * lw(i) * un(wc);
    const float p2 = kAlpha * ls(i) * ue(s);
    const float m = ap(i) + p1 + p2 - ls(i) * un(s) - lw(i) * ue(wc);
    lp(i) = 1.0f / floored(m, 1e-10f);
    un(i) = (-acoef(i, 1) - p1) * lp(i);
    ue(i) = (-acoef(i, 2) - p2) * lp(i);
  });
}

}  // namespace

void solvers_detail::iccg_factorise(const FaceArray<float>& acoef, const Array1<float>& ap, Array1<float>& d) {
  iccg_factors(five_point_sweeps(), acoef, ap, d);
}

void solvers_detail::sip_factorise(const FaceArray<float>& acoef, const Array1<float>& ap, SipFactors& f) {
  sip_factors(five_point_sweeps(), acoef, ap, f);
}

void ICCG5(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
           const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  Array1<float>& d = zeroed(solver_work.five.d);
  Array1<float>& z = zeroed(solver_work.five.z);
  Array1<float>& p = zeroed(solver_work.five.p);
  Array1<float>& r = sized(solver_work.five.r, grid.ncellsD);
  const float res0 = l1_residual(acoef, ap, su, phi, r);
  const Sweeps& sw = five_point_sweeps();
  iccg_factors(sw, acoef, ap, d);
  float rho_old = 1e20f;
  // A zero residual is solved already: the minimum count would only add zeros.
  if (limit < 1 || res0 == 0.0f) return;

  for (int it = 1;; ++it) {
    dic_apply(sw, acoef, d, r, z, [](float zi, float di) { return zi / di; });
    const float rho = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) acc[0] += r(i) * z(i);
    })[0];
    const float beta = rho / floored(rho_old, 1e-10f);
    parallel_for(1, n, [&](int i) { p(i) = z(i) + beta * p(i); }, kCheapItems);
    // q = A p, held in z.
    const float pq = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) {
        z(i) = product(acoef, ap, p, i);
        acc[0] += p(i) * z(i);
      }
    })[0];
    const float alpha = rho / floored(pq, 1e-10f);
    const float res = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) {
        r(i) = r(i) - alpha * z(i);
        acc[0] += std::fabs(r(i));
      }
      for (int i = first; i <= last; ++i) phi(i) = phi(i) + alpha * p(i);
    })[0];
    const float ratio = res / floored(res0, 1e-10f);
    rho_old = rho;
    if (res == 0.0f || (it > limit / 2 && ratio < 0.001f)) return;
    if (!(ratio <= 10.0f)) {  // a residual that is no longer a number has diverged too
      run_control.solstatus = STATUS_FAILED;
      return;
    }
    if (it >= limit) return;
  }
}

void ICCGSTAB5(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  Array1<float>& r = sized(solver_work.five.r, grid.ncellsD);
  const float res0 = l1_residual(acoef, ap, su, phi, r);
  Array1<float>& d = zeroed(solver_work.five.d);
  const Sweeps& sw = five_point_sweeps();
  dic_factorise(sw, acoef, ap, d, [](float h) { return 1.0f / (h + 1e-20f); });
  Array1<float>& rhat = sized(solver_work.five.rhat, grid.ncellsD);
  parallel_for(1, n, [&](int i) { rhat(i) = r(i); }, kCheapItems);
  Array1<float>& p = zeroed(solver_work.five.p);
  Array1<float>& v = zeroed(solver_work.five.v);
  Array1<float>& y = zeroed(solver_work.five.y);
  Array1<float>& t = zeroed(solver_work.five.t);
  float alpha = 1.0f, omega = 1.0f, rho_old = 1.0f;
  float res = res0, ratio = 0.0f;
  const auto scale = [](float yi, float di) { return yi / (di + 1e-20f); };

  int it = 1;
  for (; it <= limit; ++it) {
    const float rho = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) acc[0] += rhat(i) * r(i);
    })[0];
    const float beta = (rho * alpha) / (omega * rho_old + 1e-20f);
    rho_old = rho;
    parallel_for(1, n, [&](int i) { p(i) = r(i) + beta * (p(i) - omega * v(i)); }, kCheapItems);
    dic_apply(sw, acoef, d, p, y, scale);
    parallel_for(1, n, [&](int i) { v(i) = product(acoef, ap, y, i); }, kCheapItems);
    const float rv = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) acc[0] += rhat(i) * v(i);
    })[0];
    alpha = rho / (rv + 1e-20f);
    parallel_for(1, n, [&](int i) {
      phi(i) = phi(i) + alpha * y(i);
      r(i) = r(i) - alpha * v(i);
    }, kCheapItems);
    dic_apply(sw, acoef, d, r, y, scale);
    parallel_for(1, n, [&](int i) { t(i) = product(acoef, ap, y, i); }, kCheapItems);
    const auto ts = ordered_sums<2>(1, n, [&](int first, int last, std::array<float, 2>& acc) {
      for (int i = first; i <= last; ++i) {
        acc[0] += t(i) * r(i);
        acc[1] += t(i) * t(i);
      }
    });
    omega = ts[0] / (ts[1] + 1e-20f);
    res = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) {
        phi(i) = phi(i) + omega * y(i);
        r(i) = r(i) - omega * t(i);
        acc[0] += std::fabs(r(i));
      }
    })[0];
    ratio = res / floored(res0, 1e-10f);
    if (ratio < 0.001f) return;
  }
  // The counter shown is the loop counter after the loop: the limit plus one.
  con(" niter=" + list_item(it) + " ,resn= " + list_item(res) + "  resm= " + list_item(ratio));
}

void SIP5(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
          const Array1<float>& su, Array1<float>& phi) {
  const GRID_DATA& g = grid;
  const int n = g.ncells, nd = g.ncellsD;
  SOLVER_WORK::FivePoint& w = solver_work.five;
  solvers_detail::SipFactors& f = w.sip;
  Array1<float>* zeroed_at_dummies[] = {&f.ls, &f.lw, &f.lp, &f.ue, &f.un, &w.delta};
  for (Array1<float>* a : zeroed_at_dummies) {
    Array1<float>& x = sized(*a, nd);
    if (nd - n > 1000) {
      parallel_for(n + 1, nd, [&](int i) { x(i) = 0.0f; }, kCheapItems);
    } else {
      for (int i = n + 1; i <= nd; ++i) x(i) = 0.0f;
    }
  }
  Array1<float>& res = sized(w.res, nd);
  Array1<float>& delta = w.delta;
  const Sweeps& sw = five_point_sweeps();
  sip_factors(sw, acoef, ap, f);
  const Array1<float>& ls = f.ls;
  const Array1<float>& lw = f.lw;
  const Array1<float>& lp = f.lp;
  const Array1<float>& ue = f.ue;
  const Array1<float>& un = f.un;

  float rms0 = 0.0f;
  for (int it = 1; it <= limit; ++it) {
    const float q = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) {
        res(i) = residual(acoef, ap, su, phi, i);
        acc[0] += res(i) * res(i);
      }
    })[0];
    // A zero residual is solved already: the minimum count would only add zeros.
    if (q == 0.0f) return;
    const float rms = std::sqrt(q / static_cast<float>(n));
    if (it == 1) rms0 = rms;
    sw.forward.run([&](int i) {
      delta(i) = (res(i) - ls(i) * delta(g.cell2cell(i, 3)) - lw(i) * delta(g.cell2cell(i, 4))) * lp(i);
    });
    sw.backward.run([&](int i) {
      delta(i) = delta(i) - un(i) * delta(g.cell2cell(i, 1)) - ue(i) * delta(g.cell2cell(i, 2));
    });
    parallel_for(1, n, [&](int i) { phi(i) = phi(i) + delta(i); }, kCheapItems);
    const float ratio = rms / floored(rms0, 1e-6f);
    if (it > limit / 2 && ratio < 0.001f) return;
    if (!(ratio <= 10.0f)) {  // a residual that is no longer a number has diverged too
      run_control.solstatus = STATUS_FAILED;
      return;
    }
  }
}

}  // namespace tav
