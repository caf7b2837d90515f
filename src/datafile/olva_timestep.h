// Time-step transfers of the dataset groups: reads of "Times", "Values", "Mins", "Maxs",
// "Active" and "Indices", point and block transfers, row growth, and the "NumTimes" limit.
//
// "NumTimes", when a group has it, limits the stored steps: every extent these routines look at
// has its first dimension cut to it (to NumTimes - 1 when growing, since the new step has been
// counted already). A limit of 0 means no stored steps. Positions and counts are 0-based.
#pragma once

#include <hdf5.h>

#include <string_view>
#include <vector>

namespace tav {

// Rank and dimensions with the first dimension cut to "NumTimes" (minus 1 with append); 0 or
// HDF5's negative status.
int ovtGetSimpleDataspaceInfoFromName(hid_t group, std::string_view name, bool append, int& rank,
                                      std::vector<hsize_t>& dims, std::vector<hsize_t>& maxdims);
// count = "NumTimes", or -1 when the group has none; always 1.
int ovtReadNumTimes(hid_t group, int& count);
int ovtIncrementNumTimes(hid_t group);

int ovtReadDset1DDouble(hid_t group, std::string_view name, int n, double* values);
int ovtReadDset1DFloat(hid_t group, std::string_view name, int n, float* values);
int ovtReadDset2DFloatPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, float* values);
int ovtReadDset2DDoublePortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, double* values);
int ovtReadDset2DIntPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                            hsize_t c1, int* values);
int ovtReadDset2DUCharPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, unsigned char* values);
int ovtReadDset3DDoublePortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, hsize_t s2, hsize_t c2, double* values);
int ovtReadDset3DFloatPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                              hsize_t c1, hsize_t s2, hsize_t c2, float* values);

// m points of rank coordinates each (point after point), selected in the given order.
int ovtSelectPoints(hid_t dset, int rank, size_t m, const hsize_t* coords, hid_t& space);
int ovtReadWriteDsetPoints(hid_t group, bool write, std::string_view name, size_t m,
                           const hsize_t* coords, int rank, float* values);
// The union of m blocks of a 2-D dataset.
int ovtSelectHyperslabs(hid_t dset, int m, const hsize_t* s0, const hsize_t* c0, const hsize_t* s1,
                        const hsize_t* c1, hid_t& space);
int ovtReadWriteDsetBlocks(hid_t group, bool write, std::string_view name, int m, const hsize_t* s0,
                           const hsize_t* c0, const hsize_t* s1, const hsize_t* c1, float* values);

int ovtAppendDset1DDouble(hid_t group, std::string_view name, hsize_t n, const double* values);
int ovtAppendDset1DFloat(hid_t group, std::string_view name, hsize_t n, const float* values);
int ovtExtendDset2DRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols, hid_t filetype);
int ovtExtendDset3DRows(hid_t group, std::string_view name, hsize_t n, hsize_t n1, hsize_t n2,
                        hid_t filetype);
int ovtAppendDset2DFloatRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols,
                             const float* values);
int ovtAppendDset2DDoubleRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols,
                              const double* values);
int ovtAppendDset2DUCharRows(hid_t group, std::string_view name, hsize_t n, hsize_t cols,
                             const unsigned char* values);
int ovtAppendDset3DDoubleRows(hid_t group, std::string_view name, hsize_t n, hsize_t n1, hsize_t n2,
                              const double* values);
int ovtAppendDset3DFloatRows(hid_t group, std::string_view name, hsize_t n, hsize_t n1, hsize_t n2,
                             const float* values);
int ovtWriteDset2DFloatPortion(hid_t group, std::string_view name, hsize_t s0, hsize_t c0, hsize_t s1,
                               hsize_t c1, const float* values);

}  // namespace tav
