// Datasets, output and hot start: the routines; the settings that the flow set-up, the time
// loop and the grid's mesh dumps read are in io_records.h. For now: the output cards of the mesh
// dumps (the other handlers take no card); empty set-up, output and summaries. The dataset and
// series readers and writers: datasets.h.
#pragma once

#include <string>

#include "core/array.h"
#include "io/datasets.h"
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

void STAT_DEFAULT();
void STAT_CARDS(const std::string& keyword, bool& found);
void STAT_INIT();
void STAT_SUMMARY();
void FLOW_STAT();
void SED_STAT();
void SAL_STAT();

}  // namespace tav
