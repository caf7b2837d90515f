// Deferred corrections: HLPA and the normalised-variable schemes on regular grids and with
// gradients on any grid, and the skewness term of joint and polygon faces.
//
// Every routine shares one frame: visit each face once from its owner storing v and -v in its two
// slots, barrier, subtract each row's sum from the source. No two iterations write the same slot,
// so the result does not depend on the thread count. Where the passes reach every slot of the
// rows, a face that stores nothing writes zeros; elsewhere the rows are zeroed first.
#include <cmath>
#include <type_traits>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "numerics/numerics.h"
#include "numerics/numerics_internal.h"
#include "numerics/nv_weights.h"

namespace tav {

namespace {

// Face corrections of the current call (u, and v for the vector routines), in numerics_work.
FaceArray<float>& dcu = numerics_work.dcu;
FaceArray<float>& dcv = numerics_work.dcv;

void size_buffers(bool two) {
  const GRID_DATA& g = grid;
  if (dcu.ncells() != g.ncellsD || dcu.nslots() != g.nmaxfaces) dcu.resize(g.ncellsD, g.nmaxfaces);
  if (two && (dcv.ncells() != g.ncellsD || dcv.nslots() != g.nmaxfaces)) dcv.resize(g.ncellsD, g.nmaxfaces);
}

enum class Face { kRegular, kX, kY, kPolygon };  // kRegular: any face of a regular grid's cell

// One field with its gradients.
struct Field {
  const Array1<float>* phi = nullptr;
  const Array1<float>* gx = nullptr;
  const Array1<float>* gy = nullptr;
};

inline bool wet(int c) { return flow.iwet(c) != 0; }

// The rows a frame uses: all active cells, or the joint and polygon cells only.
template <class RowFn>
void for_rows(bool all_rows, RowFn row) {
  const GRID_DATA& g = grid;
  if (all_rows) {
    const int n = g.ncells;
#pragma omp for schedule(static)
    for (int c = 1; c <= n; ++c) row(c);
    return;
  }
  const int nj = njoint_listed(), np = g.npolycells;
#pragma omp for schedule(static)
  for (int j = 1; j <= nj; ++j) row(g.jointcells(j));
#pragma omp for schedule(static)
  for (int c = 1; c <= np; ++c) row(c);
}

// Visits the owned faces of cell P in one list; `face` returns whether to store its values. The
// face kind is a compile-time constant, so that each list's face code keeps only its own branch.
// FILL: a face that stores nothing gets zeros in its slots (its own, and its twin's when the
// neighbour is active), so that the slots need no zeroing pass first.
template <Face K, bool FILL, class FaceFn>
inline void visit(int P, int count, const FaceArray<int>& slots, bool two, FaceFn& face) {
  const GRID_DATA& g = grid;
  const int ncells = g.ncells;
  auto store = [&](int k, int N, int kk, float vu, float vv) {
    dcu(P, k) = vu;
    if (two) dcv(P, k) = vv;
    if (N <= 0 || N > ncells) return;
    dcu(N, kk) = -vu;
    if (two) dcv(N, kk) = -vv;
  };
  const bool wet_p = wet(P);
  if (!FILL && !wet_p) return;
  for (int j = 1; j <= count; ++j) {
    const int k = slots(P, j);
    const int N = g.cell2cell(P, k);
    const int kk = g.llec2llec(P, k);
    float vu = 0.0f, vv = 0.0f;
    if (!wet_p || N <= 0 || N > ncells || !wet(N) || !face(P, k, N, kk, std::integral_constant<Face, K>{}, vu, vv)) {
      if constexpr (FILL) store(k, N, kk, 0.0f, 0.0f);
      continue;
    }
    store(k, N, kk, vu, vv);
  }
}

struct Passes {
  bool all_rows;   // rows of all active cells (else joint and polygon cells)
  bool one_pass;   // the regular-grid routines: every owned face in one pass
  bool regular;    // the regular pass of the gradient routines
};

// The passes of one frame; FILL as in visit.
template <bool FILL, class FaceFn>
void face_passes(const Passes& ps, bool two, FaceFn& face) {
  const GRID_DATA& g = grid;
  const int ncells = g.ncells, nr = nreg_listed(), nj = njoint_listed(), np = g.npolycells;
  if (ps.one_pass) {
#pragma omp for schedule(static)
    for (int P = 1; P <= ncells; ++P) visit<Face::kRegular, FILL>(P, g.nfaceown(P), g.kfaceown, two, face);
    return;
  }
  if (ps.regular) {
#pragma omp for schedule(static)
    for (int j = 1; j <= nr; ++j) {
      const int P = g.regcells(j);
      visit<Face::kRegular, FILL>(P, g.nfaceownx(P), g.kfaceownx, two, face);
      visit<Face::kRegular, FILL>(P, g.nfaceowny(P), g.kfaceowny, two, face);
    }
  }
#pragma omp for schedule(static)
  for (int j = 1; j <= nj; ++j) {
    const int P = g.jointcells(j);
    visit<Face::kX, FILL>(P, g.nfaceownx(P), g.kfaceownx, two, face);
    visit<Face::kY, FILL>(P, g.nfaceowny(P), g.kfaceowny, two, face);
  }
#pragma omp for schedule(static)
  for (int P = 1; P <= np; ++P) visit<Face::kPolygon, FILL>(P, g.nfaceown(P), g.kfaceown, two, face);
}

template <class FaceFn>
void frame(const Passes& ps, bool two, Array1<float>& su, Array1<float>* sv, FaceFn face) {
  const GRID_DATA& g = grid;
  size_buffers(two);
  // When the rows are all active cells and the passes visit every active cell, every slot of a
  // row is the owned slot or the twin of an owned slot of a visited cell (every face has one
  // owner), so the passes fill every slot the sums read.
  const bool filled = ps.all_rows && (ps.one_pass || (ps.regular && nreg_listed() + njoint_listed() + g.npolycells == g.ncells));
#pragma omp parallel
  {
    if (filled) {
      face_passes<true>(ps, two, face);
    } else {
      for_rows(ps.all_rows, [&](int c) {
        for (int j = 1; j <= g.ncface(c); ++j) {
          dcu(c, j) = 0.0f;
          if (two) dcv(c, j) = 0.0f;
        }
      });
      face_passes<false>(ps, two, face);
    }
    for_rows(ps.all_rows, [&](int c) {
      float s = 0.0f, t = 0.0f;
      for (int j = 1; j <= g.ncface(c); ++j) {
        s += dcu(c, j);
        if (two) t += dcv(c, j);
      }
      su(c) = su(c) - s;
      if (two) (*sv)(c) = (*sv)(c) - t;
    });
  }
}

// ---- Regular grids: far-upwind value from the cell behind ----

enum class Scheme { kHlpa, kNv };

template <Scheme S, float (*W)(float)>
struct RegularFace {
  const Array1<float>& phi;
  bool operator()(int P, int k, int N, int kk, Face, float& v, float&) const {
    const GRID_DATA& g = grid;
    const float F = flow.flux(P, k);
    int up, down, far;
    if (F >= 0.0f) {
      up = P;
      down = N;
      far = g.cell2cell(P, g.iopface(k));
    } else {
      up = N;
      down = P;
      far = g.cell2cell(N, k);
    }
    (void)kk;
    if (far <= 0) return false;
    const float pu = phi(up), pd = phi(down), pf = phi(far);
    const float x = (pu - pf) / (pd - pf);
    if (!(x > 0.0f && x < 1.0f)) return false;
    if constexpr (S == Scheme::kHlpa) {
      v = F * (pd - pu) * x;
    } else {
      const float f = intp.fintp(P, k);
      const float face = (1.0f - f) * phi(P) + f * phi(N);
      v = W(x) * (face - pu) * F;
    }
    return true;
  }
};

float no_weight(float) { return 0.0f; }

// ---- The skewness term (joint faces by their offset cases, polygon faces from both sides) ----

struct Skew {
  float s = 0.0f;   // the term
  float dP = 0.0f;  // changes of the two cell values
  float dN = 0.0f;
  bool term = false;
};

inline Skew skew_term(int P, int k, int N, int kk, Face kind, float F, float a, const Field& fd) {
  const GRID_DATA& g = grid;
  Skew r;
  if (kind == Face::kX || kind == Face::kY) {
    const FaceArray<float>& t = kind == Face::kX ? g.rpy : g.rpx;
    const Array1<float>& gr = kind == Face::kX ? *fd.gy : *fd.gx;
    if (std::fabs(t(P, k)) > 1e-6f) {
      r.dP = gr(P) * t(P, k);
      r.s = (a + F) * r.dP;
      r.term = true;
    } else if (std::fabs(t(N, kk)) > 1e-6f) {
      r.dN = gr(N) * t(N, kk);
      r.s = -a * r.dN;
      r.term = true;
    }
  } else if (kind == Face::kPolygon) {
    r.dP = (*fd.gx)(P) * g.rpx(P, k) + (*fd.gy)(P) * g.rpy(P, k);
    r.dN = (*fd.gx)(N) * g.rpx(N, kk) + (*fd.gy)(N) * g.rpy(N, kk);
    r.s = (a + F) * r.dP - a * r.dN;
    r.term = true;
  }
  return r;
}

// ---- Any grid: far-upwind value extrapolated from the upwind cell's gradient ----

// The scheme's correction through one face for one field; returns whether to store v.
template <Scheme S, float (*W)(float), Face kind>
inline bool gradient_face(int P, int k, int N, int kk, const Field& fd, float& v) {
  const GRID_DATA& g = grid;
  const Array1<float>& phi = *fd.phi;
  const float F = flow.flux(P, k);
  const Skew sk = kind == Face::kRegular ? Skew{} : skew_term(P, k, N, kk, kind, F, linsys.acoef(P, k), fd);
  const float pP = phi(P) + sk.dP, pN = phi(N) + sk.dN;
  const bool p_up = F > 0.0f;
  const int up = p_up ? P : N, ku = p_up ? k : kk;
  const float pu = p_up ? pP : pN, pd = p_up ? pN : pP;
  // Gradient of the upwind cell projected on its distance vector across the face.
  float gp;
  const bool x_face = kind == Face::kX || (kind == Face::kRegular && g.idirface(P, k) % 2 == 0);
  if (kind == Face::kPolygon) {
    gp = (*fd.gx)(up) * g.dnx(up, ku) + (*fd.gy)(up) * g.dny(up, ku);
  } else if (x_face) {
    gp = (*fd.gx)(up) * g.dnx(up, ku);
  } else {
    gp = (*fd.gy)(up) * g.dny(up, ku);
  }
  // The floor keeps the sign, so that the scheme treats a field falling along the flow as it
  // treats one rising (phi -> -phi symmetry).
  gp = std::copysign(std::max(std::fabs(gp), 1e-6f), gp);
  const float x = 1.0f - 0.5f * (pd - pu) / gp;
  float c = 0.0f;
  const bool in = x > 0.0f && x < 1.0f;
  if (in) {
    if constexpr (S == Scheme::kHlpa) {
      c = F * (pd - pu) * x;
    } else {
      const float f = intp.fintp(P, k);
      c = W(x) * ((1.0f - f) * pP + f * pN - pu) * F;
    }
  }
  if (kind == Face::kRegular) {
    v = c;
    return in;
  }
  v = sk.s + c;
  return true;
}

template <Scheme S, float (*W)(float)>
void gradient_scalar(const Field& fd, Array1<float>& su) {
  frame({true, false, true}, false, su, nullptr,
        [&](int P, int k, int N, int kk, auto kind, float& vu, float&) {
          return gradient_face<S, W, decltype(kind)::value>(P, k, N, kk, fd, vu);
        });
}

template <Scheme S, float (*W)(float)>
void gradient_vector(const Field& fu, const Field& fv, Array1<float>& su, Array1<float>& sv) {
  frame({true, false, true}, true, su, &sv, [&](int P, int k, int N, int kk, auto kind, float& vu, float& vv) {
    const bool a = gradient_face<S, W, decltype(kind)::value>(P, k, N, kk, fu, vu);
    const bool b = gradient_face<S, W, decltype(kind)::value>(P, k, N, kk, fv, vv);
    if (!a) vu = 0.0f;
    if (!b) vv = 0.0f;
    return a || b;
  });
}

// Dispatches a weight function to its instantiation once per call: the face loops then run the
// inline body, not a call through a pointer per face. Only the four weight functions have
// instantiations.
template <class Fn>
void with_weight(NvWeightFn w, Fn run) {
  if (w == NVWEIGHT_GAMMA) {
    run(std::integral_constant<NvWeightFn, nv_gamma>{});
  } else if (w == NVWEIGHT_CUBISTA) {
    run(std::integral_constant<NvWeightFn, nv_cubista>{});
  } else if (w == NVWEIGHT_ALVSMART) {
    run(std::integral_constant<NvWeightFn, nv_alvsmart>{});
  } else if (w == NVWEIGHT_HOAB) {
    run(std::integral_constant<NvWeightFn, nv_hoab>{});
  }
}

}  // namespace

void DEFCORHLPA(const Array1<float>& phi, Array1<float>& su) {
  frame({true, true, false}, false, su, nullptr, RegularFace<Scheme::kHlpa, no_weight>{phi});
}

void DEFCORGAMMA(NvWeightFn w, const Array1<float>& phi, Array1<float>& su) {
  with_weight(w, [&](auto wc) {
    frame({true, true, false}, false, su, nullptr, RegularFace<Scheme::kNv, decltype(wc)::value>{phi});
  });
}

void DEFCORHLPAGRAD(const Array1<float>& phi, const Array1<float>& dphidx, const Array1<float>& dphidy,
                    Array1<float>& su) {
  gradient_scalar<Scheme::kHlpa, no_weight>(Field{&phi, &dphidx, &dphidy}, su);
}

void DEFCORGAMMAGRAD(NvWeightFn w, const Array1<float>& phi, const Array1<float>& dphidx,
                     const Array1<float>& dphidy, Array1<float>& su) {
  with_weight(w, [&](auto wc) {
    gradient_scalar<Scheme::kNv, decltype(wc)::value>(Field{&phi, &dphidx, &dphidy}, su);
  });
}

void DEFCORHLPAGRADVEC(const Array1<float>& u, const Array1<float>& v, const Array1<float>& dudx,
                       const Array1<float>& dudy, const Array1<float>& dvdx, const Array1<float>& dvdy,
                       Array1<float>& su, Array1<float>& sv) {
  gradient_vector<Scheme::kHlpa, no_weight>(Field{&u, &dudx, &dudy}, Field{&v, &dvdx, &dvdy}, su, sv);
}

void DEFCORGAMMAGRADVEC(NvWeightFn w, const Array1<float>& u, const Array1<float>& v, const Array1<float>& dudx,
                        const Array1<float>& dudy, const Array1<float>& dvdx, const Array1<float>& dvdy,
                        Array1<float>& su, Array1<float>& sv) {
  with_weight(w, [&](auto wc) {
    gradient_vector<Scheme::kNv, decltype(wc)::value>(Field{&u, &dudx, &dudy}, Field{&v, &dvdx, &dvdy}, su, sv);
  });
}

void DEFCORPARAGRAD(const Array1<float>& dphidx, const Array1<float>& dphidy, Array1<float>& su) {
  const Field fd{nullptr, &dphidx, &dphidy};
  frame({false, false, false}, false, su, nullptr, [&](int P, int k, int N, int kk, auto kind, float& vu, float&) {
    const Skew sk = skew_term(P, k, N, kk, kind, flow.flux(P, k), linsys.acoef(P, k), fd);
    vu = sk.s;
    return sk.term;
  });
}

void DEFCORPARAGRADVEC(const Array1<float>& dudx, const Array1<float>& dudy, const Array1<float>& dvdx,
                       const Array1<float>& dvdy, Array1<float>& su, Array1<float>& sv) {
  const Field fu{nullptr, &dudx, &dudy}, fv{nullptr, &dvdx, &dvdy};
  frame({false, false, false}, true, su, &sv, [&](int P, int k, int N, int kk, auto kind, float& vu, float& vv) {
    const float F = flow.flux(P, k), a = linsys.acoef(P, k);
    const Skew su_ = skew_term(P, k, N, kk, kind, F, a, fu);
    const Skew sv_ = skew_term(P, k, N, kk, kind, F, a, fv);
    vu = su_.s;
    vv = sv_.s;
    return su_.term;  // the offset cases are the same for both components
  });
}

void DEFCORPARA(const Array1<float>& phi, Array1<float>& su) {
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  GRADXYRECON(phi, 1, gx, gy);
  DEFCORPARAGRAD(gx, gy, su);
}

}  // namespace tav
