/*
 * Feeds short option texts to wave_read_options and compares what ends up in the global wave, on
 * the screen output and in TAV_DIAG.txt. A text is a fixed line of values or tagged lines with the
 * value before "!tag", and a std.dat in the working directory can override part of it. Because
 * wave outlives a row, the row tables replace it before a new text is read, and whatever the
 * reader looks at, such as std.dat, the run mode or the simulation path, has to be in place before
 * read_options. The later tests cover the side effects of reading: the OpenMP thread count, the
 * selected outputs and the echo.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

// Starts in wave-only mode because ThreadCount expects the reader to set the OpenMP count there;
// that test changes the mode itself for its steered case.
class Options : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
  }
  // Reads an options file of this text as the first call does.
  void read_options(const std::string& text) {
    // The name given here is the one the error messages print, so the expected texts below depend
    // on "options.std".
    wave.opt_unit.open_text(text, "options.std");
    wave_read_options();
  }
};

// One options file per row; check() looks at what it set.
TEST_F(Options, FixedAndTaggedLayouts) {
  struct Row {
    const char* what;
    std::string text;
    std::function<void(const WAVE_OPTIONS&)> check;
  } rows[] = {
      {"ten integers without '!' set the first ten options", "2 1 3 1 0 4 1 2 1 1\n",
       [](const WAVE_OPTIONS& o) {
         // The fixed order is iprp, icur, ibk, irs, kout, ibnd, iwet, ibf, iark, iarkr: in 2 1 3 1
         // 0 4 1 2 1 1 the third value, 3, is ibk and the sixth, 4, is ibnd.
         EXPECT_EQ(o.iprp, 2);
         EXPECT_EQ(o.icur, 1);
         EXPECT_EQ(o.ibk, 3);
         EXPECT_EQ(o.irs, 1);
         EXPECT_EQ(o.kout, 0);
         EXPECT_EQ(o.ibnd, 4);
         EXPECT_EQ(o.iwet, 1);
         EXPECT_EQ(o.ibf, 2);
         EXPECT_EQ(o.iark, 1);
         EXPECT_EQ(o.iarkr, 1);
         // The line stops after the integers, so the coefficients from the eleventh place on keep
         // their defaults.
         EXPECT_EQ(o.akap, 1.0f);
         EXPECT_EQ(o.ark, 0.5f);
         EXPECT_EQ(o.arkr, 0.3f);
         EXPECT_EQ(o.iproc, 1);
       }},
      {"all 25 values of the fixed layout",
       "0 1 1 2 0 1 0 1 1 1 2.5 0.05 0.7 0.2 4 1 1 1 0 1 0 1 1 1 1\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.akap, 2.5f);
         // bf survives because ibf, the eighth value, is 1; with ibf 0 it would be forced to 0.
         EXPECT_EQ(o.bf, 0.05f);
         EXPECT_EQ(o.ark, 0.7f);
         EXPECT_EQ(o.arkr, 0.2f);
         EXPECT_EQ(o.iwvbk, 4);
         EXPECT_EQ(o.nonln, 1);
         EXPECT_EQ(o.igrav, 1);
         EXPECT_EQ(o.irunup, 1);
         EXPECT_EQ(o.iwnd, 1);
         EXPECT_EQ(o.iolva, 1);
         EXPECT_EQ(o.iview, 1);
         EXPECT_EQ(o.iroll, 1);
       }},
      {"a line that ends early keeps the defaults of the options it does not give", "1 1\n",
       [](const WAVE_OPTIONS& o) {
         // Two values reach iprp and icur; ibk is third and stays at 0.
         EXPECT_EQ(o.icur, 1);
         EXPECT_EQ(o.ibk, 0);
         EXPECT_EQ(o.irs, 0);
       }},
      {"0.8 before !arkr sets arkr, 2 before !iarkr sets iarkr", "0.8 !arkr\n2 !iarkr\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.arkr, 0.8f);
         // "!ark" is also the beginning of "!arkr", so a plain search for the shorter tag would
         // hit this line too. The checks on ark and iark catch a value that lands in the wrong
         // option.
         EXPECT_EQ(o.ark, 0.5f);
         EXPECT_EQ(o.iarkr, 2);
         EXPECT_EQ(o.iark, 0);
       }},
      {"!ark and !iark themselves", "0.9  !ark  forward\n1 !iark\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.ark, 0.9f);
         EXPECT_EQ(o.iark, 1);
         EXPECT_EQ(o.arkr, 0.3f);
       }},
      {"the cell list after !kout, then a line blank in columns 1-10 is skipped",
       "3 !kout\n10 20 30 40\n50 60\n          2 !iview\n1 !iwet\n",
       [](const WAVE_OPTIONS& o) {
         ASSERT_EQ(o.kout, 3);
         ASSERT_EQ(o.ijsel.size2(), 3);
         // The list is read as i, j pairs running on across line ends: 10 20 30 40 and 50 60 give
         // the cells (10,20), (30,40) and (50,60), with the cell number as the second index.
         EXPECT_EQ(o.ijsel(1, 1), 10);
         EXPECT_EQ(o.ijsel(2, 1), 20);
         EXPECT_EQ(o.ijsel(1, 2), 30);
         EXPECT_EQ(o.ijsel(2, 2), 40);
         EXPECT_EQ(o.ijsel(1, 3), 50);
         EXPECT_EQ(o.ijsel(2, 3), 60);
         // The skipped line does not end the options, unlike an untagged line with text: iview
         // stays 0, yet the !iwet line after it is still read.
         EXPECT_EQ(o.iview, 0);
         EXPECT_EQ(o.iwet, 1);
       }},
      {"a negative !kout reads its |kout| cells", "-2 !kout\n1 2\n3 4\n1 !ibf\n",
       [](const WAVE_OPTIONS& o) {
         // The sign has no effect on how many pairs follow. It matters for which outputs are
         // opened, see SelectedOutputs.
         ASSERT_EQ(o.ijsel.size2(), 2);
         EXPECT_EQ(o.ijsel(1, 2), 3);
         EXPECT_EQ(o.ijsel(2, 2), 4);
         EXPECT_EQ(o.ibf, 1);
       }},
      {"the nest cells after !inest", "2 !inest\n7 8 9 10\n1 !icur\n",
       [](const WAVE_OPTIONS& o) {
         ASSERT_EQ(o.inest, 2);
         EXPECT_EQ(o.ijnest(1, 2), 9);
         EXPECT_EQ(o.ijnest(2, 2), 10);
         EXPECT_EQ(o.icur, 1);
       }},
      {"!free lines, blank lines and the rest of a line after the tag", "5 !free !iwet\n\n1 !ibre dissipation\n",
       [](const WAVE_OPTIONS& o) {
         // The 5 goes nowhere: once a line carries !free, the !iwet behind it is not taken as a
         // tag.
         EXPECT_EQ(o.iwet, 0);
         EXPECT_EQ(o.ibk, 1);
       }},
      {"an untagged line ends the options", "1 !iwet\nnotes about this run\n2 !iview\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.iwet, 1);
         EXPECT_EQ(o.iview, 0);
       }},
      {"a tag is searched up to column 75 only",
       "1 !iwet\n" + pad("2", 74) + "!iview\n" + pad("3", 75) + "!irs\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.iwet, 1);
         // The padding puts the "!" of !iview in column 75, where it is still found, and that of
         // !irs in column 76, where it is not.
         EXPECT_EQ(o.iview, 2);
         EXPECT_EQ(o.irs, 0);
       }},
      {"every other tag", "2 !iprp\n3 !irs\n1 !ibnd\n1.5 !akap\n0.4 !bf\n3 !iwvb\n2 !nonln\n1 !igrav\n1 !irunu\n"
                          "1 !imud\n1 !iwnd\n1 !isolv\n2 !iolva\n3 !iproc\n1 !iroll\n1 !ibf\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.iprp, 2);
         EXPECT_EQ(o.irs, 3);
         EXPECT_EQ(o.ibnd, 1);
         EXPECT_EQ(o.akap, 1.5f);
         // The !bf line comes before the !ibf line here and 0.4 is still kept, so bf may not be
         // zeroed for a missing ibf until the whole file has been read.
         EXPECT_EQ(o.bf, 0.4f);
         EXPECT_EQ(o.iwvbk, 3);
         EXPECT_EQ(o.nonln, 2);
         EXPECT_EQ(o.igrav, 1);
         EXPECT_EQ(o.irunup, 1);
         EXPECT_EQ(o.imud, 1);
         EXPECT_EQ(o.iwnd, 1);
         EXPECT_EQ(o.isolv, 1);
         EXPECT_EQ(o.iolva, 2);
         EXPECT_EQ(o.iproc, 1);  // isolv forces one thread
         EXPECT_EQ(o.iroll, 1);
       }},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Without a fresh wave, options set by the previous row would pass for values this row had
    // read.
    wave = WAVE_STATIC_ARRAYS{};
    read_options(r.text);
    r.check(wave.opt);
  }
}

// A value that is not a number where an option stands would leave that option (and, in a line of
// values, every later one) at its default without a word: it stops the run, naming the option and
// the file.
TEST_F(Options, NonNumberStops) {
  struct Row {
    // A tagged line is reported with its record number, so the second !iwet line gives "record 2";
    // a fixed line is reported by option alone. An empty std_dat means the row runs without that
    // file.
    std::string options, std_dat, error;
  } rows[] = {
      {"1 1 x 1 1\n", "", "ERROR: The wave option ibk is not a number in options.std"},
      {"1 0 0 0 nan\n", "", "ERROR: The wave option kout is not a number in options.std"},
      {"2 !iwet\nx !iwet\n", "", "ERROR: The wave option iwet is not a number in options.std (record 2)"},
      {"nan !iprp\n", "", "ERROR: The wave option iprp is not a number in options.std (record 1)"},
      {"x !akap\n", "", "ERROR: The wave option akap is not a number in options.std (record 1)"},
      {"1 0\n", "0 0 2 0 0 0 -1 0 x 1\n", "ERROR: The wave option iark is not a number in std.dat"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.options + r.std_dat);
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    // A std.dat left by an earlier row would override this row's options or stop the run with its
    // own error.
    std::filesystem::remove("std.dat");
    if (!r.std_dat.empty()) write("std.dat", r.std_dat);
    EXPECT_EQ(stop_status([&] { read_options(r.options); }), 1);
    EXPECT_TRUE(has_line(r.error)) << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(r.error + "\n"), std::string::npos);
  }
}

// For a real coefficient nan and -inf do read as numbers, so they get the "not a finite number"
// message, whereas nan in the place of an integer such as iprp is "not a number". In std.dat the
// -inf is the eleventh value, which is akap.
TEST_F(Options, NonFiniteCoefficientStops) {
  EXPECT_EQ(stop_status([this] { read_options("nan !ark\n"); }), 1);
  EXPECT_TRUE(has_line("ERROR: The wave option ark is not a finite number in options.std"));
  wave = WAVE_STATIC_ARRAYS{};
  write("std.dat", "0 0 0 0 0 0 0 0 0 0 -inf\n");
  EXPECT_EQ(stop_status([this] { read_options("1 0\n"); }), 1);
  EXPECT_TRUE(has_line("ERROR: The wave option akap is not a finite number in std.dat"));
}

// Two cells need four numbers and the text holds three, so cell 1 is complete and cell 2 has no
// second index.
TEST_F(Options, ShortCellListStops) {
  EXPECT_EQ(stop_status([this] { read_options("2 !kout\n1 2\n3\n"); }), 1);
  EXPECT_TRUE(has_line("ERROR: Could not read cell 2 of the 2 cells after !kout in the wave options file options.std"));
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Could not read cell 2"), std::string::npos);
}

// "std.dat" in the working directory overrides the options file.
TEST_F(Options, StdDat) {
  struct Row {
    const char* what;
    std::string options, std;
    std::function<void(const WAVE_OPTIONS&)> check;
    // True where std.dat changes ibk, which the reader announces with a line of its own.
    bool reset_message;
  } rows[] = {
      {"3 in the place of ibk raises ibk 0 to 3", "1 0 0 0\n",
       "9 9 3 9 2 9 1 1 1 1 2.0 0.5 0.6 0.7 4 1 1 1 1 1 1 1 1 1 1\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.ibk, 3);
         EXPECT_EQ(o.iprp, 1);  // the places of iprp, icur, irs and ibnd are ignored
         EXPECT_EQ(o.icur, 0);
         EXPECT_EQ(o.irs, 0);
         EXPECT_EQ(o.ibnd, 0);
         EXPECT_EQ(o.kout, 2);  // a whole line of 25 values
         EXPECT_EQ(o.iwet, 1);
         EXPECT_EQ(o.akap, 2.0f);
         EXPECT_EQ(o.bf, 0.5f);
         EXPECT_EQ(o.iroll, 1);
       },
       true},
      {"1 in the place of ibk leaves ibk 2", "1 0 2 0\n", "9 9 1 9 5 9 1\n",
       [](const WAVE_OPTIONS& o) {
         EXPECT_EQ(o.ibk, 2);
         EXPECT_EQ(o.kout, 0);  // not the whole line
         EXPECT_EQ(o.iwet, 1);  // values from iwet on are taken as read
         EXPECT_EQ(o.akap, 1.0f);
       },
       false},
      {"a line that stops early keeps what it read", "1 0 0 0\n", "0 0 2 0 0 0 -1 0\n",
       [](const WAVE_OPTIONS& o) {
         // Eight values reach as far as ibf. The third raises ibk from 0 to 2 and the seventh sets
         // iwet to -1, while iark and iarkr, ninth and tenth, keep what the options file gave.
         EXPECT_EQ(o.ibk, 2);
         EXPECT_EQ(o.iwet, -1);
         EXPECT_EQ(o.iark, 0);
         EXPECT_EQ(o.iarkr, 0);
       },
       true},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    write("std.dat", r.std);
    read_options(r.options);
    r.check(wave.opt);
    // The expected line is built from the final ibk, so a row that wants the message also checks
    // the number printed in it.
    EXPECT_EQ(has_line(" *** Reset dissipation index to" + list_item(wave.opt.ibk) + "  ***"), r.reset_message);
  }
}

TEST_F(Options, ThreadCount) {
  struct Row {
    // Eight threads asked for on 4 processors give 4, isolv 1 gives 1 whatever iproc says, and
    // iproc 0 counts as 1. A processor count of 1 does not lower the request: 3 stays 3.
    int iproc, isolv, procs, want;
  } rows[] = {
      {8, 1, 4, 1}, {8, 0, 4, 4}, {0, 0, 4, 1}, {3, 0, 8, 3}, {3, 0, 1, 3}, {1, 0, 8, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(wave_thread_count(r.iproc, r.isolv, r.procs), r.want) << r.iproc << " " << r.isolv << " " << r.procs;

  // A wave-only run sets the count of the parallel loops, one thread included (also by iproc's
  // default, or by isolv); a steered run keeps the flow model's.
  if (omp_get_num_procs() >= 2) {
    // The OpenMP count belongs to the whole process, so each case first sets it to a value other
    // than the one expected; otherwise a count left over from before could pass.
    omp_set_num_threads(1);
    read_options("2 !iproc\n");
    EXPECT_EQ(omp_get_max_threads(), 2);
    for (const char* one : {"1 !iproc\n", "0 !iproc\n", "4 !iproc\n1 !isolv\n", "0 !iwet\n"}) {
      omp_set_num_threads(2);
      read_options(one);
      EXPECT_EQ(omp_get_max_threads(), 1) << one;
    }
    omp_set_num_threads(1);
    run_control.runmode = RUN_STEERING;
    read_options("2 !iproc\n");
    // The option itself is still stored in a steered run; what must not change is the OpenMP
    // count, checked next.
    EXPECT_EQ(wave.opt.iproc, 2);
    EXPECT_EQ(omp_get_max_threads(), 1);
  }
}

TEST_F(Options, RangeResets) {
  struct Row {
    std::string text;
    // The values expected after the reset. The akap limit itself is allowed: 4 passes silently and
    // 5 comes back as 4 with a message. Zeroing bf for ibf 0 gives no message.
    float akap, bf, ark, arkr;
    std::vector<std::string> messages;
  } rows[] = {
      {"5 !akap\n", 4.0f, 0.0f, 0.5f, 0.3f, {"*** diffraction coef akap > 4, reset to 4 ***"}},
      {"4 !akap\n", 4.0f, 0.0f, 0.5f, 0.3f, {}},
      {"0.05 !bf\n", 1.0f, 0.0f, 0.5f, 0.3f, {}},  // ibf 0 forces bf 0
      {"1 !ibf\n0.05 !bf\n", 1.0f, 0.05f, 0.5f, 0.3f, {}},
      {"1 !ibf\n2 !bf\n", 1.0f, 1.0f, 0.5f, 0.3f, {"*** bed friction index bf > 1, reset to 1 ***"}},
      {"1.5 !ark\n2 !arkr\n", 1.0f, 0.0f, 1.0f, 1.0f,
       {"*** norm reflect index ark > 1, reset to 1 ***", "*** sea reflect index arkr > 1, reset to 1 ***"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    wave = WAVE_STATIC_ARRAYS{};
    clear_out();
    read_options(r.text);
    EXPECT_EQ(wave.opt.akap, r.akap);
    EXPECT_EQ(wave.opt.bf, r.bf);
    EXPECT_EQ(wave.opt.ark, r.ark);
    EXPECT_EQ(wave.opt.arkr, r.arkr);
    // Compares the whole output, so a reset that should be silent fails the row if it prints
    // anything.
    EXPECT_EQ(out_lines(), r.messages);
  }
}

TEST_F(Options, SteeringCycleNamesSwitchOffOlva) {
  wave.files.simpath = "runs/3swsteer.sim";
  read_options("1 !iolva\n");
  EXPECT_EQ(wave.opt.iolva, 0);
  wave = WAVE_STATIC_ARRAYS{};
  // Set again because the new wave dropped the path. One more character after ".sim" is enough for
  // the name not to count as a steering cycle, and iolva stays 1.
  wave.files.simpath = "runs/3swsteer.sim2";
  read_options("1 !iolva\n");
  EXPECT_EQ(wave.opt.iolva, 1);
}

// The selected outputs are asked for by kout and iolva, and created only when the set-up commits
// them: a run that stops before leaves the last run's files alone.
TEST_F(Options, SelectedOutputs) {
  struct Row {
    std::string text;
    // A positive kout asks for both files, a negative one for the heights alone, and 0 for
    // neither; iolva 2 turns both off even with cells selected.
    bool spectra, heights;
  } rows[] = {
      {"2 !kout\n1 1 2 2\n", true, true},
      {"-1 !kout\n1 1\n", false, true},
      {"2 !kout\n1 1 2 2\n2 !iolva\n", false, false},
      {"0 !kout\n", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    wave = WAVE_STATIC_ARRAYS{};
    write("spec.out", "earlier run\n");
    write("selhts.out", "earlier run\n");
    read_options(r.text);
    // Open here means asked for: the old spec.out must still be intact after a line has been
    // written, and the line reaches the file with commit().
    EXPECT_EQ(wave.obse_out.is_open(), r.spectra);
    EXPECT_EQ(wave.selht_out.is_open(), r.heights);
    wave.obse_out.line("header");
    EXPECT_EQ(read("spec.out"), "earlier run\n");
    wave.obse_out.commit();
    wave.selht_out.commit();
    EXPECT_EQ(read("spec.out"), r.spectra ? "header\n" : "earlier run\n");
    // A committed output replaces the old file even if no line was written to it, hence the empty
    // text.
    EXPECT_EQ(read("selhts.out"), r.heights ? "" : "earlier run\n");
  }
}

TEST_F(Options, OutputThatCannotBeCreatedStops) {
  wave.files.selht = "no/such/dir/selhts.out";
  // Reading succeeds although the directory does not exist; the failure comes from commit(), which
  // is the call that creates the file.
  read_options("1 !kout\n1 1\n");
  EXPECT_EQ(stop_status([] { wave.selht_out.commit(); }), 1);
  EXPECT_TRUE(has_line("ERROR: Could not create the wave output file no/such/dir/selhts.out"));
}

// The nine lines of the echo for the options of a file that sets nothing, as the first spectrum
// shows them (the breaking formula already turned to 2).
TEST_F(Options, EchoOfTheDefaults) {
  read_options("\n");
  wave.opt.iwvbk = 2;
  const std::vector<std::string> golden = {
      " iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr",
      "  1       0       0       0       0       0       0       0       0       0",
      "",
      " akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd ",
      " 1.0000  0.0000  0.5000  0.3000   2       0       0       0       0       0",
      "",
      " isolv   iolva   iproc   iview   iroll",
      "  0       0       1       0       0",
      "",
  };
  EXPECT_EQ(wave_options_echo_lines(), golden);
  wave.opt.kout = -123;
  wave.opt.akap = 123.5f;
  // Each number after the first is right-aligned in eight columns, so -123 ends in the same column
  // as the 0 it replaces.
  EXPECT_EQ(wave_options_echo_lines()[1], "  1       0       0       0    -123       0       0       0       0       0");
  // 123.5 with four decimals is 123.5000, eight characters for a field of seven, so the field is
  // filled with asterisks as in Fortran output and the columns after it do not move.
  EXPECT_EQ(wave_options_echo_lines()[4].substr(0, 8), "******* ");
}

}  // namespace tav::testing
