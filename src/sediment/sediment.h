// Sediment properties, transport and morphology: the settings with their defaults, card handler
// and size-class and bed-layer blocks; the bed composition from percentile diameters, the
// percentile diameters of the surface layer and the hiding and exposure factors; placeholders for
// the transport capacities; empty set-up, summary and transport step. The records are in
// sed_records.h, the formula library in sed_formulas.h, the profile-factor table in
// profile_table.h.
#pragma once

#include <string>

#include "core/array.h"
#include "sediment/profile_table.h"
#include "sediment/sed_formulas.h"
#include "sediment/sed_records.h"

namespace tav {

// Every setting its default, before any card is read. The size-class and bed-layer arrays, the
// cell-string path lists, the dataset names but those of the cell strings, the derived fields and
// the step state are left as they are.
void SED_DEFAULT();
// The sediment cards; found tells whether the keyword is one. A block card reads its whole block.
void SED_CARDS(const std::string& keyword, bool& found);

// The size-class array to exactly nsed records, the bed-layer array to exactly nlay records (nlay
// 0 becomes 1): records kept in order, with their fraction lists and percentile slots; new ones
// take the record defaults; a shrink keeps the first records.
void SED_CLASS_RESIZE();
void BED_LAYER_RESIZE();
// One SEDIMENT_SIZE_CLASS_BEGIN block (at most 10 lines) appended as a new class, the classes then
// sorted by diameter; one BED_LAYER_BEGIN block (at most 30 lines). Both read the control file
// from the line after the begin card.
void SED_CLASS_BLOCK();
void BED_LAYER_BLOCK();

void SED_INIT();
void SED_SUMMARY();
void SED_IMP();

// The composition mode of bed layer 1, 0 when no layer is defined.
int bed_layer1_comp_mode();

// Bed composition of one layer under a log-normal grain-size distribution, for the active cells:
// the fraction of class k is the density at diam(k) times the class width, the fractions of a
// cell scaled to sum to 1. The spread is ln(sigma) (D50_SIGMA) or ln((D90/D35)^0.61). Diameters,
// limits and fields share one unit (millimetres where the datasets are read). `frac` is
// (ncellsD, nsed); a cell without positive diameters or spread keeps its fractions.
void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array2<float>& frac);
void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array2<float>& frac);

// The grain diameter (m) of every active cell below which iper percent of the surface layer lies,
// interpolated in the logarithm of the class limits; dummy cells are not written.
void SEDPERCENTILE(int iper, Array1<float>& dper);

// The hiding and exposure factor `varsigma` of every active cell and class from the surface layer.
void HIDEXPEGIAZAROFF();
void HIDEXPPARKER();
void HIDEXPWU();
void HIDEXPASHIDAMICHIUE();
void HIDEXPHAYASHI();

// The capacity `CtstarP` of every active cell and class for a bed of that class alone.
void SEDCAPAC_LUNDKAVO();
void SEDCAPAC_VANRIJN();
void SEDCAPAC_WATANABE();
void SEDCAPAC_SOULSBY();
void SEDCAPAC_WU();

}  // namespace tav
