// The convergence test of the outer iterations. The step's reference norms are those of its
// second pass; later passes are judged by their norms (Rp pressure correction, Ruv the larger of
// the velocity norms), by their ratios to the reference, by the decrease since the recorded pass
// and by the step maxima. The first rule that applies decides. Rules 9 and 14 (converged) come
// after the last-iteration ratio rule on purpose: a last pass far from its reference fails or
// is slow even when its norms are small.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "hydro/hydro.h"
#include "services/run_records.h"

namespace tav {

namespace {

// Decision line (DEBUG_MODE): its number (I3), the pass (I5), then each value as 3X,ES12.5.
void decision(int line, int n, const std::vector<float>& values, bool to_log) {
  if (!run_control.debugmode) return;
  std::string s = fmt_I(line, 3) + " " + fmt_I(n, 5);
  for (float v : values) s += "   " + fmt_ES(v, 12, 5);
  con(s);
  if (to_log) diag(s);
}

// Line 8 is written list-directed.
void decision_free(int line, int n, const std::vector<float>& values) {
  if (!run_control.debugmode) return;
  std::string s = list_item(line) + list_item(n);
  for (float v : values) s += list_item(v);
  con(s);
  diag(s);
}

}  // namespace

void FLOW_CONV_TEST() {
  HYDRO_PARAMS& h = hydro;
  int& status = run_control.solstatus;
  const int n = h.iter, N = h.maxiter;
  const float Rp = h.rmsres(1), Ru = h.rmsres(2), Rv = h.rmsres(3);
  const float Ruv = std::max(Ru, Rv), R = std::max(Rp, Ruv);

  if (n <= 2) {
    for (int k = 1; k <= 3; ++k) {
      h.resrec(k) = std::max(h.rmsres(k), 1e-15f);
      h.resprev(k) = h.resrec(k);
    }
  }
  // A norm that is not a number passes every comparison below as "false" and would let the
  // step end as accepted with a broken solution.
  if (std::isnan(Rp) || std::isnan(Ru) || std::isnan(Rv) || R > 1.0f) {
    status = STATUS_FAILED;
    return;
  }
  if (n <= 5) {
    status = STATUS_ITERATING;
    return;
  }
  if (R > 0.1f) {
    status = STATUS_FAILED;
    return;
  }
  if (std::fabs(h.ustepmax) > h.velmax || std::fabs(h.vstepmax) > h.velmax || std::fabs(h.pstepmax) > h.pmax) {
    status = STATUS_FAILED;
    return;
  }
  const float Qp = Rp / h.resrec(1);
  const float Quv = std::max(Ru / h.resrec(2), Rv / h.resrec(3));
  h.resratp = Qp;
  h.resratuv = Quv;
  if ((Qp >= 10.0f * h.pratiores || Quv >= 10.0f * h.vratiores) && Rp > h.ptargres) {
    decision(2, n, {Qp, Quv, Rp}, true);
    status = STATUS_FAILED;
    return;
  }
  if (n == N) {
    if ((Qp >= h.pratiores || Quv >= h.vratiores) && Rp > h.pmaxres) {
      decision(4, n, {Qp, Quv, Rp}, false);
      status = STATUS_FAILED;
      return;
    }
    if ((Qp >= h.pratiores / 5.0f || Quv >= h.vratiores / 5.0f) && Rp > h.ptargres) {
      decision(12, n, {Qp, Quv, Rp}, true);
      status = STATUS_SLOW;
      return;
    }
  }
  if (Rp <= h.pminres && Ruv <= h.vminres) {
    decision(5, n, {Rp, Ruv}, true);
    status = STATUS_CONVERGED;
    return;
  }
  if (n == N) {
    if (Rp > h.pmaxres || Ruv > h.vmaxres) {
      decision_free(8, n, {Rp, Ruv});
      status = STATUS_FAILED;
      return;
    }
    if (Rp > h.ptargres || Ruv > h.vtargres) {
      decision(13, n, {Qp, Quv, Rp, Ruv}, true);
      status = STATUS_SLOW;
      return;
    }
  }
  if (n <= N / 2 || n % 2 == 1) {
    status = STATUS_ITERATING;
    return;
  }
  const float dP = h.resprev(1) - Rp;
  const float dUV = std::max(h.resprev(2), h.resprev(3)) - Ruv;
  h.resdecp = dP;
  h.resdecuv = dUV;
  if (dP < 0.0f || dUV < 0.0f) {  // risen since the record: keep the old record
    status = STATUS_ITERATING;
    return;
  }
  if (dP <= h.pfloorres && dUV <= h.vfloorres) {
    decision(9, n, {dP, dUV, Rp, Ruv}, true);
    status = STATUS_CONVERGED;
    return;
  }
  for (int k = 1; k <= 5; ++k) h.resprev(k) = h.rmsres(k);
  status = STATUS_ITERATING;
}

}  // namespace tav
