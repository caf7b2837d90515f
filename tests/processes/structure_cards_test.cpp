// The structure cards and the culvert block, through the card loop of the flow set-up: what each
// card leaves in the records, where the loop goes on after it, the Forchheimer coefficients, and
// the stops of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "hydro/hydro.h"
#include "processes/structures.h"
#include "run/card_loop.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// Copies the elements into a vector so that one EXPECT_EQ checks length and contents and prints
// both on failure. The lower bound is lost on the way, so arrays that start at index 0 need their
// lbound() checked separately.
template <typename T>
std::vector<T> values(const Array1<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

// Pi/180 in single precision. The expected angles are float products with it, compared exactly, so
// the reader has to convert with the same factor and rounding: 90 degrees is expected as precisely
// 90.0f * kDeg.
constexpr float kDeg = 0.017453292f;

// A control file through the card loop, the way FLOW_SETUP reads it (defaults first), with the
// console captured and the log in a scratch directory.
class StructureCards : public ::testing::Test {
 public:
  // The table tests call this many times within one test, so it has to build the whole state anew.
  // The defaults come before the loop because the cards overwrite them; set afterwards, they would
  // wipe out what the cards left.
  void load(const std::string& cards) {
    // Also clears the marks of cards already read. Otherwise the second row with a TIDE_GATE card
    // would stop as a card given twice.
    reset_modules();
    diag_set_path(dir.path("TAV_DIAG.txt"));
    run_files.cardfile = dir.write("s.tavcards", cards);
    HYDRO_DEFAULT();
    STRUCT_DEFAULT();
    // Only the output of the card loop is to be searched, so whatever the reset and the defaults
    // wrote, or an earlier row, is dropped here.
    console.clear();
    CARD_LOOP();
  }
  std::string log() const { return dir.read("TAV_DIAG.txt"); }
  // Matches an unknown card as well as an unclosed culvert block. False after a card with
  // continued values shows that no left-over value line was taken for a card name.
  bool reported_not_found() const { return console.text().find("not found") != std::string::npos; }
  // The records are globals that outlive the fixture, so they are reset for the next test too.
  void TearDown() override { reset_modules(); }

  support::ScratchDir dir{"structcards"};
  support::ConsoleCapture console;
};

const char* kGateExample = "TIDE_GATE 2 3 4 1201 1202 1203 1450 1 1 1 0.5 1 0.8 0.6 1.5 -2.0 1 2 0.7 0.7 2.0 -1.0 2\n";

// Shared by the row with the card on one line and the row with its values spread over several, so
// both layouts must give identical records.
void expect_gate_example() {
  const TIDE_GATE_DATA& t = tidegates;
  EXPECT_EQ(t.ntidegates, 2);
  // The end positions start with a 0 at index 0, so the cells of gate m are those from end(m-1)+1
  // to end(m), without a special case for the first. Here gate 1 has positions 1 to 3 and gate 2
  // has position 4, cell 1450.
  EXPECT_EQ(t.tg_cellend.lbound(), 0);
  EXPECT_EQ(values(t.tg_cellend), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(values(t.tg_cells), (std::vector<int>{1201, 1202, 1203, 1450}));
  EXPECT_EQ(values(t.tg_width), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.5f}));
  EXPECT_EQ(values(t.tg_dir), (std::vector<int>{1, 2}));
  // The opposite direction is two codes further on in the cycle 1 to 4: 1 gives 3 and 2 gives 4.
  EXPECT_EQ(values(t.tg_dir_opp), (std::vector<int>{3, 4}));
  EXPECT_EQ(t.tg_coef(1, 1), 0.8f);
  EXPECT_EQ(t.tg_coef(1, 2), 0.6f);
  EXPECT_EQ(t.tg_coef(2, 1), 0.7f);
  EXPECT_EQ(t.tg_coef(2, 2), 0.7f);
  EXPECT_EQ(values(t.tg_opening), (std::vector<float>{1.5f, 2.0f}));
  EXPECT_EQ(values(t.tg_bottom), (std::vector<float>{-2.0f, -1.0f}));
  EXPECT_EQ(values(t.tg_method), (std::vector<int>{1, 2}));
  // The work arrays are sized on reading: one entry per gate cell, four here, while tg_qsum has
  // one per gate, two here.
  EXPECT_EQ(values(t.tg_dq1), (std::vector<float>(4, 0.0f)));
  EXPECT_EQ(values(t.tg_dq2), (std::vector<float>(4, 0.0f)));
  EXPECT_EQ(t.tg_isopen.size(), 4);
  EXPECT_EQ(t.tg_q.size(), 4);
  EXPECT_EQ(t.tg_qsum.size(), 2);
}

// Twenty block lines without CULVERT_END: the six fields a culvert needs, then comments.
std::string unended_block() {
  std::string s = "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH 10\nINVERT_ELEVATIONS 0 0\n"
                  "OUTFLOW_ANGLES 0 0\n";
  for (int k = 8; k <= 20; ++k) s += "! block line " + std::to_string(k) + "\n";
  return s + "HYDRO_TIMESTEP 45\nCULVERT_END\n";
}

// The culvert fields a block must give, for n culverts, after NUMBER_CULVERTS.
std::string block_fields(const std::string& cells, const std::string& pairs, const std::string& ones) {
  // For n culverts, cells and pairs hold 2n values and ones holds n. The same text serves width,
  // height and length, and another serves inverts and angles, so a row that cares about one of
  // these gives it again afterwards and relies on the later line winning.
  return "CELLS " + cells + "\nWIDTH " + ones + "\nHEIGHT " + ones + "\nLENGTH " + ones + "\nINVERT_ELEVATIONS " +
         pairs + "\nOUTFLOW_ANGLES " + pairs + "\n";
}

// Many rows end with a HYDRO_TIMESTEP card as a probe: dtbase takes its value only if the card
// before it consumed exactly its own lines, neither leaving some behind nor swallowing the next
// card.
TEST_F(StructureCards, CardsFillTheRecords) {
  // The check gets the fixture for the console and the log; the records themselves are globals and
  // are read directly.
  struct Row {
    const char* name;
    std::string cards;
    std::function<void(StructureCards&)> check;
  };
  const std::vector<Row> rows = {
      {"gate example", std::string(kGateExample) + "HYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         expect_gate_example();
         EXPECT_EQ(flow_time.dtbase, 30.0f);
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"gate values continued on later lines",
       "TIDE_GATE 2 3 4\n1201 1202\n1203 1450\n1 1 1 0.5\n1 0.8 0.6 1.5 -2.0 1\n2 0.7 0.7 2.0\n-1.0 2\n"
       "HYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         expect_gate_example();
         EXPECT_EQ(flow_time.dtbase, 30.0f);  // the loop goes on after the card's last line
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"gate count 0", "TIDE_GATE 0\nHYDRO_TIMESTEP 30\n",
       [](StructureCards&) {
         // The flag tells a card with count 0 from no card at all, which the count alone cannot.
         // It is also a valid card, not an error.
         EXPECT_TRUE(tidegates.card_read);
         EXPECT_EQ(tidegates.ntidegates, 0);
         // With count 0 the array has not even its leading 0, unlike the schedule's end array in a
         // later row, which holds {0} when there are no gates.
         EXPECT_EQ(tidegates.tg_cellend.size(), 0);
         EXPECT_EQ(tidegates.tg_cells.size(), 0);
         EXPECT_EQ(tidegates.tg_dir.size(), 0);
         EXPECT_EQ(flow_time.dtbase, 30.0f);
       }},
      {"equal end positions give an empty gate",
       "TIDE_GATE 3 2 2 3 11 12 13 1 1 1 1 1 1 1 -1 1 2 1 1 1 -1 1 3 1 1 1 -1 1\n",
       [](StructureCards&) {
         const TIDE_GATE_DATA& t = tidegates;
         // Gate 2 runs from position 3 to position 2, so it has no cells, and gate 3 gets position
         // 3, cell 13. An empty gate still needs its six values on the card.
         EXPECT_EQ(values(t.tg_cellend), (std::vector<int>{0, 2, 2, 3}));
         EXPECT_EQ(values(t.tg_cells), (std::vector<int>{11, 12, 13}));
         EXPECT_EQ(values(t.tg_dir), (std::vector<int>{1, 2, 3}));
         // Direction 3 wraps round to 1, as 3 + 2 exceeds the four codes.
         EXPECT_EQ(values(t.tg_dir_opp), (std::vector<int>{3, 4, 1}));
       }},
      {"schedule without gates", "TIDE_GATE_OPERATION_SCHEDULE\nHYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         const TIDE_GATE_DATA& t = tidegates;
         // The card carries no gate count of its own, so with no gates it takes no values at all,
         // and the next line is a card again.
         EXPECT_TRUE(t.sched_read);
         EXPECT_EQ(t.tg_sched_type.size(), 0);
         EXPECT_EQ(values(t.tg_sched_end), (std::vector<int>{0}));
         EXPECT_EQ(t.tg_sched_end.lbound(), 0);
         EXPECT_EQ(t.tg_sched_val.size(), 0);
         EXPECT_EQ(flow_time.dtbase, 30.0f);
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"schedule of the example gates, values continued",
       std::string(kGateExample) + "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 7\n0 12 3\n5 1 20 2\nHYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         const TIDE_GATE_DATA& t = tidegates;
         // With the two gates of the card before it, the schedule reads two types, two end
         // positions (3 and 7) and then seven values: 0 12 3 for gate 1 and 5 1 20 2 for gate 2.
         // The gate card therefore has to come first.
         EXPECT_EQ(values(t.tg_sched_type), (std::vector<int>{1, 2}));
         EXPECT_EQ(values(t.tg_sched_end), (std::vector<int>{0, 3, 7}));
         EXPECT_EQ(values(t.tg_sched_val), (std::vector<float>{0, 12, 3, 5, 1, 20, 2}));
         EXPECT_EQ(flow_time.dtbase, 30.0f);
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"weir", "WEIR 2 1 3 7 8 9 1 0.5 0.5 4 2 0.6 0.5 1.25 1 1 7 0.4 0.3 -0.5 2\n",
       [](StructureCards&) {
         const WEIR_DATA& w = weirs;
         // The layout follows the gate card up to the widths. Each weir then has direction, type,
         // two coefficients, crest and method, so weir 1 takes 4 2 0.6 0.5 1.25 1 and weir 2 the
         // rest.
         EXPECT_EQ(w.nweirs, 2);
         EXPECT_EQ(values(w.wr_cellend), (std::vector<int>{0, 1, 3}));
         EXPECT_EQ(values(w.wr_cells), (std::vector<int>{7, 8, 9}));
         EXPECT_EQ(values(w.wr_width), (std::vector<float>{1.0f, 0.5f, 0.5f}));
         EXPECT_EQ(values(w.wr_dir), (std::vector<int>{4, 1}));
         EXPECT_EQ(values(w.wr_dir_opp), (std::vector<int>{2, 3}));
         EXPECT_EQ(values(w.wr_type), (std::vector<int>{2, 7}));
         EXPECT_EQ(w.wr_coef(1, 1), 0.6f);
         EXPECT_EQ(w.wr_coef(1, 2), 0.5f);
         EXPECT_EQ(w.wr_coef(2, 1), 0.4f);
         EXPECT_EQ(w.wr_coef(2, 2), 0.3f);
         EXPECT_EQ(values(w.wr_crest), (std::vector<float>{1.25f, -0.5f}));
         EXPECT_EQ(values(w.wr_method), (std::vector<int>{1, 2}));
         EXPECT_EQ(values(w.wr_dq1), (std::vector<float>(3, 0.0f)));
         EXPECT_EQ(w.wr_q.size(), 3);
       }},
      {"culvert block example",
       "CULVERT_BEGIN\nNUMBER_CULVERTS 2\nCELLS 1210 1388 2051 2060\nTYPE CIRCULAR RECTANGULAR\nWIDTH 1.2 2.0\n"
       "HEIGHT 1.2 1.5\nLENGTH 40 25\nINVERT_ELEVATIONS -1.0 -1.2 -0.5 -0.5\nOUTFLOW_ANGLES 0 180 90 270\n"
       "CULVERT_END\nHYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         const CULVERT_DATA& v = culverts;
         EXPECT_EQ(v.nculverts, 2);
         // Cells are read in pairs, culvert by culvert: 1210 and 1388 are the two ends of culvert
         // 1, not the first ends of both.
         EXPECT_EQ(v.cv_cells(1, 1), 1210);
         EXPECT_EQ(v.cv_cells(1, 2), 1388);
         EXPECT_EQ(v.cv_cells(2, 1), 2051);
         EXPECT_EQ(v.cv_cells(2, 2), 2060);
         EXPECT_EQ(values(v.cv_type), (std::vector<int>{1, 2}));
         EXPECT_EQ(values(v.cv_width), (std::vector<float>{1.2f, 2.0f}));
         // No RADIUS is given, so the radius is half the width, and for the rectangular culvert as
         // well: 1.2 gives 0.6 and 2.0 gives 1.0.
         EXPECT_EQ(values(v.cv_radius), (std::vector<float>{0.6f, 1.0f}));
         EXPECT_EQ(values(v.cv_height), (std::vector<float>{1.2f, 1.5f}));
         EXPECT_EQ(values(v.cv_length), (std::vector<float>{40.0f, 25.0f}));
         // The file gives both ends of culvert 1, then both of culvert 2, while the records keep
         // one array per end: -1.0 -1.2 -0.5 -0.5 splits into {-1.0, -0.5} and {-1.2, -0.5}.
         EXPECT_EQ(values(v.cv_invert1), (std::vector<float>{-1.0f, -0.5f}));
         EXPECT_EQ(values(v.cv_invert2), (std::vector<float>{-1.2f, -0.5f}));
         // Angles are degrees in the file and radians in the records, again in pairs: 0 and 180
         // belong to culvert 1, 90 and 270 to culvert 2.
         EXPECT_EQ(values(v.cv_angle1), (std::vector<float>{0.0f, 90.0f * kDeg}));
         EXPECT_EQ(values(v.cv_angle2), (std::vector<float>{180.0f * kDeg, 270.0f * kDeg}));
         // The block's defaults.
         EXPECT_EQ(values(v.cv_flap), (std::vector<int>{0, 0}));
         for (const auto* a : {&v.cv_entryloss1, &v.cv_entryloss2, &v.cv_exitloss1, &v.cv_exitloss2})
           EXPECT_EQ(values(*a), (std::vector<float>{0.5f, 0.5f}));
         EXPECT_EQ(values(v.cv_darcy), (std::vector<float>{0.04f, 0.04f}));
         EXPECT_EQ(values(v.cv_manning), (std::vector<float>{0.02f, 0.02f}));
         EXPECT_EQ(values(v.cv_dq1), (std::vector<float>{0.0f, 0.0f}));
         EXPECT_EQ(flow_time.dtbase, 30.0f);
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"block words, dimensions and lower bounds",
       "CULVERT_BEGIN\nNUMBER_CULVERTS 3\n" + block_fields("1 2 3 4 5 6", "0 0 0 0 0 0", "1 1 1") +
           "TYPE CIRCLE BOX circular\nFLAP_GATE ON OFF on\nRADIUS 0.6 0.6 0.6\nWIDTH 2 2 2\n"
           "DARCY_FRICTION_FACTOR 0 0.03\n0.05\nMANNINGS_COEFFICIENT 0 0.03 0.02\n"
           "ENTRY_HEAD_LOSSES -0.2 0.4 0.5 0.5 0.1 0.2\nEXIT_HEAD_LOSSES 0.3 -1 0 0 0.7 0.8\nCULVERT_END\n",
       [](StructureCards& f) {
         const CULVERT_DATA& v = culverts;
         // The words are matched in upper case: CIRCLE gives type 1, while lower-case circular
         // falls to type 2 just as BOX does. In the same way a lower-case "on" leaves the flap
         // gate at 0.
         EXPECT_EQ(values(v.cv_type), (std::vector<int>{1, 2, 2}));
         EXPECT_EQ(values(v.cv_flap), (std::vector<int>{1, 0, 0}));
         EXPECT_EQ(values(v.cv_width), (std::vector<float>{2.0f, 2.0f, 2.0f}));
         // Width and radius set each other and the later line wins: RADIUS 0.6 makes the width
         // 1.2, then WIDTH 2 makes the radius 1.0.
         EXPECT_EQ(values(v.cv_radius), (std::vector<float>{1.0f, 1.0f, 1.0f}));
         // The third value stands on a line of its own, so block fields may be continued too. The
         // 0 of the first culvert is raised to the lower bound 0.001.
         EXPECT_EQ(values(v.cv_darcy), (std::vector<float>{0.001f, 0.03f, 0.05f}));
         EXPECT_EQ(values(v.cv_manning), (std::vector<float>{0.001f, 0.03f, 0.02f}));
         // Losses come as pairs per culvert: -0.2 0.4, then 0.5 0.5, then 0.1 0.2. The negative
         // one is raised to 0, the first entry of this array.
         EXPECT_EQ(values(v.cv_entryloss1), (std::vector<float>{0.0f, 0.5f, 0.1f}));
         EXPECT_EQ(values(v.cv_entryloss2), (std::vector<float>{0.4f, 0.5f, 0.2f}));
         EXPECT_EQ(values(v.cv_exitloss1), (std::vector<float>{0.3f, 0.0f, 0.7f}));
         EXPECT_EQ(values(v.cv_exitloss2), (std::vector<float>{0.0f, 0.0f, 0.8f}));
         // The raised values are reported, as every clamp on a card is.
         EXPECT_TRUE(f.console.has_line("WARNING: Invalid value for card DARCY_FRICTION_FACTOR: 0 (Darcy friction "
                                        "factor of culvert 1)"));
         EXPECT_TRUE(f.console.has_line("  Using 0.001."));
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"radius after width", "CULVERT_BEGIN\nNUMBER_CULVERTS 1\n" + block_fields("1 2", "0 0", "1") +
                                 "WIDTH 2\nRADIUS 0.6\nCULVERT_END\n",
       [](StructureCards&) {
         EXPECT_EQ(culverts.cv_radius(1), 0.6f);
         // The reverse order of the row before: WIDTH 2 sets the radius to 1.0, then RADIUS 0.6
         // replaces it and pulls the width to 1.2.
         EXPECT_EQ(culverts.cv_width(1), 1.2f);
       }},
      {"culvert card keeps its values as written",
       "CULVERT 1 5 6 1 1 2.0 1.5 -1 -1.5 30 -0.2 0.4 0.5 0.5 0 0.03 90 -90\nHYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         // The one-line card has its own order: type and flap as codes, width, height, both
         // inverts, length, then entry and exit loss of end 1 before those of end 2. The block
         // gives the two entry losses together instead.
         const CULVERT_DATA& v = culverts;
         EXPECT_EQ(v.nculverts, 1);
         EXPECT_EQ(v.cv_cells(1, 1), 5);
         EXPECT_EQ(v.cv_cells(1, 2), 6);
         EXPECT_EQ(v.cv_type(1), 1);
         EXPECT_EQ(v.cv_flap(1), 1);
         EXPECT_EQ(v.cv_width(1), 2.0f);
         EXPECT_EQ(v.cv_radius(1), 1.0f);
         EXPECT_EQ(v.cv_height(1), 1.5f);
         EXPECT_EQ(v.cv_invert1(1), -1.0f);
         EXPECT_EQ(v.cv_invert2(1), -1.5f);
         EXPECT_EQ(v.cv_length(1), 30.0f);
         // Kept negative, and the friction factor below kept at 0: the lower bounds of the block
         // do not apply to this card, which is why no warning may appear.
         EXPECT_EQ(v.cv_entryloss1(1), -0.2f);
         EXPECT_EQ(v.cv_exitloss1(1), 0.4f);
         EXPECT_EQ(v.cv_entryloss2(1), 0.5f);
         EXPECT_EQ(v.cv_exitloss2(1), 0.5f);
         EXPECT_EQ(v.cv_darcy(1), 0.0f);
         EXPECT_EQ(v.cv_manning(1), 0.03f);
         EXPECT_EQ(v.cv_angle1(1), 90.0f * kDeg);
         EXPECT_EQ(v.cv_angle2(1), -90.0f * kDeg);
         EXPECT_EQ(flow_time.dtbase, 30.0f);
         EXPECT_EQ(f.console.text().find("WARNING"), std::string::npos);
       }},
      {"culvert card values continued", "CULVERT 2 5 6 1 1 2.0 1.5 -1 -1.5 30\n0.5 0.5 0.5 0.5 0.02 0.02 0 0\n"
                                        "7 8 2 0 3 1 0 0 10 0.5 0.5 0.5 0.5 0.02 0.02 45\n135\nHYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         EXPECT_EQ(culverts.nculverts, 2);
         // Culvert 2 begins on the card's third line and its last angle, 135, stands alone on the
         // fourth, so line breaks may fall anywhere between the values.
         EXPECT_EQ(culverts.cv_cells(2, 1), 7);
         EXPECT_EQ(culverts.cv_width(2), 3.0f);
         EXPECT_EQ(culverts.cv_angle2(2), 135.0f * kDeg);
         EXPECT_EQ(flow_time.dtbase, 30.0f);
         EXPECT_FALSE(f.reported_not_found());
       }},
      {"block without CULVERT_END ends after 20 lines", unended_block(),
       [](StructureCards& f) {
         EXPECT_EQ(culverts.nculverts, 1);
         EXPECT_EQ(flow_time.dtbase, 45.0f);  // line 21 is a card again
         EXPECT_TRUE(f.console.has_line(" CULVERT_END not found"));
       }},
      {"unknown word in a block", "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nXYZ 1 2\n" + block_fields("1 2", "0 0", "1") +
                                      "CULVERT_END\nHYDRO_TIMESTEP 30\n",
       [](StructureCards& f) {
         EXPECT_TRUE(f.console.has_line("WARNING: Card XYZ not found"));
         EXPECT_NE(f.log().find("WARNING: Card XYZ not found\n"), std::string::npos);
         // An unknown word costs only a warning. The block goes on with the next line, and the
         // fields after XYZ still complete the culvert.
         EXPECT_EQ(culverts.nculverts, 1);
         EXPECT_EQ(flow_time.dtbase, 30.0f);
       }},
      {"mound datasets", "RUBBLE_MOUND_DATASET rm.h5 Structures/Mound\nROCK_DIAMETER_DATASET d.h5 'a b/d50'\n"
                         "STRUCTURE_POROSITY_DATASET p.h5 Poro\n",
       [](StructureCards&) {
         const RUBBLE_MOUND_DATA& r = mounds;
         EXPECT_EQ(r.rm_dset_file, "rm.h5");
         EXPECT_EQ(r.rm_dset_path, "Structures/Mound");
         EXPECT_EQ(r.rm_diam_file, "d.h5");
         // The quotes hold the path together across its blank and are not stored themselves.
         EXPECT_EQ(r.rm_diam_path, "a b/d50");
         EXPECT_EQ(r.rm_poro_file, "p.h5");
         EXPECT_EQ(r.rm_poro_path, "Poro");
         // Naming datasets creates no mounds; the count stays at 0.
         EXPECT_EQ(r.nrubblemounds, 0);
       }},
      {"no Forchheimer card", "TIDE_GATE 0\n", [](StructureCards&) { EXPECT_EQ(mounds.forch_coef_method, 0); }},
      {"FORCHEIMER KADLEC", "FORCHEIMER_COEFF_METHOD KADLEC\n",
       [](StructureCards&) { EXPECT_EQ(mounds.forch_coef_method, 2); }},
      {"FORCHEIMER KADLECX", "FORCHEIMER_COEFF_METHOD KADLECX\n",
       [](StructureCards&) { EXPECT_EQ(mounds.forch_coef_method, 2); }},
      {"FORCHEIMER kadlec", "FORCHEIMER_COEFF_METHOD kadlec\n",
       [](StructureCards&) { EXPECT_EQ(mounds.forch_coef_method, 1); }},
      {"FORCHEIMER WARD", "FORCHEIMER_COEFF_METHOD WARD\n",
       [](StructureCards&) { EXPECT_EQ(mounds.forch_coef_method, 3); }},
      {"FORCHEIMER other", "FORCHEIMER_COEFF_METHOD ERGUN\n",
       [](StructureCards&) { EXPECT_EQ(mounds.forch_coef_method, 1); }},
  };
  // The trace names the row, since a failing check inside a lambda would not tell which card text
  // it belongs to.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    load(r.cards);
    r.check(*this);
  }
}

// d = 1 m, n = 0.4: the published values of the four formulas, to the digits they are given in
// (within half a unit of their last digit; 0.0031519 is 0.00315187 rounded, 1.06e-5 away).
TEST_F(StructureCards, ForchheimerCoefficientsOfTheFourFormulas) {
  // Four mounds with one cell each: end positions 1 to 4, cells 11 to 14, then diameter, porosity
  // and formula code per mound. They differ only in cell and formula, so mound m shows formula m.
  const char* mounds4 = "RUBBLE_MOUND 4 1 2 3 4 11 12 13 14 1 0.4 1 1 0.4 2 1 0.4 3\n1 0.4 4\n";
  // last_digit is one unit in the last place the value is given to, and half of it is the
  // tolerance.
  struct Want {
    double value, last_digit;
  };
  const Want want_a[4] = {{0.0031519, 1e-7}, {5.4667e-4, 1e-8}, {4.3347e-5, 1e-9}, {4.7248e-7, 1e-11}};
  // The 0.16 is the exception: a unit of its second digit would let 0.155 to 0.165 pass, so it
  // gets 1.6e-6, a hundred-thousandth of the value.
  const Want want_b[4] = {{0.55138, 1e-5}, {1.91131, 1e-5}, {1.06422, 1e-5}, {0.16, 1.6e-6}};
  // The scale multiplies value and tolerance alike, so a doubled coefficient is held to the same
  // relative accuracy.
  const auto expect_digits = [](float got, Want w, double scale, const char* what, int m) {
    EXPECT_NEAR(got, scale * w.value, 0.5 * scale * w.last_digit) << what << " of formula " << m;
  };
  load(mounds4);
  // Stops the test here on a wrong count, because the loops below index mounds 1 to 4.
  ASSERT_EQ(mounds.nrubblemounds, 4);
  EXPECT_EQ(values(mounds.rm_cells), (std::vector<int>{11, 12, 13, 14}));
  EXPECT_EQ(values(mounds.rm_method), (std::vector<int>{1, 2, 3, 4}));
  for (int m = 1; m <= 4; ++m) {
    expect_digits(mounds.rm_forch_a(m), want_a[m - 1], 1.0, "a", m);
    expect_digits(mounds.rm_forch_b(m), want_b[m - 1], 1.0, "b", m);
  }
  // The viscosity as it stands when the mound card is read: a card before it scales the linear
  // coefficients of formulas 2-4 (formula 1 has none); a card after it changes nothing.
  load(std::string("WATER_VISCOSITY_KINEMATIC 2.3624e-6\n") + mounds4);
  expect_digits(mounds.rm_forch_a(1), want_a[0], 1.0, "a", 1);
  for (int m = 2; m <= 4; ++m) {
    // The factor 2 is the card's viscosity over the default that the other loads use, so it holds
    // only as long as that default does. The b coefficients must not move.
    expect_digits(mounds.rm_forch_a(m), want_a[m - 1], 2.0, "a", m);
    expect_digits(mounds.rm_forch_b(m), want_b[m - 1], 1.0, "b", m);
  }
  load(std::string(mounds4) + "WATER_VISCOSITY_KINEMATIC 2.3624e-6\n");
  // Shows that the late card was read, so the unchanged coefficients below come from the order of
  // the cards and not from an ignored one.
  EXPECT_EQ(hydro.viscw, 2.3624e-6f);
  for (int m = 1; m <= 4; ++m) expect_digits(mounds.rm_forch_a(m), want_a[m - 1], 1.0, "a", m);
}

// Bad cards stop at the card with an ERROR naming it (console and log) and status 1.
TEST_F(StructureCards, BadCardsStopTheRun) {
  // The six values are direction, two coefficients, opening, bottom and method. A row appends them
  // with one fault: "5 1 1 1 0 1" has a bad direction, "2 1 1 1 0" lacks the method.
  const std::string gate = "TIDE_GATE 1 1 5 1 ";  // one gate on cell 5, width 1, then its six values
  struct Row {
    std::string cards;
    std::string error;
  };
  // Each error is the full expected line. CULVERT and CULVERT_BEGIN count as the same card for the
  // check on repeats, in either order, and the error names whichever came second. Codes outside
  // their range, and counts that the values present cannot fill, are refused as well.
  const std::vector<Row> rows = {
      {gate + "5 1 1 1 0 1\n", "ERROR: Invalid value for card TIDE_GATE: 5 (direction code of gate 1)"},
      {gate + "2 1 1 1 0 3\n", "ERROR: Invalid value for card TIDE_GATE: 3 (method code of gate 1)"},
      {gate + "2 1 1 0 0 1\n", "ERROR: Invalid value for card TIDE_GATE: 0 (opening of gate 1)"},
      {gate + "2 nan 1 1 0 1\n", "ERROR: Invalid value for card TIDE_GATE: nan"},
      {gate + "2 1 1 1 x 1\n", "ERROR: Could not read the value of card TIDE_GATE"},
      {gate + "2 1 1 1 0\n", "ERROR: Invalid value in card TIDE_GATE: 1 cells"},
      {"TIDE_GATE -1\n", "ERROR: Invalid value for card TIDE_GATE: -1 (number of gates)"},
      {"TIDE_GATE 2 3 2 1 2 3\n", "ERROR: Invalid value for card TIDE_GATE: 2 (end position of gate 2)"},
      {"TIDE_GATE 2 3\n4 5 6 7\n", "ERROR: Invalid value in card TIDE_GATE: 2 end positions"},  // on its line
      {"TIDE_GATE 1 100000000\n1 2 3\n", "ERROR: Invalid value in card TIDE_GATE: 100000000 cells"},
      {"TIDE_GATE 0\nTIDE_GATE 0\n", "ERROR: Card TIDE_GATE given twice"},
      {gate + "2 1 1 1 0 1\nTIDE_GATE_OPERATION_SCHEDULE 1 2 0 12\n",
       "ERROR: Invalid value in card TIDE_GATE_OPERATION_SCHEDULE: gate 1 has 2 schedule values"},
      {"TIDE_GATE_OPERATION_SCHEDULE\nTIDE_GATE_OPERATION_SCHEDULE\n",
       "ERROR: Card TIDE_GATE_OPERATION_SCHEDULE given twice"},
      {"WEIR 1 1 5 1 0 1 1 1 0 1\n", "ERROR: Invalid value for card WEIR: 0 (direction code of weir 1)"},
      {"WEIR 1 1 5 -1 2 1 1 1 0 1\n", "ERROR: Invalid value for card WEIR: -1 (width factor of weir cell 1)"},
      {"WEIR 1 1 5 1 2 1 1 1 0 0\n", "ERROR: Invalid value for card WEIR: 0 (method code of weir 1)"},
      {"WEIR 0\nWEIR 0\n", "ERROR: Card WEIR given twice"},
      {"CULVERT 1 5 6 3 0 1 1 0 0 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0\n",
       "ERROR: Invalid value for card CULVERT: 3 (type code of culvert 1)"},
      {"CULVERT 1 5 6 1 2 1 1 0 0 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0\n",
       "ERROR: Invalid value for card CULVERT: 2 (flap code of culvert 1)"},
      {"CULVERT 1 5 6 1 0 0 1 0 0 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0\n",
       "ERROR: Invalid value for card CULVERT: 0 (width of culvert 1)"},
      {"CULVERT 0\nCULVERT_BEGIN\nCULVERT_END\n", "ERROR: Card CULVERT_BEGIN given twice"},
      {"CULVERT_BEGIN\nCULVERT_END\nCULVERT 0\n", "ERROR: Card CULVERT given twice"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 1\nNUMBER_CULVERTS 1\n", "ERROR: Card NUMBER_CULVERTS given twice"},
      {"CULVERT_BEGIN\nCELLS 1 2\nNUMBER_CULVERTS 1\nCULVERT_END\n",
       "ERROR: CULVERT_BEGIN block: NUMBER_CULVERTS not given"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 100000\nCELLS 1 2\nCULVERT_END\n",
       "ERROR: Invalid value in card NUMBER_CULVERTS: 100000 culverts"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 1 2\nWIDTH 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\n"
       "CULVERT_END\n",
       "ERROR: CULVERT_BEGIN block: HEIGHT not given"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 1 2\nHEIGHT 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\nOUTFLOW_ANGLES 0 0\n"
       "CULVERT_END\n",
       "ERROR: CULVERT_BEGIN block: WIDTH not given"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH 1\nINVERT_ELEVATIONS 0 0\n"
       "CULVERT_END\n",
       "ERROR: CULVERT_BEGIN block: OUTFLOW_ANGLES not given"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 1\nRADIUS 0\n", "ERROR: Invalid value for card RADIUS: 0 (radius of culvert 1)"},
      {"RUBBLE_MOUND 1 1 5 1 0 1\n", "ERROR: Invalid value for card RUBBLE_MOUND: 0 (porosity of mound 1)"},
      {"RUBBLE_MOUND 1 1 5 1 1.2 1\n", "ERROR: Invalid value for card RUBBLE_MOUND: 1.2 (porosity of mound 1)"},
      {"RUBBLE_MOUND 1 1 5 0 0.4 1\n", "ERROR: Invalid value for card RUBBLE_MOUND: 0 (rock diameter of mound 1)"},
      {"RUBBLE_MOUND 1 1 5 1 0.4 5\n", "ERROR: Invalid value for card RUBBLE_MOUND: 5 (formula code of mound 1)"},
      {"RUBBLE_MOUND 0\nRUBBLE_MOUND 0\n", "ERROR: Card RUBBLE_MOUND given twice"},
      {"ROCK_DIAMETER_DATASET d.h5\n", "ERROR: Could not read the value of card ROCK_DIAMETER_DATASET"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    // The stop is taken inside lines_of_stop, so the loop can go on to the next row, whose load
    // clears the half-filled records this one leaves.
    const auto lines = support::lines_of_stop([&] { load(r.cards); });
    // Stays empty if the row does not stop with an error, so the comparison below fails for a card
    // that is wrongly accepted.
    std::string first;
    // Searching backwards from position 0 can match only at the start of a line. The first such
    // line counts, so an error that merely follows from another cannot stand in for it.
    for (const auto& l : lines)
      if (l.rfind("ERROR", 0) == 0) {
        first = l;
        break;
      }
    EXPECT_EQ(first, r.error);
    // The log is looked at after the stop, so the message must have reached the file by then and
    // not just the console.
    EXPECT_NE(log().find(r.error), std::string::npos);
  }
}

}  // namespace
}  // namespace tav
