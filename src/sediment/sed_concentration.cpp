// The finite-volume system of one size class's total-load concentration: storage, adaptation
// towards the capacity, diffusion and convection through the faces, wet and dry cells and the
// hard-bottom limit of the capacity (COEFFSOURCESINK_C), then the open boundaries and the
// structures (BOUND_SED).
#include <algorithm>

#include "boundary/boundary_records.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

SED_STEP_DATA sedstep;

namespace {

// Storage of the new level h Ctk / btk, split so that the depth change balances the net face
// outflow through the flow's continuity: the outflow then needs no term of its own in ap.
void storage_terms(int ks) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const FLOW_TIME& t = flow_time;
  const SED_STATE& s = sedstate;
  LINSYS_COEFS& ls = linsys;
  parallel_for(1, g.ncells, [&](int i) {
    const float gi = static_cast<float>(f.iwet(i)) * g.areap(i) / t.dt;
    if (t.iorder == 2) {
      ls.su(i) = (t.ctime2 * f.h1(i) * s.Ctk1(i, ks) / s.btk1(i, ks) - t.ctime3 * f.h2(i) * s.Ctk2(i, ks) / s.btk2(i, ks)) * gi;
      ls.sp(i) = -(t.ctime1 * f.h(i) * (1.0f / s.btk(i, ks) - 1.0f) + t.ctime2 * f.h1(i) - t.ctime3 * f.h2(i)) * gi;
    } else {
      ls.su(i) = s.Ctk1(i, ks) * f.h1(i) * gi / s.btk1(i, ks);
      ls.sp(i) = -(f.h1(i) + (1.0f / s.btk(i, ks) - 1.0f) * f.h(i)) * gi;
    }
  });
}

// What the layer above the hard bottom can give up in one (accelerated) step caps the potential
// capacity, so the adaptation term cannot erode through it. Where there is no exchange
// (alphat ws = 0) the term has no effect and the capacity is left alone rather than divided by 0.
void hard_bottom_cap(int ks) {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const float dt = flow_time.dt, ws = s.wsfall(ks);
  for (int j = 1; j <= p.nhardbottom; ++j) {
    const int i = s.idhardbottom(j);
    const float aw = s.alphat(i) * ws;
    if (!(aw > 1.0e-12f)) continue;
    const float pb = s.pbk(i, ks, 1);
    float c = p.SEDIMENT_DENSITY * p.solid_fraction * pb * (grid.zb(i) - s.hardbottom(i)) /
                  (std::max(p.MORPH_ACCEL_FACTOR, 1.0f) * dt * aw) +
              s.Ctk(i, ks) + s.Sb(i, ks) / (aw + 1.0e-6f);
    c = std::max(c, 0.0f);
    s.CtstarP(i, ks) = std::min(s.CtstarP(i, ks), c / std::max(pb, 1.0e-6f));
  }
}

}  // namespace

void COEFFSOURCESINK_C(AcoefFn acoef, int ks) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  LINSYS_COEFS& ls = linsys;
  FaceArray<float>& G = sedstep.sedvisk;
  if (G.ncells() != g.ncellsD || G.nslots() != g.nmaxfaces) G.resize(g.ncellsD, g.nmaxfaces);

  storage_terms(ks);
  hard_bottom_cap(ks);

  const float ws = s.wsfall(ks);
  const float schmidt = p.SCHMIDT_NUMBER, mixc = p.SEDIMENT_CONSTANT_MIX_COEFF;
  parallel_for(1, g.ncells, [&](int i) {
    s.Ctkstar(i, ks) = s.CtstarP(i, ks) * s.pbk(i, ks, 1);
    const float sa = g.areap(i) * s.alphat(i) * ws;
    ls.sp(i) -= sa;
    ls.su(i) += s.Ctkstar(i, ks) * sa;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb < 1) {
        ls.acoef(i, k) = 0.0f;
        G(i, k) = 0.0f;
        continue;
      }
      // Only the suspended part of the load diffuses.
      const float w = intp.fintp(i, k);
      const float gk = (f.viskflow(i, k) / schmidt + mixc) * ((1.0f - w) * s.rsk(i, ks) + w * s.rsk(nb, ks));
      G(i, k) = gk;
      ls.acoef(i, k) = acoef(gk * f.hk(i, k) * g.dsxy(i, k), f.flux(i, k));
    }
    if (f.iwet(i) == 1) {
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb >= 1 && f.iwet(nb) == 0) ls.acoef(i, k) = 0.0f;
      }
    } else if (f.iwet(i) == 0) {
      // A dry cell takes the mean of its wet active neighbours, or, with none, the face-weighted
      // mean of its active neighbours; it has no storage or exchange of its own.
      int wet = 0;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb >= 1 && nb <= g.ncells && f.iwet(nb) == 1) ++wet;
      }
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(i, k);
        const bool active = nb >= 1 && nb <= g.ncells;
        if (wet == 0)
          ls.acoef(i, k) = active ? g.dsxy(i, k) : 0.0f;
        else
          ls.acoef(i, k) = active && f.iwet(nb) == 1 ? 1.0f : 0.0f;
      }
      ls.su(i) = 0.0f;
      ls.sp(i) = 0.0f;
    }
  });
  // A dry cell beside wet ones starts its solve from a wet neighbour's value; several may border
  // it, so the cells write in increasing order after the parallel loop (the last one wins).
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) != 1) continue;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb >= 1 && f.iwet(nb) == 0) s.Ctk(nb, ks) = s.Ctk(i, ks);
    }
  }
}

void BOUND_SED(int ks) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  SED_STATE& s = sedstate;
  LINSYS_COEFS& ls = linsys;
  const BC_RECORDS& b = bnd;
  Array2<float>& inflow = sedstep.bndinflow;
  int faces = 0;
  for (int n = 1; n <= b.nbndstr; ++n) faces += b.bndstr(n).nbcells;
  if (inflow.size1() != faces || inflow.size2() != sedpar.nsed) inflow = Array2<float>(faces, sedpar.nsed);
  int m = 0;
  for (int n = 1; n <= b.nbndstr; ++n) {
    const BND_STRING& str = b.bndstr(n);
    for (int j = 1; j <= str.nbcells; ++j) {
      const int cs = str.bcells(j), u = str.bfaces(j), v = g.cell2cell(cs, u);
      inflow(++m, ks) = 0.0f;
      if (v < 1) continue;
      if (f.flux(cs, u) < 0.0f) {
        // Inflow: the outside concentration is the inflow condition's capacity for the inside bed.
        s.Ctk(v, ks) = s.pbk(cs, ks, 1) * s.CtstarP(v, ks);
        ls.su(cs) += s.Ctk(v, ks) * ls.acoef(cs, u);
        ls.sp(cs) -= ls.acoef(cs, u);
        inflow(m, ks) = ls.acoef(cs, u);
      } else {
        s.Ctk(v, ks) = s.Ctk(cs, ks);
        s.pbk(v, ks, 1) = s.pbk(cs, ks, 1);
      }
      ls.acoef(cs, u) = 0.0f;
    }
  }
  sed_source_terms(ks);
  STRUCT_SED_SRCSNK(ks);
}

}  // namespace tav
