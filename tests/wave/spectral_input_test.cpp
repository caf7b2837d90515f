#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "io/io.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

namespace {

// A spectral input: its header line, nf frequencies 0.05, 0.06, ..., then one record per given
// header, whose nf x nd values all equal the record's number (1, 2, ...).
std::string spectra(const std::string& head, int nf, int nd, const std::vector<std::string>& headers) {
  std::ostringstream s;
  s << head << "\n";
  for (int k = 1; k <= nf; ++k) s << 0.05 + 0.01 * (k - 1) << (k % 4 == 0 || k == nf ? "\n" : " ");
  int n = 0;
  for (const std::string& h : headers) {
    ++n;
    s << h << "\n";
    for (int k = 1; k <= nf; ++k) {
      for (int j = 1; j <= nd; ++j) s << n << (j == nd ? "\n" : " ");
    }
  }
  return s.str();
}

}  // namespace

class SpectralInput : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
  }
  // The state the set-up leaves before the spectral header, with the spectral input `text`.
  void open_spec(const std::string& text) {
    write("spec.in", text);
    ASSERT_TRUE(wave.spec_unit.open("spec.in"));
  }
  // A steered first call on waves/bay.sim.
  void steer(int nwaverec) {
    run_control.runmode = RUN_STEERING;
    run_files.wavedir = "waves/";
    run_files.wavesimfile = "bay.sim";
    steering.nwaverec = nwaverec;
    WAVE_MODEL();
  }
};

TEST_F(SpectralInput, HeaderSizesTheSpectra) {
  open_spec(spectra("60 7", 60, 7, {}));
  EXPECT_TRUE(wave_spectral_header());
  EXPECT_EQ(wave.nf0, 60);
  EXPECT_EQ(wave.nd0, 7);
  EXPECT_FLOAT_EQ(wave.freq0(60), 0.64f);
  EXPECT_EQ(wave.freq.size(), 63);
  EXPECT_EQ(wave.spec.size1(), 63);
  EXPECT_EQ(wave.spec.size2(), 7);
}

TEST_F(SpectralInput, BadHeaderStops) {
  struct Row {
    std::string text, error;
  } rows[] = {
      {"1 4\n0.1\n", "ERROR: The spectral input spec.in gives 1 frequencies: at least 2 are needed"},
      {"3 0\n0.1 0.2 0.3\n", "ERROR: The spectral input spec.in gives 0 direction bins: at least 1 is needed"},
      {"3 4\n0.1 0.3 0.2\n",
       "ERROR: The frequencies of the spectral input spec.in do not increase: frequency 3 is" + list_item(0.2f) +
           " after" + list_item(0.3f) + " (record 2)"},
      {"3 4\n0.1 0.1 0.2\n",
       "ERROR: The frequencies of the spectral input spec.in do not increase: frequency 2 is" + list_item(0.1f) +
           " after" + list_item(0.1f) + " (record 2)"},
      {"three 4\n", "ERROR: Could not read the header of the spectral input spec.in (nf0 and nd0) ending at record 1"},
      {"3 4\n0.1 0.2\n",
       "ERROR: Could not read the frequency list of the spectral input file spec.in: the file ends after record 2"},
      // Counts beyond what the file holds stop before anything is sized by them.
      {"2147483647 4\n0.1 0.2 3*0.3\n",
       "ERROR: The frequencies of the spectral input spec.in do not increase: frequency 4 is" + list_item(0.3f) +
           " after" + list_item(0.3f) + " (record 2)"},
      {"3 100000000\n0.1 0.2 0.3\n1 0 0 0.1 0\n1 2 3\n",
       "ERROR: The spectral input spec.in gives 3 frequencies and 100000000 direction bins but holds only 8 values "
       "after its frequency list, fewer than one spectrum"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    open_spec(r.text);
    EXPECT_EQ(stop_status([] { wave_spectral_header(); }), 1);
    EXPECT_EQ(out_lines().back(), r.error);
  }
}

TEST_F(SpectralInput, NestedHeaderAngle) {
  struct Row {
    float grid_angle, pangle, kept;
  } rows[] = {{350.0f, 5.0f, 365.0f}, {4.0f, 355.0f, -5.0f}, {4.0f, 200.0f, 200.0f}, {340.0f, 11.0f, 11.0f}};
  for (const Row& r : rows) {
    wave = WAVE_STATIC_ARRAYS{};
    wave.opt.ibnd = 1;
    wave.grid_angle = r.grid_angle;
    std::ostringstream head;
    head << "3 2 2 " << r.pangle;
    open_spec(spectra(head.str(), 3, 2, {}));
    EXPECT_TRUE(wave_spectral_header());
    EXPECT_EQ(wave.pangle, r.kept) << r.grid_angle << " " << r.pangle;
    EXPECT_EQ(wave.nspec, 2);
    EXPECT_EQ(wave.xnest.size(), 4);  // and the two end points of the seaward column
  }
}

TEST_F(SpectralInput, IprpAndIviewConflicts) {
  struct Row {
    int iprp, iview, iprp_after, iview_after;
    const char* line;
  } rows[] = {
      {2, 2, 0, 2, "*** Conflict: iprp(=iview)= 2, reset to 0 ***"},
      {2, 1, 2, 0, "*** Given: iview=1 but iprp=2, reset to 0 ***"},
      {1, 2, 1, 0, nullptr},  // no second wave file
      {0, 1, 0, 1, nullptr},
  };
  for (const Row& r : rows) {
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    wave.opt.iprp = r.iprp;
    wave.opt.iview = r.iview;
    open_spec(spectra("3 2", 3, 2, {}));
    wave_spectral_header();
    EXPECT_EQ(wave.opt.iprp, r.iprp_after) << r.iprp << r.iview;
    EXPECT_EQ(wave.opt.iview, r.iview_after) << r.iprp << r.iview;
    if (r.line) {
      EXPECT_TRUE(has_line(r.line)) << out();
    }
  }
}

// The second wave file of a chained cycle is passed over to the cycle's records; a file that ends
// exactly there begins again at its first record.
TEST_F(SpectralInput, SecondWaveFileCycle) {
  struct Row {
    int records, next, written;
  } rows[] = {{8, 7, 3}, {6, 1, 1}};
  // Cycle 5 of a chain of two-pass runs with the second wave file `text`.
  auto chained = [this](const std::string& text, bool steering_cycle) {
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    write("wave.spc", text);
    wave.files.spec2 = "wave.spc";
    wave.files.simpath = "runs/5swsteer.sim";
    wave.isteer = steering_cycle ? 1 : 0;
    wave.opt.iview = 2;
    wave.opt.iprp = 0;
    open_spec(spectra("3 2", 3, 2, {}));
    return wave_spectral_header();
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.records);
    std::vector<std::string> heads;
    for (int n = 1; n <= r.records; ++n) heads.push_back(std::to_string(n) + " 5 0 0.1 0 0 0 0");
    write("wave1.dat", "2\n");
    EXPECT_TRUE(chained(spectra("3 2 3", 3, 2, heads), true));
    EXPECT_EQ(wave.i2nd, 1);
    EXPECT_EQ(wave.nspec2, 3);
    EXPECT_TRUE(has_line(" 2nd Wave File header =" + list_item(3) + list_item(2) + list_item(3)));
    EXPECT_EQ(read("wave1.dat"), list_item(r.written) + "\n");
    EXPECT_TRUE(has_line(" *** Modify wave1.dat for correct cycle?"));
    std::string next;
    ASSERT_TRUE(wave.spec2_unit.read_record(next));
    EXPECT_EQ(next.substr(0, next.find(' ')), std::to_string(r.next));
  }
  // A header line of two numbers keeps one spectrum per cycle.
  EXPECT_TRUE(chained(spectra("3 2", 3, 2, {}), false));
  EXPECT_EQ(wave.nspec2, 1);
  // Too short for the cycle: the run ends as at the end of the input.
  EXPECT_FALSE(chained(spectra("3 2 3", 3, 2, {"1 5 0 0.1 0 0 0 0"}), true));
  EXPECT_TRUE(has_line("end of file encountered reading boundary spectrum"));
}

// A hot-started steered run skips the spectra of the time already simulated.
TEST_F(SpectralInput, RestartSkip) {
  struct Row {
    bool cold;
    float steerint;
    int skipped;
  } rows[] = {{false, 3600.0f, 2}, {true, 3600.0f, 0}, {false, -1.0f, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.cold) + " " + std::to_string(r.steerint));
    reset_modules();
    diag_set_path("TAV_DIAG.txt");
    std::filesystem::remove("TAV_DIAG.txt");
    write_inputs("waves/bay.sim");
    write("waves/spec.in", spectra("3 2", 3, 2, {"11 0 0 0.1 0", "12 0 0 0.1 0", "13 0 0 0.1 0"}));
    hotstart.cold_start = r.cold;
    steering.steerint = r.steerint;
    flow_time.timesec = 7200.0f;
    clear_out();
    steer(1);
    EXPECT_EQ(wave.spec_stamp.low, 11 + r.skipped);
    EXPECT_EQ(wave.idate, 11.0 + r.skipped);
    const std::string line = " Skipping" + list_item(2) + " spectra";
    EXPECT_EQ(has_line(line), r.skipped > 0);
    EXPECT_EQ(read("TAV_DIAG.txt").find("\n" + line + "\n") != std::string::npos, r.skipped > 0);
  }
}

// The stamp of a record: a sequence number, or a date-time index printed in two fields that read
// together as its ten digits.
TEST_F(SpectralInput, Stamps) {
  struct Row {
    std::string idate;
    int spec_count, icycle;
    int high, low;
    std::string line;
  } rows[] = {
      {"2013110712", 1, 0, 20131, 10712, "Wave Input Index =   2013110712"},
      {"2013100912", 1, 0, 20131, 912, "Wave Input Index =   2013100912"},
      {"3", 5, 0, 0, 5, "Wave Input Index =       5"},
      {"12", 2, 20, 0, 20, "Wave Input Index =      20"},
      {"99999999", 1, 0, 0, 99999999, "Wave Input Index =99999999"},
      {"2013100100", 1, 0, 20131, 100, "Wave Input Index =   2013100100"},
      {"2.0131107e9", 1, 0, 20131, 10700, "Wave Input Index =   2013110700"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.idate);
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    // A header followed on its line by more numbers: the values start on the next line.
    open_spec(spectra("3 2", 3, 2, {r.idate + " 12 30 0.1 0.5 7 7 7"}));
    ASSERT_TRUE(wave_spectral_header());
    wave.iprp_pass = 0;
    wave.spec_count = r.spec_count;
    wave.icycle = r.icycle;
    EXPECT_EQ(wave_spectrum_input(), PassInput::March);
    EXPECT_EQ(wave.spec_stamp.high, r.high);
    EXPECT_EQ(wave.spec_stamp.low, r.low);
    EXPECT_TRUE(has_line(r.line)) << out();
    EXPECT_EQ(wave.spec(1, 1), 1.0f);
    EXPECT_EQ(wave.spec(3, 2), 1.0f);
    EXPECT_EQ(wave.windspd, 12.0f);
    EXPECT_EQ(wave.winddir, 30.0f);
    EXPECT_EQ(wave.sptide, 0.5f);
  }
  // iprp 1: propagation without wind.
  wave = WAVE_STATIC_ARRAYS{};
  open_spec(spectra("3 2", 3, 2, {"1 12 30 0.1 0.5"}));
  ASSERT_TRUE(wave_spectral_header());
  wave.iprp_pass = 1;
  wave_spectrum_input();
  EXPECT_EQ(wave.windspd, 0.0f);
}

// The direction index is fastest in the file, the frequency index fastest in spec.
TEST_F(SpectralInput, ValuesInto_spec) {
  open_spec("2 3\n0.1 0.2\n1 0 0 0.1 0\n11 12 13\n21 22 23\n");
  ASSERT_TRUE(wave_spectral_header());
  EXPECT_EQ(wave_spectrum_input(), PassInput::March);
  EXPECT_EQ(wave.spec(1, 3), 13.0f);
  EXPECT_EQ(wave.spec(2, 1), 21.0f);
  EXPECT_EQ(wave.nf, 2);
  EXPECT_EQ(wave.jd2, 3);
  EXPECT_EQ(wave.jmid, 2);
  EXPECT_EQ(wave.freq(2), 0.2f);
  EXPECT_EQ(wave.freq(3), 0.0f);
}

TEST_F(SpectralInput, EndOfTheInputWaveOnly) {
  // At a record header: the normal end, after every spectrum.
  write_inputs("run/bay.sim");
  write("run/spec.in", spectra("3 2", 3, 2, {"1 0 0 0.1 0", "2 0 0 0.1 0"}));
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_EQ(wave.spec_count, 3);
  EXPECT_FALSE(has_line("end of file encountered reading boundary spectrum"));
  EXPECT_TRUE(has_line("Wave Input Index =       2"));
  // Inside the values of a record: the message, and the normal end.
  write("run/spec.in", spectra("3 2", 3, 2, {"1 0 0 0.1 0"}) + "2 0 0 0.1 0\n1 1\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_TRUE(has_line("end of file encountered reading boundary spectrum"));
  EXPECT_EQ(wave.spec_count, 2);
}

TEST_F(SpectralInput, MalformedRecordStops) {
  struct Row {
    std::string records, error;
  } rows[] = {
      {"1 x 0 0.1 0\n1 1\n1 1\n1 1\n",
       "ERROR: Could not read the record header of the spectral input file run/spec.in: record 3 holds a value that is "
       "not a finite number"},
      {"1 0 0 0.1 0\n1 1\n1 one\n1 1\n",
       "ERROR: Could not read the values of a spectrum of the spectral input file run/spec.in: record 5 holds a value "
       "that is not a finite number"},
  };
  for (const Row& r : rows) {
    write_inputs("run/bay.sim");
    write("run/spec.in", "3 2\n0.1 0.2 0.3\n" + r.records);
    EXPECT_EQ(run({"run/bay.sim"}), 1);
    EXPECT_TRUE(has_line(r.error)) << out();
  }
}

// A spectrum the model cannot march stops the run with its file and record, on the console and in
// the log: densities below zero or not numbers, frequencies that are not above zero or do not
// increase, and a nested record that gives its nest point a height but holds no energy. A record
// without energy and without a nest height stays a calm sea.
TEST_F(SpectralInput, BadSpectrumStops) {
  struct Row {
    const char *options, *text, *error;  // error nullptr: the run goes through
  } rows[] = {
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0.1 0.2 0.3\n1 0 0 0.1 0\n1 1\n1 -0.5\n1 1\n",
       "ERROR: The spectral input file run/spec.in holds a negative density (-0.5) at record 5: frequency 2, "
       "direction bin 2"},
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0.1 0.2 0.3\n1 0 0 0.1 0\n1 1\nNaN 1\n1 1\n",
       "ERROR: Could not read the values of a spectrum of the spectral input file run/spec.in: record 5 holds a value "
       "that is not a finite number"},
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0.1 0.2 0.3\n1 0 0 0.1 0\n1 1\n1 1\n1 -Infinity\n",
       "ERROR: Could not read the values of a spectrum of the spectral input file run/spec.in: record 6 holds a value "
       "that is not a finite number"},
      // The second spectrum is bad: the run stops there, not at its end.
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0.1 0.2 0.3\n1 0 0 0.1 0\n1 1 1 1 1 1\n2 0 0 0.1 0\n1 1 1 1 -1e-6 1\n",
       "ERROR: The spectral input file run/spec.in holds a negative density (-1e-06) at record 6: frequency 3, "
       "direction bin 1"},
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0.1 0.3 0.2\n1 0 0 0.1 0\n1 1 1 1 1 1\n",
       "ERROR: The frequencies of the spectral input run/spec.in do not increase: frequency 3 is  0.200000003     after "
       " 0.300000012     (record 2)"},
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0 0.1 0.2\n1 0 0 0.1 0\n1 1 1 1 1 1\n",
       "ERROR: The frequencies of the spectral input run/spec.in must be above zero: frequency 1 is 0 (record 2)"},
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n-0.1 0.1 0.2\n1 0 0 0.1 0\n1 1 1 1 1 1\n",
       "ERROR: The frequencies of the spectral input run/spec.in must be above zero: frequency 1 is -0.1 (record 2)"},
      {"1 0 0 0 0 0 0 0 0 0\n", "3 2\n0.1 0.2 0.3\n1 0 0 0.1 0\n0 0\n0 0\n0 0\n", nullptr},
      // Nested input: the height of the nest point asks for waves.
      {"1 !ibnd\n", "3 2 1 0\n0.1 0.2 0.3\n1 0 0 0.1 0 10 20 0.8\n0 0\n0 0\n0 0\n",
       "ERROR: The spectrum at records 4 to 6 of the spectral input file run/spec.in holds no energy while its nest "
       "point gives a height of 0.8 m"},
      {"1 !ibnd\n", "3 2 1 0\n0.1 0.2 0.3\n1 0 0 0.1 0 10 20 0\n0 0\n0 0\n0 0\n", nullptr},
      // The second spectrum of a time step is read apart from the first.
      {"1 !ibnd\n",
       "3 2 2 0\n0.1 0.2 0.3\n1 0 0 0.1 0 10 20 0.8\n1 1 1 1 1 1\n1 0 0 0.1 0 10 40 0.8\n1 1 1 -2 1 1\n",
       "ERROR: The spectral input file run/spec.in holds a negative density (-2) at record 6: frequency 2, "
       "direction bin 2"},
      {"1 !ibnd\n",
       "3 2 2 0\n0.1 0.2 0.3\n1 0 0 0.1 0 10 20 0.8\n1 1 1 1 1 1\n1 0 0 0.1 0 10 40 0.8\n0 0 0 0 0 0\n",
       "ERROR: The spectrum at records 6 to 6 of the spectral input file run/spec.in holds no energy while its nest "
       "point gives a height of 0.8 m"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    reset_modules();
    std::filesystem::remove("run/TAV_DIAG.txt");
    write_inputs("run/bay.sim", r.options);
    write("run/spec.in", r.text);
    const int status = run({"run/bay.sim"});
    if (!r.error) {
      EXPECT_EQ(status, 0) << out();
      continue;
    }
    EXPECT_EQ(status, 1) << out();
    EXPECT_TRUE(has_line(r.error)) << out();
    EXPECT_NE(read("run/TAV_DIAG.txt").find(std::string(r.error) + "\n"), std::string::npos);
  }
}

// A spectral input that cannot describe a sea stops the run with one ERROR line naming the file and
// the record, on the console and in the log. Each input holds a good record first, so the stop
// comes at the second spectrum, after the first was transformed.
TEST_F(SpectralInput, BadSpectraStop) {
  const std::string good = "1 0 0 0.1 0\n1 1\n1 1\n1 1\n";
  const std::string file = "run/spec.in";
  struct Row {
    const char* what;
    std::string text, error;
  } rows[] = {
      {"a header of NaNs", "3 2\n0.1 0.2 0.3\n" + good + "2 nan nan nan nan\n1 1\n1 1\n1 1\n",
       "ERROR: Could not read the record header of the spectral input file " + file +
           ": record 7 holds a value that is not a finite number"},
      {"a water level that is NaN", "3 2\n0.1 0.2 0.3\n" + good + "2 0 0 0.1 nan\n1 1\n1 1\n1 1\n",
       "ERROR: Could not read the record header of the spectral input file " + file +
           ": record 7 holds a value that is not a finite number"},
      {"a wind speed that is NaN", "3 2\n0.1 0.2 0.3\n" + good + "2 NaN 0 0.1 0\n1 1\n1 1\n1 1\n",
       "ERROR: Could not read the record header of the spectral input file " + file +
           ": record 7 holds a value that is not a finite number"},
      {"an infinite peak frequency", "3 2\n0.1 0.2 0.3\n" + good + "2 0 0 inf 0\n1 1\n1 1\n1 1\n",
       "ERROR: Could not read the record header of the spectral input file " + file +
           ": record 7 holds a value that is not a finite number"},
      {"a density that is NaN", "3 2\n0.1 0.2 0.3\n" + good + "2 0 0 0.1 0\n1 1\n1 nan\n1 1\n",
       "ERROR: Could not read the values of a spectrum of the spectral input file " + file +
           ": record 9 holds a value that is not a finite number"},
      {"an infinite density", "3 2\n0.1 0.2 0.3\n" + good + "2 0 0 0.1 0\n-inf 1\n1 1\n1 1\n",
       "ERROR: Could not read the values of a spectrum of the spectral input file " + file +
           ": record 8 holds a value that is not a finite number"},
      {"a negative density", "3 2\n0.1 0.2 0.3\n" + good + "2 0 0 0.1 0\n1 1\n1 -0.5\n1 1\n",
       "ERROR: The spectral input file " + file + " holds a negative density (-0.5) at record 9: frequency 2, "
       "direction bin 2"},
      {"a frequency of 0", "3 2\n0 0.2 0.3\n" + good,
       "ERROR: The frequencies of the spectral input " + file + " must be above zero: frequency 1 is 0 (record 2)"},
      {"frequencies that go back", "3 2\n0.1 0.3 0.2\n" + good,
       "ERROR: The frequencies of the spectral input " + file + " do not increase: frequency 3 is" + list_item(0.2f) +
           " after" + list_item(0.3f) + " (record 2)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    write_inputs("run/bay.sim");
    write(file, r.text);
    EXPECT_EQ(run({"run/bay.sim"}), 1);
    const std::vector<std::string> errors = [&] {
      std::vector<std::string> e;
      for (const std::string& l : out_lines())
        if (l.rfind("ERROR", 0) == 0) e.push_back(l);
      return e;
    }();
    EXPECT_EQ(errors, std::vector<std::string>{r.error}) << out();
    EXPECT_EQ(count_line(read("run/TAV_DIAG.txt"), r.error), 1);
  }
  // A calm record among others is a calm pass, and a calm record whose wind makes a sea is no
  // fault either (iprp 0: the wind is used).
  write_inputs("run/bay.sim");
  write(file, "3 2\n0.1 0.2 0.3\n" + good + "2 0 0 0.1 0\n0 0\n0 0\n0 0\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  write_inputs("run/bay.sim", "0 0 0 0 0 0 0 0 0 0\n");
  write(file, "3 2\n0.1 0.2 0.3\n2 8 0 0.1 0\n0 0\n0 0\n0 0\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
}

// A steered run that outlasts its spectral input starts it again.
TEST_F(SpectralInput, SteeredRunStartsTheInputAgain) {
  write_inputs("waves/bay.sim");
  write("waves/spec.in", spectra("3 2", 3, 2, {"21 0 0 0.1 0", "22 0 0 0.1 0"}));
  steer(1);
  steer(2);
  EXPECT_EQ(wave.spec_stamp.low, 22);
  clear_out();
  steer(3);
  EXPECT_TRUE(has_line(" *** Reset Input Spectrum ***")) << out();
  EXPECT_EQ(wave.idate, 21.0);
  EXPECT_EQ(wave.spec_stamp.low, 21 + 3 - 1);
  EXPECT_TRUE(has_line("Wave Input Index =      23"));
  steer(4);
  EXPECT_EQ(wave.idate, 22.0);
  // An input without records cannot start again.
  reset_modules();
  diag_set_path("TAV_DIAG.txt");
  write_inputs("waves/bay.sim");
  clear_out();
  steer(1);
  EXPECT_TRUE(has_line("end of file encountered reading boundary spectrum"));
}

// Nested input: "nest.dat" replaces the spectral input; the records of earlier cycles are passed
// over, and a file that ends goes back to its last complete set.
TEST_F(SpectralInput, NestedInput) {
  struct Row {
    int sets, nestcyc;
    bool reset;
    int used;  // the set whose record is used; 0: the input ends
  } rows[] = {{6, 2, false, 3}, {3, 5, true, 3}, {3, 3, true, 3}, {0, 0, false, 0}, {2, 0, false, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.sets) + " sets, cycle " + std::to_string(r.nestcyc));
    write_inputs("run/bay.sim", "1 !ibnd\n");
    std::vector<std::string> heads;
    for (int n = 1; n <= r.sets; ++n) heads.push_back(std::to_string(100 + n) + " 0 0 0.1 0 10 20 0.8");
    write("nest.dat", spectra("3 2 1 0", 3, 2, heads));
    write("nest1.dat", std::to_string(r.nestcyc) + "\n");
    EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
    EXPECT_TRUE(wave.nestfile);
    EXPECT_TRUE(has_line(" *** nest.dat FILE FOUND ***"));
    EXPECT_EQ(read("nest1.dat"), list_item(r.nestcyc + 1) + "\n");
    EXPECT_EQ(has_line(" *** Reset Input Spectrum to No." + list_item(r.used)), r.reset);
    if (r.used > 0) {
      EXPECT_TRUE(has_line("Wave Input Index =" + fmt_I(100 + r.used, 8))) << out();
      EXPECT_EQ(wave.hnest(1), 0.8f);
    }
    // The run ends with the message: a file without a complete set, or a second reset.
    EXPECT_TRUE(has_line("end of file encountered reading boundary spectrum"));
  }
}

// The SPEC file in the nested role is not reset: its end while earlier cycles' records are passed
// over is a read error; its end at the record to use ends the run.
TEST_F(SpectralInput, SpecFileInTheNestedRole) {
  write_inputs("runs/3swsteer.sim", "1 !ibnd\n");
  write("runs/spec.in", spectra("3 2 1 0", 3, 2, {"1 0 0 0.1 0"}));
  EXPECT_EQ(run({"runs/3swsteer.sim"}), 0) << out();
  write("nest1.dat", "2\n");
  // Without "nest.dat" the cycle file is read but not written.
  EXPECT_EQ(run({"runs/3swsteer.sim"}), 1);
  EXPECT_TRUE(has_line("ERROR: The spectral input runs/spec.in ends at the header of record 2 while the records of 2 "
                       "earlier cycles are passed over"))
      << out();
}

// The spectra outputs begin with the counts and the frequencies, five to a line.
TEST_F(SpectralInput, SpectraFileHeaders) {
  std::string freqs;
  for (int k = 1; k <= 6; ++k) {
    // The frequency as the file gives it, read in single precision.
    std::ostringstream f;
    f << 0.05 + 0.01 * (k - 1);
    freqs += fmt_ES(std::stof(f.str()), 15, 7) + (k == 5 || k == 6 ? "\n" : "");
  }
  const std::string nest_head = list_item(6) + list_item(2) + list_item(1) + list_item(30.0f) + "\n" + freqs;
  struct Row {
    std::string sim;
    bool wavspc_kept, nst;
  } rows[] = {
      {"runs/bay.sim", false, false},     // "nst.dat" only when it is there
      {"runs/1swsteer.sim", false, true},  // cycle 1 starts both anew
      {"runs/4swsteer.sim", true, true},   // a later cycle appends to both
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sim);
    write_inputs(r.sim, "1 !kout\n1 1\n1 !inest\n2 2\n1 !iview\n0 !iprp\n");
    write(r.sim, "TAV       0.0 0.0 30.0\n");
    write("runs/spec.in", spectra("6 2", 6, 2, {}));
    write("wav.spc", "earlier\n");
    std::filesystem::remove("nst.dat");
    if (r.sim == "runs/4swsteer.sim") write("nst.dat", "earlier\n");
    EXPECT_EQ(run({r.sim}), 0) << out();
    EXPECT_EQ(read("runs/spec.out"), list_item(6) + list_item(2) + "\n" + freqs);
    EXPECT_EQ(read("runs/nest.out"), nest_head);
    EXPECT_EQ(read("wav.spc"), r.wavspc_kept ? "earlier\n" : nest_head);
    EXPECT_EQ(wave.inst, r.nst ? 1 : 0);
    if (r.nst) {
      EXPECT_EQ(read("nst.dat"), r.wavspc_kept ? "earlier\n" : nest_head);
    }
  }
}

// A chained run with nested input transforms one spectrum: the second ends the run in order.
TEST_F(SpectralInput, ChainedNestedRunStopsAtItsSecondSpectrum) {
  write_inputs("runs/2swsteer.sim", "1 !ibnd\n");
  write("nest.dat", spectra("3 2 1 0", 3, 2, {"1 0 0 0.1 0", "2 0 0 0.1 0"}));
  EXPECT_EQ(run({"runs/2swsteer.sim"}), 0) << out();
  EXPECT_TRUE(has_line(" inside time loop, itms = " + list_item(2)));
  EXPECT_EQ(wave.spec_count, 2);
  EXPECT_EQ(wave.idate, 1.0);  // the second record was never read
}

}  // namespace tav::testing
