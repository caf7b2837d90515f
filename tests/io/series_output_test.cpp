// Observation cells and save points from filled records: the files, their headers and value
// lines, the write conditions, cold and hot starts, and the cell checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "output_fixture.h"
#include "support/cards.h"
#include "support/stops.h"

namespace tav {
namespace {

using testing_io::OutputTest;

class SeriesOutput : public OutputTest {
 protected:
  // A 3 x 2 grid whose full-grid cell 2 is inactive: IDs 1, 3, 4, 5, 6 are active cells 1..5.
  void SetUp() override {
    OutputTest::SetUp();
    cart_grid(3, 2, {2});
    grid.zb.resize(grid.ncellsD);
    HYDRO_ALLOC(grid.ncellsD, 4);
    flow.iwet.fill(1);
    grid.xg = grid.x;
    grid.yg = grid.y;
    FLOW_STATE& f = flow;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      const float k = static_cast<float>(i);
      grid.zb(i) = -2.0f;
      f.eta(i) = 0.1f * k;
      f.p(i) = 9.81f * f.eta(i);
      f.h(i) = 2.0f + f.eta(i);
      f.u(i) = 0.5f * k;
      f.v(i) = -0.25f * k;
    }
    flow_time.dt = 60.0f;
    flow_time.dtbase = 60.0f;
    flow_time.startdate = {2024, 3, 7, 6, 5, 0};
  }

  void at_time(float seconds) {
    flow_time.timesec = seconds;
    flow_time.timehrs = seconds / 3600.0f;
  }
  std::vector<std::string> file_lines(const std::string& name) const { return lines_of(read_file(path(name))); }
};

// ---- Observation cells -------------------------------------------------------------------

TEST_F(SeriesOutput, ObservationGroupsFilesHeadersAndValuesAtTheActiveCells) {
  cards("TIME_SERIES_INCREMENT 10\nFLOW_RATE_INCREMENT 120\n"
        "ELEV_OBS_CELLS_BEGIN\n4\n1\nELEV_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n6\nFLOW_OBS_CELLS_END\n");
  OUTPUT_INIT();
  OBSCELL_INIT();
  REPLACE_EARLIER_RESULTS();
  const OUTPUT_SETTINGS& o = output;
  // Raised to the time step; the groups without a block are off with -1.
  EXPECT_EQ(o.obs(1).increment, 60.0f);
  EXPECT_EQ(o.obs(2).increment, 120.0f);
  EXPECT_EQ(o.obs(3).increment, -1.0f);
  EXPECT_EQ(o.obs(4).increment, -1.0f);
  EXPECT_EQ(files(), (std::set<std::string>{"TAV_DIAG.txt", "run_eta.txt", "run_u.txt", "run_v.txt", "run_Qx.txt",
                                            "run_Qy.txt"}));
  // The header names the card's IDs; the values come from active cells 3 and 1.
  EXPECT_EQ(o.obs(1).obs_cells(1), 3);
  EXPECT_EQ(o.obs(1).obs_cells(2), 1);
  for (float t : {0.0f, 60.0f, 90.0f, 120.4f, 180.0f}) {
    at_time(t);
    OBSCELL_WRITE();
  }
  EXPECT_EQ(file_lines("run_eta.txt"),
            (std::vector<std::string>{"% time(hrs)         4         1", "     0.0000  3.0000E-01  1.0000E-01",
                                      "     0.0167  3.0000E-01  1.0000E-01", "     0.0334  3.0000E-01  1.0000E-01",
                                      "     0.0500  3.0000E-01  1.0000E-01"}));
  EXPECT_EQ(file_lines("run_v.txt")[1], "     0.0000 -7.5000E-01 -2.5000E-01");
  // Flow rates h u at cell 5 (ID 6) every 120 s: 0 and 120.4 s (0.4 s past), not 60 or 180.
  EXPECT_EQ(file_lines("run_Qx.txt"),
            (std::vector<std::string>{"% time(hrs)         6", "     0.0000  6.2500E+00", "     0.0334  6.2500E+00"}));
}

TEST_F(SeriesOutput, ObservationLinesWrapAfter255Items) {
  cart_grid(20, 15);  // 300 active cells
  HYDRO_ALLOC(grid.ncellsD, 4);
  for (int i = 1; i <= grid.ncellsD; ++i) flow.h(i) = static_cast<float>(i);
  flow.u.fill(1.0f);
  std::string text = "FLOW_OBS_CELLS_BEGIN\n";
  for (int k = 300; k >= 1; --k) text += std::to_string(k) + "\n";
  cards(text + "FLOW_OBS_CELLS_END\n");
  OUTPUT_INIT();
  OBSCELL_INIT();
  REPLACE_EARLIER_RESULTS();
  at_time(0.0f);
  OBSCELL_WRITE();
  const auto lines = file_lines("run_Qx.txt");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 11u + 255u * 10u);
  EXPECT_EQ(lines[1].substr(0, 21), "% time(hrs)" + fmt_I(45, 10));
  EXPECT_EQ(lines[1].size(), 11u + 45u * 10u);
  EXPECT_EQ(lines[0].substr(11, 10), fmt_I(300, 10));
  EXPECT_EQ(lines[2].size(), 11u + 255u * 12u);
  EXPECT_EQ(lines[3].size(), 45u * 12u);  // no time on a continuation line
  EXPECT_EQ(lines[2].substr(0, 23), "     0.0000  3.0000E+02");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 12), "  1.0000E+00");
}

TEST_F(SeriesOutput, TransportAndBedCompositionFollowTheModules) {
  saldata.sal_on = true;
  saldata.sal.resize(grid.ncellsD);
  saldata.sal.fill(31.5f);
  sedpar.nsed = 3;
  sedstate.pbk.resize(grid.ncellsD, 3, 1);
  for (int k = 1; k <= 3; ++k) sedstate.pbk(2, k, 1) = 0.1f * static_cast<float>(k);
  cards("Q_TRANS_OBS_CELLS_BEGIN\n3\nQ_TRANS_OBS_CELLS_END\nBED_OBS_CELLS_BEGIN\n3\nBED_OBS_CELLS_END\n");
  OUTPUT_INIT();
  OBSCELL_INIT();
  REPLACE_EARLIER_RESULTS();
  at_time(0.0f);
  OBSCELL_WRITE();
  // Sediment transport off: only "sal" and the header-only "Csuspro" of the transport group.
  EXPECT_EQ(files(), (std::set<std::string>{"TAV_DIAG.txt", "run_sal.txt", "run_Csuspro.txt", "run_bed.txt"}));
  EXPECT_EQ(file_lines("run_sal.txt")[1], "     0.0000  3.1500E+01");
  EXPECT_EQ(file_lines("run_Csuspro.txt"), (std::vector<std::string>{"% time(hrs)         3"}));
  EXPECT_EQ(file_lines("run_bed.txt"),
            (std::vector<std::string>{"% time(hrs)         3", "     0.0000  1.0000E-01", "     0.0000  2.0000E-01",
                                      "     0.0000  3.0000E-01"}));
}

TEST_F(SeriesOutput, ColdStartReplacesHotStartContinuesBelowANewHeader) {
  write_file(path("run_eta.txt"), "old line\n");
  const std::string block = "ELEV_OBS_CELLS_BEGIN\n1\nELEV_OBS_CELLS_END\n";
  cards(block);
  OUTPUT_INIT();
  OBSCELL_INIT();
  REPLACE_EARLIER_RESULTS();
  EXPECT_EQ(file_lines("run_eta.txt"), (std::vector<std::string>{"% time(hrs)         1"}));
  at_time(0.0f);
  OBSCELL_WRITE();

  output = OUTPUT_SETTINGS{};
  OUTPUT_DEFAULT();
  hotstart.cold_start = false;
  cards(block);
  OBSCELL_INIT();
  REPLACE_EARLIER_RESULTS();
  at_time(60.0f);
  OBSCELL_WRITE();
  EXPECT_EQ(file_lines("run_eta.txt"),
            (std::vector<std::string>{"% time(hrs)         1", "     0.0000  1.0000E-01", "% time(hrs)         1",
                                      "     0.0167  1.0000E-01"}));
}

// An observation cell that is inactive or outside the grid stops the set-up before any file is
// touched (converting such IDs unchecked would write values of another cell, or none).
TEST_F(SeriesOutput, UnknownObservationCellsStopBeforeAnyFileIsWritten) {
  for (const char* id : {"2", "-3", "7"}) {
    SCOPED_TRACE(id);
    output = OUTPUT_SETTINGS{};
    OUTPUT_DEFAULT();
    write_file(path("run_u.txt"), "kept\n");
    cards(std::string("ELEV_OBS_CELLS_BEGIN\n1\n") + id + "\nELEV_OBS_CELLS_END\n");
    const auto lines = support::lines_of_stop([] { OBSCELL_INIT(); });
    EXPECT_EQ(lines.at(0), "ERROR: Invalid cell ID: " + list_item(std::stoi(id)));
    EXPECT_EQ(read_file(path("run_u.txt")), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(path("run_eta.txt")));
  }
}

// The quasi-3D profile file of the Time_Series group: one record per cell and output time, laid
// out as (1X,F9.3,1X,I3,255(1X,1P,E11.4)): time, kind, the cell's h, u, v, us, vs, the profile's
// scalars in the order du, dv, Tx, Ty, Wx, Wy, zb, zs, kappa, nut, nub, S, then the u, v pairs of
// the station heights, lowest first. A dry cell reports kind 0 and zeros; a cell whose current
// and wind have no y part (dv = Ty = Wy = 0) has v = 0 at every height in both families. The
// secondary flow of the Coriolis force gives Tx and Ty of opposite signs.
TEST_F(SeriesOutput, QuasiThreeDProfileRecordsFieldByField) {
  struct Case {
    const char* word;
    int kind;
    bool transverse;
  };
  for (const Case& k : {Case{"LOG", 1, false}, Case{"POWER", 2, false}, Case{"LOG", 1, true}}) {
    SCOPED_TRACE(std::string(k.word) + (k.transverse ? " with the transverse part" : ""));
    SetUp();
    q3d = Q3D_DATA{};
    Q3D_DEFAULT();
    support::feed_cards(std::string("QUASI3D_MODE ON\nQUASI3D_TO_FLOW OFF\nSTREAMWISE_PROFILE ") + k.word +
                            "\nVERTICAL_GRID_NUMBER 5\n" + (k.transverse ? "TRANSVERSE_PROFILE LINEAR\n" : ""),
                        Q3D_CARDS);
    Q3D_ALLOC();
    FLOW_STATE& f = flow;
    for (Array1<float>* a : {&f.us, &f.vs, &f.fc, &fricarr.cfrict, &fricarr.uelwc, &fricarr.taub, &fricarr.z0b}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    f.v(5) = 0.0f;   // ID 6: u 2.5 over a mass flux of 0.05, no y part
    f.us(5) = 0.05f;
    f.iwet(3) = 0;   // ID 4 dry
    if (k.transverse) f.fc.fill(1e-4f);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      f.uv(i) = std::hypot(f.u(i), f.v(i));
      fricarr.cfrict(i) = 0.003f;
      fricarr.uelwc(i) = f.uv(i);
      fricarr.taub(i) = 1025.0f * 0.003f * f.uv(i) * f.uv(i);
      fricarr.z0b(i) = 0.001f;
    }
    cards("TIME_SERIES_INCREMENT 60\nELEV_OBS_CELLS_BEGIN\n4\n6\nELEV_OBS_CELLS_END\n");
    OUTPUT_INIT();
    OBSCELL_INIT();
    REPLACE_EARLIER_RESULTS();
    at_time(1800.0f);
    OBSCELL_WRITE();
    at_time(1830.0f);  // not an output time of the group
    OBSCELL_WRITE();
    at_time(1860.0f);
    OBSCELL_WRITE();

    // The cell's own profile, asked for independently of the writer.
    Q3dProfileScalars p;
    Array1<float> u(5), v(5);
    Q3D_PROFILE_POINTS(5, 5, q3d.sig_station, p, u, v);
    EXPECT_EQ(p.kind, k.kind);
    std::string wet = "     0.500   " + std::to_string(k.kind) +
                      "  2.5000E+00  2.5000E+00  0.0000E+00  5.0000E-02  0.0000E+00  2.4500E+00  0.0000E+00";
    for (float x : {p.Tx, p.Ty, p.Wx, p.Wy, p.zb, p.zs, p.kappa, p.nut, p.nub, p.S}) wet += " " + fmt_ES(x, 11, 4);
    if (k.transverse) {
      EXPECT_GT(p.Tx, 0.0f);
      EXPECT_LT(p.Ty, 0.0f);
    }
    for (int j = 1; j <= 5; ++j) {
      wet += " " + fmt_ES(u(j), 11, 4) + " " + fmt_ES(v(j), 11, 4);
      if (!k.transverse) {
        EXPECT_EQ(v(j), 0.0f) << j;
      }
    }
    // The profile is not the depth mean repeated: it grows from the bed.
    EXPECT_LT(u(1), u(3));
    std::string dry = "     0.500   0  2.3000E+00  1.5000E+00 -7.5000E-01  0.0000E+00  0.0000E+00";
    for (int n = 0; n < 12 + 10; ++n) dry += "  0.0000E+00";
    const auto lines = file_lines("run_velpro.txt");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "% time(hrs)         4         6");
    EXPECT_EQ(lines[1], dry);
    EXPECT_EQ(lines[2], wet);
    EXPECT_EQ(lines[2].size(), 14u + 12u * (17u + 2u * 5u));
    EXPECT_EQ(lines[4].substr(0, 15), "     0.517   " + std::to_string(k.kind) + " ");
    EXPECT_EQ(lines[4].substr(15), wet.substr(15));
  }
}

TEST_F(SeriesOutput, ProfileRecordLayout) {
  // Long runs fill the time's field; the values wrap after 255 to lines of values only.
  EXPECT_EQ(profile_record(12345.5f, 4, {1.0f, -0.015f}), " 12345.500   4  1.0000E+00 -1.5000E-02\n");
  const std::string wrapped = profile_record(0.0f, 1, std::vector<float>(256, 2.0f));
  EXPECT_EQ(wrapped, "     0.000   1" + [] {
    std::string t;
    for (int n = 0; n < 255; ++n) t += "  2.0000E+00";
    return t;
  }() + "\n  2.0000E+00\n");
}

// ---- Save points -------------------------------------------------------------------------

const char* kHydroPoint =
    "SAVE_POINT_LABEL \"Bay study\"\nHYDRO_OUTPUT_INTERVAL 60 sec\nSAVE_POINT P1 2 24.0 6.0 HYDRO\n";

TEST_F(SeriesOutput, SavePointFilesHeadersAndValuesInGlobalAxes) {
  grid.gridangle = 30.0f;
  grid.hprojdesc = "\"UTM 18\"";
  grid.vprojdesc = "\"NAVD88\"";
  run_control.version = 4.0f;
  run_control.revision = 3;
  flow.u(2) = 1.0f;
  flow.v(2) = 0.0f;
  flow.h(2) = 2.0f;
  write_file(path("run_salt.sp"), "from an earlier run\n");
  cards(kHydroPoint);
  OUTPUT_INIT();
  SAVEPOINT_INIT();
  REPLACE_EARLIER_RESULTS();
  EXPECT_EQ(output.savept(1).point_cells(1), 2);  // (24, 6) is nearest to the centre (25, 5) of ID 3
  EXPECT_FALSE(console_.has_line("WARNING: Specifie cell ID for Save Point may be incorrect"));
  for (float t : {0.0f, 30.0f, 60.2f}) {
    at_time(t);
    SAVEPOINT_WRITE();
  }
  // Every old variable file goes on a cold start, also those of groups that are off.
  EXPECT_EQ(files(), (std::set<std::string>{"TAV_DIAG.txt", "run.spx", "run_eta.sp", "run_uv.sp", "run_flow.sp",
                                            "run_totdep.sp"}));
  auto uv = file_lines("run_uv.sp");
  ASSERT_EQ(uv.size(), 22u);
  EXPECT_EQ(uv[3].size(), 36u);  // "CREATION_DATE       YYYY-MM-DD HH:MM", local time
  uv[3] = uv[3].substr(0, 20) + "<local time>";
  EXPECT_EQ(uv, (std::vector<std::string>{
                    "SAVE_POINT_OUTPUT   uv", "REFERENCE_TIME      2024-03-07 06:05:00 UTC",
                    "SAVE_POINT_LABEL    \"Bay study\"", "CREATION_DATE       <local time>",
                    "TAV_VERSION         4.00.03",
                    // The cold start blanks the projection texts (kept as the system does it).
                    "HORIZ_PROJECTION    ", "VERT_DATUM          ", "TIME_UNITS          hrs",
                    "OUTPUT_UNITS        m/sec     ", "NUMBER_POINTS       1", " ", "NAME_BEGIN", "  \"P1\"",
                    "NAME_END", " ", "XY_BEGIN", "       24.0000       6.0000", "XY_END", " ",
                    "VECTOR_TS_BEGIN    !Global space", "     0.0000  8.6603E-01  5.0000E-01",
                    "     0.0167  8.6603E-01  5.0000E-01"}));
  EXPECT_EQ(file_lines("run_flow.sp").back(), "     0.0167  1.7321E+00  1.0000E+00");
  EXPECT_EQ(file_lines("run_eta.sp")[19], "SCALAR_TS_BEGIN");
  EXPECT_EQ(file_lines("run_eta.sp")[20], "     0.0000  2.0000E-01");
  const auto spx = file_lines("run.spx");
  ASSERT_EQ(spx.size(), 6u);
  EXPECT_EQ(spx[0], "TAV_FLOW_SAVE_PTS_FILENAMES");
  EXPECT_EQ(spx[1], "SAVE_POINT_LABEL    \"Bay study\"");
  EXPECT_EQ(spx[2].size(), 200u);
  EXPECT_EQ(rtrim(spx[2]), path("run_eta.sp"));
  EXPECT_EQ(rtrim(spx[5]), path("run_totdep.sp"));
}

TEST_F(SeriesOutput, SavePointCellsTiesAndCardIdWarnings) {
  // (15, 5) lies as far from ID 1 (5, 5) as from ID 3 (25, 5) and ID 5 (15, 15): the lowest
  // index, active cell 1, wins. ID 2 (inactive, so active cell 2 is ID 3) draws the warning,
  // IDs 0 and 9 are replaced silently.
  struct Case {
    int card_id;
    bool warned;
  };
  for (const Case c : {Case{1, false}, Case{2, true}, Case{0, false}, Case{9, false}}) {
    SCOPED_TRACE(c.card_id);
    console_.clear();
    output = OUTPUT_SETTINGS{};
    OUTPUT_DEFAULT();
    cards("SAVE_POINT P " + std::to_string(c.card_id) + " 15.0 5.0 FLOW\n");
    SAVEPOINT_INIT();
    REPLACE_EARLIER_RESULTS();
    EXPECT_EQ(output.savept(1).point_cells(1), 1);
    const std::vector<std::string> warning = {"WARNING: Specifie cell ID for Save Point may be incorrect",
                                              " Specified Cell ID: " + list_item(c.card_id),
                                              " Calculated Cell ID: " + list_item(1)};
    EXPECT_EQ(console_lines(), c.warned ? warning : std::vector<std::string>{});
  }
  EXPECT_NE(log_text().find(" Calculated Cell ID: "), std::string::npos);
}

// A point that no cell centre is near would take cell 0 as its cell: the set-up stops, naming the
// point and its coordinates, before any earlier file is touched.
TEST_F(SeriesOutput, SavePointBeyondEveryCellStops) {
  write_file(path("run_eta.sp"), "from an earlier run\n");
  cards("SAVE_POINT P1 5 1e38 -1e38 HYDRO\n");
  OUTPUT_INIT();
  const auto lines = support::lines_of_stop([] { SAVEPOINT_INIT(); });
  const std::string error = "ERROR: The save point \"P1\" at (" + trim(list_item(1e38f)) + ", " +
                            trim(list_item(-1e38f)) + ") lies beyond every cell of the grid";
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), error);
  EXPECT_NE(log_text().find(error + "\n"), std::string::npos);
  REPLACE_EARLIER_RESULTS();
  EXPECT_EQ(read_file(path("run_eta.sp")), "from an earlier run\n");
}

TEST_F(SeriesOutput, HotStartKeepsFilesSkipsTheRestartTimeAndHeadsNewFiles) {
  cards(kHydroPoint);
  SAVEPOINT_INIT();
  REPLACE_EARLIER_RESULTS();
  at_time(0.0f);
  SAVEPOINT_WRITE();
  const std::string uv_before = read_file(path("run_uv.sp"));
  const std::string spx_before = read_file(path("run.spx"));
  std::filesystem::remove(path("run_totdep.sp"));

  output = OUTPUT_SETTINGS{};
  OUTPUT_DEFAULT();
  hotstart.cold_start = false;
  hotstart.hs_start_time = 0.5f;
  grid.hprojdesc = "\"UTM 18\"";
  cards(kHydroPoint);
  SAVEPOINT_INIT();
  REPLACE_EARLIER_RESULTS();
  for (float t : {1800.0f, 1860.0f}) {
    at_time(t);
    SAVEPOINT_WRITE();
  }
  EXPECT_EQ(read_file(path("run.spx")), spx_before);
  // No header, and nothing at the restart time 0.5 h itself.
  EXPECT_EQ(read_file(path("run_uv.sp")), uv_before + "     0.5167  1.0000E+00 -5.0000E-01\n");
  // A file missing on a hot start is started with its header (the projection kept this time).
  const auto totdep = file_lines("run_totdep.sp");
  EXPECT_EQ(totdep[0], "SAVE_POINT_OUTPUT   totdep");
  EXPECT_EQ(totdep[5], "HORIZ_PROJECTION    \"UTM 18\"");
  EXPECT_EQ(totdep.back(), "     0.5167  2.2000E+00");
}

TEST_F(SeriesOutput, SavePointGroupsOfModulesThatAreOffAndWideVectors) {
  std::string text = "HYDRO_OUTPUT_INTERVAL 60 sec\nSALINITY_OUTPUT_INTERVAL 60 sec\n";
  for (int k = 1; k <= 200; ++k) text += "SAVE_POINT P" + std::to_string(k) + " 0 5.0 5.0 HYDRO SALT\n";
  cards(text);
  SAVEPOINT_INIT();  // salinity is off: its group neither gets a file nor writes
  REPLACE_EARLIER_RESULTS();
  at_time(0.0f);
  SAVEPOINT_WRITE();
  EXPECT_FALSE(std::filesystem::exists(path("run_salt.sp")));
  EXPECT_EQ(output.savept(3).interval, 60.0f);
  const auto uv = file_lines("run_uv.sp");
  // 400 values: 255 on the time line, 145 on the next.
  ASSERT_EQ(uv.size(), 420u);  // 418 header lines
  EXPECT_EQ(uv[418].size(), 11u + 255u * 12u);
  EXPECT_EQ(uv[419].size(), 145u * 12u);
  EXPECT_EQ(uv[419].substr(uv[419].size() - 24), "  5.0000E-01 -2.5000E-01");
}

TEST_F(SeriesOutput, SedimentSeriesAtObservationCellsAndSavePoints) {
  SED_STATE& sd = sedstate;
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.nsed = 2;
  const int n = grid.ncellsD;
  for (Array1<float>* a : {&sd.rs, &sd.Ct, &sd.Qtx, &sd.Qty}) a->resize(n);
  sd.pbk.resize(n, 2, 1);
  sd.sedmix.resize(n, 2);
  sd.bsk.resize(n, 2);
  for (int c : {1, 2}) {  // cell 2 is dry
    sd.rs(c) = 0.5f;
    sd.Ct(c) = 4.0f;
    sd.Qtx(c) = 1.0f;
    sd.Qty(c) = 2.0f;
    sd.pbk(c, 1, 1) = 0.25f;
    sd.pbk(c, 2, 1) = 0.75f;
    sd.sedmix(c, 1) = 0.1f;
    sd.sedmix(c, 2) = 0.2f;
    sd.bsk(c, 1) = 1.0f;
    sd.bsk(c, 2) = 3.0f;
  }
  flow.iwet(2) = 0;
  grid.gridangle = 90.0f;
  cards("SEDIMENT_OUTPUT_INTERVAL 60 sec\nSAVE_POINT A 1 5.0 5.0 SED\nSAVE_POINT B 3 25.0 5.0 SED\n"
        "Q_TRANS_OBS_CELLS_BEGIN\n1\n3\nQ_TRANS_OBS_CELLS_END\n");
  OBSCELL_INIT();
  REPLACE_EARLIER_RESULTS();
  SAVEPOINT_INIT();
  REPLACE_EARLIER_RESULTS();
  at_time(0.0f);
  OBSCELL_WRITE();
  SAVEPOINT_WRITE();
  EXPECT_EQ(file_lines("run_Csus.txt")[1], "     0.0000  2.0000E+00  0.0000E+00");  // rs Ct, 0 when dry
  EXPECT_EQ(file_lines("run_qty.txt")[1], "     0.0000  2.0000E+00  2.0000E+00");
  EXPECT_EQ(file_lines("run_susp_conc.sp").back(), "     0.0000  2.0000E+00  0.0000E+00");
  // The transport turned by 90 degrees: (1, 2) becomes (-2, 1).
  EXPECT_EQ(file_lines("run_trans.sp").back(), "     0.0000 -2.0000E+00  1.0000E+00 -2.0000E+00  1.0000E+00");
  // Class sums weighted by the top layer's fractions: 0.1 0.25 + 0.2 0.75 and 1 0.25 + 3 0.75.
  EXPECT_EQ(file_lines("run_susp_epsv.sp").back(), "     0.0000  1.7500E-01  0.0000E+00");
  EXPECT_EQ(file_lines("run_susp_beta.sp").back(), "     0.0000  2.5000E+00  0.0000E+00");
}

// Wave save points in every run with waves (steered, or forced by wave datasets): height,
// period, the height vector along the waves in global axes, dissipation; none without waves.
TEST_F(SeriesOutput, WaveSavePointsInRunsWithWaves) {
  const std::string points = "WAVE_OUTPUT_INTERVAL 60 sec\nSAVE_POINT A 1 5.0 5.0 WAVE\nSAVE_POINT B 3 25.0 5.0 WAVE\n";
  grid.gridangle = 90.0f;
  for (int mode : {RUN_STEERING, RUN_WAVE_DATASETS}) {
    SCOPED_TRACE(mode);
    for (const char* f : {"run_height.sp", "run_period.sp", "run_hgt-vec.sp", "run_diss.sp"})
      std::filesystem::remove(path(f));
    output = OUTPUT_SETTINGS{};
    OUTPUT_DEFAULT();
    waves_on_cells(mode);
    WAVE_FORCING_FIELDS& w = wavefields;
    cards(points);
    SAVEPOINT_INIT();
    REPLACE_EARLIER_RESULTS();
    at_time(0.0f);
    SAVEPOINT_WRITE();
    at_time(60.0f);
    w.Whgt(1) = 4.0f;
    SAVEPOINT_WRITE();
    // Points A and B sit on active cells 1 and 2.
    const auto height = file_lines("run_height.sp");
    ASSERT_EQ(height.size(), 24u);  // 22 header lines
    EXPECT_EQ(height[21], "SCALAR_TS_BEGIN");
    EXPECT_EQ(height[8], "OUTPUT_UNITS        m         ");
    EXPECT_EQ(std::vector<std::string>(height.end() - 2, height.end()),
              (std::vector<std::string>{"     0.0000  5.0000E-01  1.0000E+00", "     0.0167  4.0000E+00  1.0000E+00"}));
    EXPECT_EQ(file_lines("run_period.sp").back(), "     0.0167  7.0000E+00  8.0000E+00");
    EXPECT_EQ(file_lines("run_diss.sp").back(), "     0.0167  1.0000E+01  2.0000E+01");
    // (H 0.6, -H 0.8) in the grid's axes, turned by 90 degrees: (0.8 H, 0.6 H).
    const auto vec = file_lines("run_hgt-vec.sp");
    ASSERT_EQ(vec.size(), 24u);
    EXPECT_EQ(vec[21], "VECTOR_TS_BEGIN    !Global space");
    EXPECT_EQ(vec.back(), "     0.0167  3.2000E+00  2.4000E+00  8.0000E-01  6.0000E-01");
    const auto spx = file_lines("run.spx");
    ASSERT_EQ(spx.size(), 6u);
    EXPECT_EQ(rtrim(spx[4]), path("run_hgt-vec.sp"));
  }
  // A run without waves has no wave save points.
  for (const char* f : {"run_height.sp", "run_period.sp", "run_hgt-vec.sp", "run_diss.sp"})
    std::filesystem::remove(path(f));
  output = OUTPUT_SETTINGS{};
  OUTPUT_DEFAULT();
  run_control.runmode = RUN_FLOW_ONLY;
  wavefields = WAVE_FORCING_FIELDS{};
  cards(points);
  SAVEPOINT_INIT();
  REPLACE_EARLIER_RESULTS();
  at_time(0.0f);
  SAVEPOINT_WRITE();
  EXPECT_FALSE(std::filesystem::exists(path("run_height.sp")));
  EXPECT_FALSE(output.savept(4).is_on);
}

}  // namespace
}  // namespace tav
