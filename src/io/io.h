// Datasets, output and hot start: the routines; the settings that the flow set-up, the time
// loop and the grid's mesh dumps read are in io_records.h. For now: the output cards of the mesh
// dumps (the other handlers take no card); empty set-up, output and summaries.
#pragma once

#include <string>

#include "core/array.h"
#include "io/io_records.h"

namespace tav {

void HOTSTART_DEFAULT();
void HOTSTART_CARDS(const std::string& keyword, bool& found);
void HOTSTART_SUMMARY();
void READ_HOTSTART();
void HOTSTART_REINIT();
void WRITE_HOTSTART();

void OUTPUT_DEFAULT();
void OUTPUT_CARDS(const std::string& keyword, bool& found);
void OUTPUT_INIT();
void OUTPUT_SUMMARY();
void OBSCELL_INIT();
void SAVEPOINT_INIT();
void WRITE_OUTPUT();
void WRITE_SUPER_FILE(const std::string& name);
void WRITE_SCATTER_FILE(const std::string& name, const std::string& base);
void WRITE_ASCII_SCAL_DSET(const std::string& name, const std::string& dsetname, const std::string& title,
                           const Array1<float>& values);
void WRITE_SCAL_DSET(const std::string& file, const std::string& path, const std::string& dsetname,
                     const Array1<float>& values, const std::string& units, float timehrs, int iflag);

void STAT_DEFAULT();
void STAT_CARDS(const std::string& keyword, bool& found);
void STAT_INIT();
void STAT_SUMMARY();
void FLOW_STAT();
void SED_STAT();
void SAL_STAT();

}  // namespace tav
