// The seiche basin of the flow-step benchmarks: a closed basin of side x side cells of 100 m,
// 10 m deep, sloshing from a tilted start, with dt 10 s, no bed friction and no mixing, set up by
// the real FLOW_SETUP on a given number of threads; and the bytes one outer iteration of its flow
// step must move.
#pragma once

#include <omp.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/console.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "kernel_setup.h"
#include "numerics/numerics.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "support/flow_basin.h"
#include "support/scratch.h"

namespace tav::bench {

// Swallows the console: the step lines are not what is timed.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct QuietConsole {
  NullBuffer buf;
  std::ostream out{&buf};
  QuietConsole() { console_attach(Console{&out, nullptr, false}); }
  ~QuietConsole() { console_attach(Console{}); }
};

// The basin's files in a scratch directory and the model set up from them; every module is
// reset when it ends.
class SeicheBasin {
 public:
  SeicheBasin(int side, int threads) {
    support::FlowBasin b;
    b.nx = b.ny = side;
    b.d = 100.0f;
    const std::string cards =
        b.write(dir_, "basin",
                "TAV_VERSION 3.8\nHYDRO_TIMESTEP 10\nDURATION_RUN 1000\nDURATION_RAMP 0\n"
                "MANNINGS_N_CONSTANT 0.0\nUSE_WALL_FRICTION_TERMS OFF\nUSE_MIXING_TERMS OFF\n"
                "INITIAL_CONDITION_FILE ic.h5\nNUM_THREADS " +
                    std::to_string(threads) + "\nEND_PARAMETERS\n");
    // The card takes at most the threads in force, which an earlier benchmark has set to 1.
    omp_set_num_threads(threads);
    reset_modules();
    GET_RUN_ARGS({cards});
    FLOW_SETUP();
  }
  ~SeicheBasin() {
    diag_reset();
    reset_modules();
    omp_set_num_threads(1);
  }
  SeicheBasin(const SeicheBasin&) = delete;
  SeicheBasin& operator=(const SeicheBasin&) = delete;

  // Whole steps as the driver runs them.
  void steps(int count) {
    for (int s = 0; s < count; ++s) {
      TIMESTEP_CONTROL();
      FLOW_IMP();
      UPDATE();
    }
  }

 private:
  support::ScratchDir dir_{"bench_step"};
  QuietConsole quiet_;
};

// The bytes one outer iteration of the basin's step must move, from the arrays each routine
// reads and writes once (a gathered neighbour value counts with its own cell, a per-face table
// with all its slots: see face_table). On this grid (regular cells, closed walls, no flux or
// level boundaries, no wind, waves, vegetation or structures, constant zero viscosity, Manning
// friction) the boundary routines, the deferred correction and the skewness corrections have
// nothing to do, and the wall faces (a few per edge cell) are left out. n active cells, nd with
// the dummies; T(b) a per-face table of b bytes a slot; G(c) a gradient of c components.
struct OuterPassBytes {
  int64_t assembly = 0;  // everything outside SOLVE
  int64_t solves = 0;    // the passes of the three SOLVE calls that do not depend on their
                         // iterations, with the factors kept
  int64_t total() const { return assembly + solves; }
};

inline OuterPassBytes outer_pass_bytes() {
  const int64_t n = grid.ncells, nd = grid.ncellsD;
  const int64_t own_x = nd * grid.nmaxfacesx * 4, own_y = nd * grid.nmaxfacesy * 4;
  auto T = [](int64_t b) { return face_table(b); };
  auto G = [](int c) { return gradient_bytes(c); };
  int64_t b = 0;
  // COEFFSOURCESINK_UV: areap, h, su0, sv0, sp0, fc, u, v, dpx, dpy, cfrict, uelwc and the face
  // counts read, su, sv, sp, fricsink written; visk, hk, dsxy and flux read, acoef written.
  b += n * 68 + T(20);
  // BOUND_UV: the wet flags and sp read, spu and spv written.
  b += n * 16;
  // COEFSOURCESINK_PP. The coupling coefficients: the face counts and the momentum acoef rows,
  // iwet, sp, areap, u, v, h, dpx, dpy read, dcoef, dsum, uhat, vhat written.
  b += n * 56 + T(4);
  // The face coefficients over the owned faces: the counts, the owned slots, neighbours, hk,
  // ds, dn, the weights and twin slots, iwet, dcoef, dsum read; acoef written in both slots.
  b += n * 16 + T(32);
  // The face fluxes. Without the skewness correction (set-up turns it off on grids without
  // joint or polygon cells, as here), FLOW_IMP_FLUX_NOSKEW over the owned faces: the counts,
  // slots, neighbours, both normals, iwet, hk, p, ds, dn, the weights, dcoef, uhat, vhat and
  // twin slots read, the flux written in both slots. With it, FLOW_IMP_FLUX_SKEW: the gradients
  // of uhat, vhat and of dcoef, then over the regular cells' x and y faces the same with the
  // cell list and the counts and slots of both directions.
  if (hydro.skewcorr)
    b += G(2) + G(1) + n * 32 + own_x + own_y + T(36);
  else
    b += n * 24 + T(40);
  // The source: spp0, sup0, p and the face counts and flux rows read, sp and su written.
  b += n * 24 + T(4);
  // BOUND_PP: the wet flags.
  b += n * 4;
  // PVFC: the gradient of pp; per cell iwet, h, dcoef, dsum, dppx, dppy read, u and v read and
  // written; over the owned faces the counts, slots, neighbours, acoef and twin slots read, pp
  // gathered, the flux read and written; over all cells p and pp read and written, zb read, h
  // written.
  b += G(1) + n * 40 + n * 8 + T(24) + nd * 24;
  // GRADXYVEC of u and v.
  b += G(2);
  // INTP_CELL2FACE of p.
  b += cell2face_bytes();
  // flow_face_depths: the counts, areap, pk, zbk, dsx, dsy read, hk, dpx, dpy written.
  b += n * 16 + T(20);
  // FRIC_EVAL: h and cmann read, cfrict and z0b written; then cfrict, u, v read, uv, uelwc,
  // taub and ustar written.
  b += n * 16 + n * 28;
  // FLOW_EDDYVIS: vis written; the serial edge pass reads the wet flags, counts, neighbours and
  // edge flags; INTP_CELL2FACE of vis.
  b += n * 4 + n * 12 + T(4) + cell2face_bytes();
  // FLOW_STEP_STAT: three maxima, each over a field and the wet flags.
  b += n * 24;
  OuterPassBytes bytes;
  bytes.assembly = b;
  // The solves keep their factors after the first pass of a step: no CSR fill or factorisation.
  bytes.solves = 3 * krylov_fixed_bytes(hydro.isolver, false);
  return bytes;
}

}  // namespace tav::bench
