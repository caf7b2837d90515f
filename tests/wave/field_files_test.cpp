#include <gtest/gtest.h>

#include <string>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

// A grid of 3 x 2 cells of 10.5 m, as the depth reader leaves it.
class FieldFiles : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    fresh();
  }
  void fresh(int runmode = RUN_WAVE_ONLY) {
    wave = WAVE_STATIC_ARRAYS{};
    run_control.runmode = runmode;
    wave_alloc(3, 2);
    wave.NI = 3;
    wave.NJ = 2;
    wave.dx = 10.5f;
    clear_out();
  }
  int stops() {
    return stop_status([] { wave_read_field_files(); });
  }
};

TEST_F(FieldFiles, ReflectionFieldsAreRead) {
  write("forward.dat", "3 2 10.5\n0.1 0.2 0.3\n0.4,0.5\n0.6\n");
  write("backward.dat", "3,2,10.5 extra\n0.7 0.8 0.9 1.0\n0.25 0.35 0.45\n");
  wave.opt.iark = 2;
  wave.opt.iarkr = 2;
  wave_read_field_files();
  EXPECT_EQ(wave.opt.iark, 2);
  EXPECT_EQ(wave.opt.iarkr, 2);
  // Rows from j = NJ down; each row starts on a new line.
  const float f[2][3] = {{0.4f, 0.5f, 0.6f}, {0.1f, 0.2f, 0.3f}};
  const float b[2][3] = {{0.25f, 0.35f, 0.45f}, {0.7f, 0.8f, 0.9f}};
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(wave.fref(i, j), f[j - 1][i - 1]) << i << "," << j;
      EXPECT_EQ(wave.bref(i, j), b[j - 1][i - 1]) << i << "," << j;
    }
  }
  EXPECT_EQ(out(),
            " *** FrflFile Found ***\n     Read forward reflection coef file\n\n"
            " *** BrflFile FOUND ***\n     Read backward reflection coef file\n\n");
  EXPECT_EQ(read("TAV_DIAG.txt"), "");

  // A steered run copies the forward lines and the first two backward lines to the log.
  fresh(RUN_STEERING);
  wave.opt.iark = 2;
  wave.opt.iarkr = 2;
  wave_read_field_files();
  EXPECT_EQ(read("TAV_DIAG.txt"),
            " *** FrflFile Found ***\n     Read forward reflection coef file\n\n"
            " *** BrflFile FOUND ***\n     Read backward reflection coef file\n");
}

// The options say which field is in use after this step.
TEST_F(FieldFiles, OptionsTellWhatIsInUse) {
  struct Row {
    int iark, iarkr, imud;
    bool mud_file;
    int iark_after, iarkr_after, imud_after;
    float ark_after, arkr_after;
  } rows[] = {
      {2, 2, 0, false, 1, 1, 1, 0.5f, 0.3f},  // no files: the constant coefficients
      {0, 0, 0, false, 0, 0, 1, 0.0f, 0.0f},  // option 0 clears the coefficient
      {1, 1, -1, true, 1, 1, -1, 0.5f, 0.3f}, // a mud file for this grid stays in use
      {1, 0, 1, true, 1, 0, 1, 0.5f, 0.0f},   // imud 1 never looks at the file
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.iark) + " " + std::to_string(r.iarkr) + " " + std::to_string(r.imud));
    fresh();
    std::filesystem::remove("mud.dat");
    if (r.mud_file) write("mud.dat", "3 2 10.5\n");
    wave.opt.iark = r.iark;
    wave.opt.iarkr = r.iarkr;
    wave.opt.imud = r.imud;
    wave_read_field_files();
    EXPECT_EQ(wave.opt.iark, r.iark_after);
    EXPECT_EQ(wave.opt.iarkr, r.iarkr_after);
    EXPECT_EQ(wave.opt.imud, r.imud_after);
    EXPECT_EQ(wave.opt.ark, r.ark_after);
    EXPECT_EQ(wave.opt.arkr, r.arkr_after);
    const bool mud_lines = r.mud_file && r.imud < 1;
    EXPECT_EQ(out(), mud_lines ? "\n *** MudFile Found ***\n\n" : "");
  }
  // A mud file whose header cannot be read switches mud off after its lines.
  for (const char* text : {"", "3 x 10.5\n", "3 2\n"}) {
    fresh();
    write("mud.dat", text);
    wave_read_field_files();
    EXPECT_EQ(wave.opt.imud, 1) << text;
    EXPECT_EQ(out(), "\n *** MudFile Found ***\n\n") << text;
  }
}

// A field file made for another grid stops the run. The friction file is compared on NI and NJ
// only: its header has no cell size.
TEST_F(FieldFiles, FileForAnotherGridStops) {
  struct Row {
    const char* file;
    const char* header;
    const char* wrong;  // the file's own line; none when the file is accepted
    bool wrong_in_log;  // a steered run also logs that line
    const char* error;
  } rows[] = {
      {"forward.dat", "3 2 10.0", "Wrong forward reflection field file", false,
       "ERROR: The forward reflection field file forward.dat is made for a grid of NI = 3, NJ = 2, dx ="},
      {"backward.dat", "3 2 10.0", "Wrong backward reflection field file", true,
       "ERROR: The backward reflection field file backward.dat is made for a grid of NI = 3, NJ = 2, dx ="},
      {"mud.dat", "3 3 10.5", "Wrong mud field file", true,
       "ERROR: The mud field file mud.dat is made for a grid of NI = 3, NJ = 3, dx ="},
      {"friction.dat", "2 2", "Wrong friction field file", false,
       "ERROR: The friction field file friction.dat is made for a grid of NI = 2, NJ = 2; the depth grid has NI = 3, "
       "NJ = 2"},
      {"friction.dat", "3 2 10.0", nullptr, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.file) + " " + r.header);
    fresh(RUN_STEERING);
    for (const char* f : {"forward.dat", "backward.dat", "mud.dat", "friction.dat"}) std::filesystem::remove(f);
    std::filesystem::remove("TAV_DIAG.txt");
    write(r.file, std::string(r.header) + "\n1 1 1\n1 1 1\n");
    wave.opt.iark = wave.opt.iarkr = 2;
    wave.opt.ibf = 1;
    if (!r.wrong) {
      wave_read_field_files();
      EXPECT_TRUE(wave.fricfile);
      EXPECT_EQ(out(), "\n *** FricFile FOUND ***\n     Read friction coef file\n\n");
      continue;
    }
    EXPECT_EQ(stops(), 1);
    EXPECT_TRUE(has_line(r.wrong)) << out();
    const auto l = out_lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().rfind(r.error, 0), 0u) << l.back();
    const std::string log = read("TAV_DIAG.txt");
    EXPECT_EQ(log.find(r.wrong) != std::string::npos, r.wrong_in_log);
    EXPECT_NE(log.find(r.error), std::string::npos);
  }
}

TEST_F(FieldFiles, FrictionFileOnlyWithAFrictionFormula) {
  write("friction.dat", "3 2\n0.01 0.01 0.01\n0.01 0.01 0.01\n");
  wave.opt.ibf = 0;
  wave_read_field_files();
  EXPECT_FALSE(wave.fricfile);
  EXPECT_EQ(out(), "");
}

TEST_F(FieldFiles, UnreadableRowsOrHeadersStop) {
  struct Row {
    const char* file;
    const char* text;
    const char* error;
  } rows[] = {
      {"forward.dat", "3 2 10.5\n0.1 0.2 0.3\n0.4 0.5\n",
       "ERROR: Could not read row j = 1 of the forward reflection field file forward.dat: the file ends after record 3"},
      {"backward.dat", "3 2 10.5\n0.1 0.2 0.3\n0.4 0.5 a\n",
       "ERROR: Could not read row j = 1 of the backward reflection field file backward.dat: record 3 holds a value "
       "that is not a finite number"},
      {"forward.dat", "3 two 10.5\n",
       "ERROR: Could not read the header of the forward reflection field file forward.dat: record 1 holds a value that "
       "is not a finite number"},
      {"friction.dat", "",
       "ERROR: Could not read the header of the friction field file friction.dat: the file ends after record 0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    fresh();
    for (const char* f : {"forward.dat", "backward.dat", "friction.dat"}) std::filesystem::remove(f);
    write(r.file, r.text);
    wave.opt.iark = wave.opt.iarkr = 2;
    wave.opt.ibf = 1;
    EXPECT_EQ(stops(), 1);
    EXPECT_EQ(out_lines().back(), r.error);
  }
  // Through the whole program: exit status 1.
  write_inputs("run/bay.sim", "2 !iark\n");
  write("run/forward.dat", "3 2 10.5\n1 1 1\n1 1 1\n");
  EXPECT_EQ(run({"run/bay.sim"}), 1);
  EXPECT_TRUE(has_line("Wrong forward reflection field file"));
}

}  // namespace tav::testing
