// The inputs of the fuzzing harness: small valid runs (a telescoping grid, a triangle/quad mesh,
// a Cartesian HDF5 grid, a steered run, wave-only runs) and the mutations that damage them. Everything follows
// from (seed, index), so any input of a pass can be made again on its own.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_case.h"

namespace tav::fuzz {

// What an input damages; the index of an input chooses it in turn. The wave targets are the wave
// model's own inputs, run on their own (tav2d with a .sim file). Boundary, series, hot-start and
// output-card inputs damage a channel run with two open boundaries, its series files, a hot-start
// file it starts from, and its output cards (observation cells, save points, time lists, output
// and hot-start files); the targets after them damage the same channel's sediment cards, blocks
// and series, wind and pressure curves, met fields and stations, tidal constituents, tidal
// databases, parent runs, structures, salinity, quasi-3D cards, a steered run beside a real wave
// simulation, the interpolation caches of steered and met-field runs, and the flow state a
// hot-start file carries beside its datasets (fuzz_flow_state.cpp). Earlier results lie beside
// the runs, and a run that stops in its set-up must leave them as they were. The last targets put
// structures on the grid's edge and on shared cells, dry and inactive cells beside cross-shore
// strings, kill runs while they write or read hot-start files (and run again in the folder), and
// start a second run beside a first.
enum class Target {
  Control,
  Telescoping,
  Mesh,
  Hdf5Grid,
  CommandLine,
  FileKind,
  WaveSim,
  WaveOptions,
  WaveDepth,
  WaveSpectra,
  Boundary,
  Series,
  HotStart,
  OutputCards,
  SedimentCards,
  SedimentSeries,
  WindCurves,
  MetField,
  MetStations,
  TidalConstituents,
  TidalDatabase,
  Nesting,
  Structures,
  Salinity,
  Quasi3D,
  Steered,
  Caches,
  StructureCells,
  CrossShore,
  HotStartKills,
  SecondRun,
  FlowState
};
inline constexpr int kTargets = 32;
const char* target_name(Target t);

// The first of the targets whose valid runs go on to the end (the surfaces of the modules after
// the wave model): their inputs made without damage must run with status 0.
inline constexpr Target kFirstSurface = Target::SedimentCards;

// The input of number `index` in the pass of `seed`; `pristine` leaves out every mutation, so
// that the valid run the input starts from can be checked.
FuzzCase make_input(std::uint64_t seed, long index, bool pristine = false);

// A deterministic generator (splitmix64).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

 private:
  std::uint64_t s_;
};

}  // namespace tav::fuzz
