// The three automatic campaigns on the five-level test tree: scenario counts,
// progress maxima and files of the worked cases, re-pricing of every saved
// scenario from its placement, rows of unchanged items, the workload after a
// campaign, refusals before anything is written, and one commit per scenario.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "campaigns/Auto_strateg_p.h"
#include "campaigns/campaign_fixture.h"
#include "campaigns/campaign_runs.h"
#include "campaigns/preparer_dossier.h"
#include "persistence/bd_files.h"
#include "persistence/table_files.h"
#include "strategies/run_frame.h"
#include "strategies/strategy_commands.h"

namespace taviron::test {
namespace {

namespace fs = std::filesystem;

// 4 items, 25 reads each (100 reads) and a few writes, client 41 heavy.
class StrategyCampaign : public CampaignTest {
 protected:
  // Each of the four items gets 10 + 7 + 4 + 4 = 25 reads and 2 + 1 + 1 = 4 writes, hence the 100
  // reads and 16 writes that the counts in the tests start from. A change to one of these figures
  // shifts the expected numbers in the tests built on this fixture.
  void SetUp() override {
    CampaignTest::SetUp();
    for (const char* dt : {"1", "2", "3", "4"}) {
      demand("41", dt, 10, 2);
      demand("43", dt, 7, 1);
      demand("45", dt, 4, 1);
      demand("46", dt, 4);
    }
    // This comes after the requests are in demande; a test that edits demande afterwards has to
    // call it again before it starts a campaign.
    apply();
  }
};

// Two reads for each of four items make 8 changed reads per scenario. The campaign goes on while
// its progress is below the answer: 8 and 16 are below 20, 24 is not, so there are three scenarios
// after scenario 0, and the last one goes past the maximum instead of stopping short of it.
TEST_F(StrategyCampaign, WorkedCaseFourItemsTwoReadsPerItemMaxTwenty) {
  bd().settings.Nb_ecr = 2;
  // The port hands out its queued answers one per prompt, so a single entry also states that the
  // box is expected once.
  port_.answers = {std::string("20")};
  CampaignOutcome r = auto_stratg(bd(), folder(1), 3);
  // The maximum fits (20 / 8 + 2) * 4 = 16 with whole-number division, and the steps really made
  // come to the same 16.
  EXPECT_EQ(r.progress_maximum, 16);
  EXPECT_EQ(port_.campaign_maximum, 16);
  EXPECT_EQ(port_.campaign_steps, 16) << "four steps for phase 1 and four per scenario";
  EXPECT_EQ(scenario_files(results(1)), names(3));
  ASSERT_EQ(r.scenarios.size(), 4u);
  EXPECT_EQ(r.scenarios[1].progress, 8);
  EXPECT_EQ(r.scenarios[2].progress, 16);
  EXPECT_EQ(r.scenarios[3].progress, 24);
  // File n holds the 16 writes of the fixture plus 8 for each scenario so far: 16, 24, 32, 40.
  // Changes add up from one scenario to the next.
  for (int n = 0; n <= 3; ++n)
    EXPECT_EQ(file_count(results(1) / ("interrog_" + std::to_string(n) + ".db"), "RW='1'"), 16 + 8 * n) << n;
  // This campaign turns the reads into writes in demande as well, so after the run demande stands
  // at the last scenario: 16 + 24 = 40 writes.
  EXPECT_EQ(value_int(db().scalar("select count(*) from demande where RW='1'")), 16 + 24);
  for (const char* f : {"entete.db", "distrib_1.db", "distrib_2.db", "distrib_3.db"})
    EXPECT_TRUE(fs::exists(results(1) / f)) << f;
  EXPECT_EQ(port_.prompts.front(), "") << "the box has an empty prompt";
}

// Zero is a valid answer and is not asked again. Progress 0 already meets the maximum, so the loop
// of changes is not entered and just the starting state is priced and saved.
TEST_F(StrategyCampaign, MaximumZeroLeavesScenarioZeroAlone) {
  port_.answers = {std::string("0")};
  CampaignOutcome r = auto_stratg(bd(), folder(1), 3);
  EXPECT_EQ(scenario_files(results(1)), names(0));
  // The display maximum keeps its form with an answer of zero: (0 / reads per scenario + 2) * 4 =
  // 8.
  EXPECT_EQ(r.progress_maximum, 8);
  // No read was changed: demande still has the 16 writes of the fixture.
  EXPECT_EQ(value_int(db().scalar("select count(*) from demande where RW='1'")), 16);
}

TEST_F(StrategyCampaign, AnswersAboveTheReadsOrNotWholeAreAskedAgain) {
  // The fixture has 100 reads, so 101 is too high by one, and the second answer is not a number.
  // The third is taken; four items with one read each reach 4 in one scenario.
  port_.answers = {std::string("101"), std::string("douze"), std::string("4")};
  auto_stratg(bd(), folder(1), 3);
  // The box came back twice; its default is the number of reads.
  ASSERT_EQ(port_.prompts.size(), 3u);
  EXPECT_EQ(scenario_files(results(1)), names(1)) << "4 reads changed in one scenario";
}

// The check works backwards from the files: it loads a scenario's requests into interrog and a
// saved placement into distrib, lets run_items compute Rep afresh, then compares Rep with the
// column the campaign stored for that placement. A column priced on another workload or another
// placement than the saved ones shows up as a difference.
TEST_F(StrategyCampaign, EveryScenarioFileRepricedFromTheSavedPlacementsGivesItsColumns) {
  bd().settings.Rowa = 1;
  port_.answers = {std::string("12")};
  auto_stratg(bd(), folder(1), 3);
  // No vote folder existed: the root follows Rowa.
  fs::path dir = home_.path() / "sauv" / "result" / "vote" / "1";
  // An answer of 12 at 4 reads per scenario is met exactly at the third one (4, 8, 12), and
  // meeting it ends this campaign.
  ASSERT_EQ(scenario_files(dir), names(3));
  for (int n = 0; n <= 3; ++n) {
    load_table_file(db(), "interrog", dir / ("interrog_" + std::to_string(n) + ".db"));
    // The suffix of the placement file and the result column go together; pairing a column with
    // another placement would compare unrelated times.
    for (auto [suffix, column] : {std::pair{"_1", "Repcas"}, {"_2", "Repcli"}, {"_3", "Repper"}}) {
      load_table_file(db(), "distrib", dir / (std::string("distrib") + suffix + ".db"));
      // The protocol must agree with the Rowa = 1 set at the top, since the stored times were
      // computed under that setting. The other two re-pricing tests use Protocol::Rowa.
      RunFrame frame(bd(), Protocol::Vote);
      run_items(frame, nullptr, "", false);
      // The comparison allows 1e-9 instead of asking for equal bits, because Rep is computed again
      // here and not copied.
      EXPECT_EQ(value(std::string("select count(*) from interrog where abs(Rep - ") + column + ") > 1e-9"), 0)
          << "scenario " << n << " " << column;
    }
  }
}

// A scenario file that kept a column of the previous scenario for a request
// it turned into a write would show the read's time there.
TEST_F(StrategyCampaign, ARequestTurnedIntoAWriteHasANewTimeInEveryColumn) {
  port_.answers = {std::string("12")};
  auto_stratg(bd(), folder(1), 3);
  // These three columns come first, so in each row 0 is the start time, 1 the client and 2 the
  // read/write mark, and the result columns begin at 3.
  std::string cols = "Debut, Client, RW";
  // The column list comes from the campaign code itself, so a result column added there is checked
  // here without a change to the test.
  for (ResultColumn c : campaign_result_columns(CampaignKind::Strategies)) cols += ", " + column_name(c);
  const auto rows_of = [&](int n) {
    auto copy = Database::open(results(1) / ("interrog_" + std::to_string(n) + ".db"), OpenMode::ReadOnly);
    // RW is left out of the sort on purpose: it is the field that changes. With Debut and Client
    // alone, row r stands for the same request in two neighbouring files, and the loops below can
    // compare by index.
    Statement st = copy->prepare("select " + cols + " from interrog order by Debut, Client");
    std::vector<std::vector<Value>> rows;
    while (st.step()) {
      std::vector<Value> row;
      for (int i = 0; i < st.column_count(); ++i) row.push_back(st.column(i));
      rows.push_back(std::move(row));
    }
    return rows;
  };
  int turned = 0;
  for (int n = 1; n <= 3; ++n) {
    const auto before = rows_of(n - 1), after = rows_of(n);
    ASSERT_EQ(before.size(), after.size()) << "scenario " << n;
    for (std::size_t r = 0; r < after.size(); ++r) {
      // Rows that stayed reads or were writes already are passed over; their times may rightly
      // stay as they were.
      if (value_text(before[r][2]) != "0" || value_text(after[r][2]) != "1") continue;
      ++turned;
      for (std::size_t c = 3; c < after[r].size(); ++c)
        EXPECT_NE(value_text(before[r][c]), value_text(after[r][c]))
            << "scenario " << n << ", request " << value_text(after[r][0]) << " of client "
            << value_text(after[r][1]) << ": column " << c - 3 << " kept the time of scenario " << n - 1;
    }
  }
  // Three scenarios of 4 changes give 12. The count also keeps the test from passing when the loop
  // above finds no changed row to compare.
  EXPECT_EQ(turned, 12) << "the campaign turns 12 reads into writes";
}

TEST_F(StrategyCampaign, RowsOfItemsWithoutChangeKeepTheirValues) {
  // Only item 2 keeps reads: every change falls on it, whatever k.
  db().exec("update demande set RW='1' where Dt<>'2'");
  // The update went straight to demande, so the workload is applied again before the campaign
  // starts.
  apply();
  port_.answers = {std::string("4")};
  auto_stratg(bd(), folder(1), 3);
  const std::string cols =
      "Debut, RW, Client, Dt, Rep, Dest, Repcas, Repcli, Repper, Repanc, Repale, Repale2, Pot";
  fs::path f0 = results(1) / "interrog_0.db", f1 = results(1) / "interrog_1.db";
  // The rows are compared across two files of the same campaign, with the request fields and the
  // result columns together, so a needless rewrite of another item's times would be seen.
  EXPECT_EQ(file_rows(f0, cols, "Dt<>'2'"), file_rows(f1, cols, "Dt<>'2'"));
  // The opposite check on item 2 shows that the scenario did change something, without which the
  // equality before it would mean little.
  EXPECT_NE(file_rows(f0, cols, "Dt='2'"), file_rows(f1, cols, "Dt='2'"));
  // Items 1, 3 and 4 have no reads left, so the count over the whole file is that of item 2: 25 -
  // 4 = 21.
  EXPECT_EQ(file_count(results(1) / "interrog_1.db", "RW='0'"), 25 - 4);
}

// Clients 41 and 43 have 12 and 8 requests per item, above the Seuil of 5. Client 45 has exactly 5
// and client 46 has 4, and neither counts as potential, so the threshold has to be exceeded and
// not just reached. The reads open to change are (10 + 7) * 4 = 68.
TEST_F(StrategyCampaign, PotentialClientsCampaignChangesOnlyTheirReads) {
  bd().settings.Pot = 0;
  std::int64_t pot_rows = value_int(db().scalar("select count(*) from client_pot"));
  // 41 (12 requests per item) and 43 (8) are potential: 68 reads.
  auto others = rows("demande where Client not in ('41', '43')");
  port_.answers = {std::string("8")};
  CampaignOutcome r = auto_stratg(bd(), folder(1), 3);
  // Two scenarios of 4 changes reach the answer of 8 exactly.
  EXPECT_EQ(r.scenarios.back().progress, 8);
  // client_pot shows all its rows, the changed reads now writes.
  EXPECT_EQ(value_int(db().scalar("select count(*) from client_pot")), pot_rows);
  // The same 60 remaining reads are looked for in client_pot, demande and interrog, because the
  // campaign has to keep the three tables in step.
  EXPECT_EQ(value_int(db().scalar("select count(*) from client_pot where Rw='0'")), 68 - 8);
  EXPECT_EQ(value_int(db().scalar("select count(*) from demande where Client in ('41', '43') and RW='0'")),
            68 - 8);
  EXPECT_EQ(rows("demande where Client not in ('41', '43')"), others)
      << "only potential clients' reads change";
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Client in ('41', '43') and RW='0'")),
            68 - 8);
}

TEST_F(StrategyCampaign, SeuilAncMakesEveryRequesterTakePartAndSeuilStays) {
  bd().settings.Seuil_anc = true;
  port_.answers = {std::string("4")};
  auto_stratg(bd(), folder(1), 3);
  // Seuil was 5 before the campaign. Letting all requesters take part must not leave a changed
  // threshold behind in the settings.
  EXPECT_EQ(bd().settings.Seuil, 5);
  // Every item had a read changed in the one scenario: its Repanc is what a
  // best-ancestor run without threshold gives on the changed workload.
  auto repanc = rows("interrog", "Debut, RW, Client, Repanc");
  simuler_ancetre(bd(), false);
  EXPECT_EQ(rows("interrog", "Debut, RW, Client, Repanc"), repanc);
  EXPECT_EQ(bd().settings.Seuil, 5);
}

// The first campaign leaves files 0 to 5 (20 changes, 4 at a time) and the second writes scenario
// 0 alone. Files 1 to 5 would look like results of the second campaign if they were left in the
// folder.
TEST_F(StrategyCampaign, SecondCampaignIntoTheSameFolderDeletesEarlierScenarios) {
  port_.answers = {std::string("20")};
  auto_stratg(bd(), folder(1), 3);
  ASSERT_EQ(scenario_files(results(1)), names(5));
  { std::ofstream(results(1) / "interrog_x.db") << "x"; }
  // A read-only file has to go as well. On Windows that attribute stops a plain delete, whereas on
  // POSIX systems the permissions of the folder decide.
  fs::permissions(results(1) / "interrog_2.db", fs::perms::owner_read);
  port_.answers = {std::string("0")};
  auto_stratg(bd(), folder(1), 3);
  EXPECT_EQ(scenario_files(results(1)), names(0));
  EXPECT_TRUE(fs::exists(results(1) / "interrog.db")) << "the request file of the dialog stays";
}

// The order under test is: check the settings and the workload, then ask for the folder, then
// write. The chooser notes that it was called, which tells a refusal made before the dialog from
// one made after it.
TEST_F(StrategyCampaign, RefusalsComeBeforeAnythingIsWritten) {
  // This is the threshold as stored in entete, kept to show later that a changed setting did not
  // reach the store.
  Value seuil = db().scalar("select Seuil from entete");
  bool asked = false;
  // Returning false stands for a dialog closed without a choice.
  FolderChooser never = [&] {
    asked = true;
    return false;
  };
  bd().settings.Nb_ecr = 0;
  EXPECT_THROW(auto_stratg(bd(), never, 3), UserError);
  EXPECT_THROW(auto_plac(bd(), never), UserError);
  EXPECT_FALSE(asked);
  // A valid value is put back so that the next refusal can come from the cousins threshold of 6
  // alone, against a Seuil of 5.
  bd().settings.Nb_ecr = 1;
  EXPECT_THROW(auto_stratg(bd(), never, 6), UserError) << "cousins threshold above Seuil";
  EXPECT_FALSE(asked);
  bd().settings.Prob = 0;
  EXPECT_THROW(auto_chang(bd(), never, 3), UserError);
  EXPECT_FALSE(asked);
  // The dialog closed without a folder: nothing cleaned, nothing stored.
  bd().settings.Seuil = 4;
  // A try block is used because the text of the error matters here, not just its type: it has to
  // be the message about the missing folder. FAIL is reached if nothing is thrown.
  try {
    auto_stratg(bd(), never, 3);
    FAIL();
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()), kMsgNoFolder);
  }
  // The settings passed their checks this time, so the dialog was opened. Prob is still 0 at this
  // point: auto_chang refuses that value, auto_stratg does not.
  EXPECT_TRUE(asked);
  // Seuil is 4 in the settings, yet entete keeps its earlier value, since the campaign was given
  // up before it stored anything.
  EXPECT_EQ(db().scalar("select Seuil from entete"), seuil);
  EXPECT_FALSE(fs::exists(results(1)));
  db().exec("delete from demande");
  bd().rebuild_nb_donne();
  // The flag is true from the call before and must be cleared, or the last check would fail for
  // the wrong reason.
  asked = false;
  EXPECT_THROW(auto_stratg(bd(), never, 3), UserError);
  EXPECT_FALSE(asked);
}

// Fails ProgressBar1's n-th step.
class FailingPort : public RecordingUserPort {
 public:
  // fail_at counts from 1 over the whole campaign, with the steps of scenario 0 included.
  explicit FailingPort(int fail_at) : fail_at_(fail_at) {}
  void campaign_step() override {
    // The override advances the inherited counter itself, in place of the base method. The test
    // for equality makes it throw once, at the chosen step.
    if (++campaign_steps == fail_at_) throw StoreError("disque plein");
  }
  void campaign_end() override { ended = true; }
  bool ended = false;

 private:
  int fail_at_;
};

TEST_F(StrategyCampaign, AFailureKeepsTheLastWholeScenario) {
  // Scenario 0 takes steps 1 to 4, scenario 1 steps 5 to 8 and scenario 2 steps 9 to 12, so the
  // failure falls inside scenario 2, after some of its work was done.
  FailingPort failing(10);  // the second step of scenario 2
  failing.answers = {std::string("20")};
  bd().set_ui(failing);
  bd().settings.Nb_ecr = 2;
  EXPECT_THROW(auto_stratg(bd(), folder(1), 3), StoreError);
  EXPECT_TRUE(failing.ended) << "the progress display is hidden";
  EXPECT_EQ(scenario_files(results(1)), names(1));
  const std::string cols = "Debut, RW, Client, Dt, Rep, Dest, Repcas, Repcli, Repper, Repanc";
  // The store is back at scenario 1, the state saved in the last file. The unfinished changes of
  // scenario 2 left no trace in interrog.
  EXPECT_EQ(rows("interrog", cols), file_rows(results(1) / "interrog_1.db", cols));
  // demande went back along with interrog: 16 writes plus the 8 of scenario 1, none from scenario
  // 2.
  EXPECT_EQ(value_int(db().scalar("select count(*) from demande where RW='1'")), 16 + 8);
  // The local port ends with this test body while bd belongs to the fixture, so the fixture's port
  // is put back before the reference goes stale.
  bd().set_ui(port_);
}

TEST(ScenarioWildcard, MatchesWhatInterrogStarDbMatches) {
  // The star stands for any run of characters, an empty one included, and not just for digits.
  for (const char* yes : {"interrog_0.db", "interrog_12.db", "interrog_.db", "interrog_x.db"})
    EXPECT_TRUE(matches_scenario_wildcard(yes)) << yes;
  // Each name breaks the pattern in its own way: no underscore, another extension, something
  // before the prefix, something after the extension.
  for (const char* no : {"interrog.db", "interrog_1.px", "xinterrog_1.db", "interrog_1.db.tmp"})
    EXPECT_FALSE(matches_scenario_wildcard(no)) << no;
}

// 2 items, Placement1 on the root, Placement2 on the level-1 nodes.
class PlacementCampaign : public CampaignTest {
 protected:
  // Two placements are prepared by editing distrib and saving it each time with enreg, under _4
  // and then _5. D1 and D2 are the columns of items 1 and 2, where 0 marks a chosen node and -1
  // clears it. Each enreg must directly follow its update, because it saves what distrib holds at
  // that moment.
  void SetUp() override {
    CampaignTest::SetUp();
    bd().settings.Simul = 1;
    for (const char* dt : {"1", "2"}) {
      demand("41", dt, 8, 1);
      demand("44", dt, 6, 2);
      demand("46", dt, 3);
    }
    apply();
    db().exec("update distrib set D1=0, D2=0 where Noeud='01'");
    enreg(bd(), "_4");
    db().exec("update distrib set D1=0, D2=0 where Noeud in ('11', '12')");
    enreg(bd(), "_5");
    // The working table is cleared and set to the root again, so the campaign does not start from
    // the placement saved last.
    db().exec("update distrib set D1=-1, D2=-1");
    db().exec("update distrib set D1=0, D2=0 where Noeud='01'");
  }
};

// One read for each of two items makes 2 changes per scenario: 2, 4, then 6, which is the first to
// reach 5. The step count fits (5 / 2 + 2) * 3 = 12, with a factor of three where the strategies
// campaign has four.
TEST_F(PlacementCampaign, WorkedCaseTwoItemsOneReadMaxFive) {
  port_.answers = {std::string("5")};
  CampaignOutcome r = auto_plac(bd(), folder(2));
  EXPECT_EQ(r.progress_maximum, 12);
  EXPECT_EQ(port_.campaign_steps, 12);
  EXPECT_EQ(scenario_files(results(2)), names(3));
  ASSERT_EQ(r.scenarios.size(), 4u);
  EXPECT_EQ(r.scenarios[3].progress, 6);
  for (const char* f : {"distrib_1.db", "distrib_2.db", "distrib_3.db"})
    EXPECT_FALSE(fs::exists(results(2) / f)) << "no placement saved: " << f;
  // The three result columns of this campaign must be filled from scenario 0 on, before any read
  // has been changed.
  EXPECT_EQ(file_count(results(2) / "interrog_0.db", "Repale is null or Repale2 is null or Repanc is null"),
            0);
}

// The placements are loaded from the results folder, so the test also needs the campaign to have
// put the _4 and _5 files beside its scenarios. The two placements stay the same while the
// requests change from file to file.
TEST_F(PlacementCampaign, ScenarioFilesRepricedFromTheFixedPlacements) {
  port_.answers = {std::string("5")};
  auto_plac(bd(), folder(2));
  for (int n = 0; n <= 3; ++n) {
    load_table_file(db(), "interrog", results(2) / ("interrog_" + std::to_string(n) + ".db"));
    for (auto [suffix, column] : {std::pair{"_4", "Repale"}, {"_5", "Repale2"}}) {
      load_table_file(db(), "distrib", results(2) / (std::string("distrib") + suffix + ".db"));
      RunFrame frame(bd(), Protocol::Rowa);
      run_items(frame, nullptr, "", false);
      EXPECT_EQ(value(std::string("select count(*) from interrog where abs(Rep - ") + column + ") > 1e-9"), 0)
          << "scenario " << n << " " << column;
    }
  }
}

// One potential client (41, item 1) with `pot` requests, ordinary clients around it.
class ChangeCampaign : public CampaignTest {
 protected:
  // Client 41 makes pot requests for item 1, two of them writes, and Seuil is set one lower, so it
  // is just above the threshold. Client 44 is the busiest of the others with 6 requests, so pot
  // has to be at least 7 for 41 to remain the one potential client; the tests use 10 and 20.
  void workload(int pot) {
    bd().settings.Seuil = pot - 1;
    bd().settings.Simul = 2;
    demand("41", "1", pot - 2, 2);
    demand("42", "1", 3, 1);
    demand("44", "2", 5, 1);
    demand("45", "1", 2);
    demand("46", "2", 4);
    apply();
  }
};

// A rate of 20 percent on 20 potential requests moves 4 per scenario. The rates are 20, 40 and 60:
// the first one above the answer of 50 is still run and is the last. The step maximum is (50 / 20
// + 2) * 4 = 16.
TEST_F(ChangeCampaign, WorkedCaseRateTwentyMaxFifty) {
  workload(20);
  bd().settings.Prob = 20;
  port_.answers = {std::string("50")};
  // This copy is taken before the campaign, which moves requests in interrog and must leave
  // demande as it was.
  auto demande = rows("demande");
  CampaignOutcome r = auto_chang(bd(), folder(3), 2);
  EXPECT_EQ(r.progress_maximum, 16);
  EXPECT_EQ(port_.campaign_steps, 16);
  EXPECT_EQ(scenario_files(results(3)), names(3));
  EXPECT_EQ(r.change_count, 4);
  for (int n = 0; n <= 3; ++n)
    EXPECT_EQ(file_count(results(3) / ("interrog_" + std::to_string(n) + ".db"), "Pot='1'"), 20 - 4 * n) << n;
  EXPECT_EQ(rows("demande"), demande) << "demande is never changed";
  for (const char* f : {"distrib_1.db", "distrib_2.db", "distrib_3.db", "distrib_6.db"})
    EXPECT_TRUE(fs::exists(results(3) / f)) << f;
  // client_pot is the selection from demande again.
  EXPECT_EQ(value_int(db().scalar("select count(*) from client_pot where Dt='0'")), 0);
  // All 20 requests of client 41 for item 1 are back in the selection, although 12 of them were
  // moved during the campaign.
  EXPECT_EQ(value_int(db().scalar("select count(*) from client_pot")), 20);
}

TEST_F(ChangeCampaign, RateThirtyTenPotentialRequestsFourthScenarioMovesTheLast) {
  workload(10);
  bd().settings.Prob = 30;
  port_.answers = {std::string("100")};
  CampaignOutcome r = auto_chang(bd(), folder(3), 2);
  EXPECT_EQ(r.change_count, 3);
  EXPECT_EQ(scenario_files(results(3)), names(4));
  // Three of ten requests move at a time, leaving 7, 4 and 1. The fourth scenario also wants three
  // but finds one, so it moves that one and ends at 0, not below.
  const int left[] = {10, 7, 4, 1, 0};
  for (int n = 0; n <= 4; ++n)
    EXPECT_EQ(file_count(results(3) / ("interrog_" + std::to_string(n) + ".db"), "Pot='1'"), left[n]) << n;
  // Moved requests went to clients that are not potential for item 1.
  EXPECT_EQ(file_count(results(3) / "interrog_4.db", "Client='41' and Dt='1'"), 0);
  EXPECT_EQ(r.progress_maximum, (100 / 30 + 2) * 4);
}

TEST_F(ChangeCampaign, ScenarioFilesRepricedFromTheFourSavedPlacements) {
  workload(10);
  bd().settings.Prob = 30;
  port_.answers = {std::string("60")};
  auto_chang(bd(), folder(3), 2);
  // 60 is a multiple of the rate 30, and the campaign still goes one rate further: 30, 60, 90. It
  // stops after passing the answer, unlike the strategies campaign, which stops on reaching it.
  ASSERT_EQ(scenario_files(results(3)), names(3));
  for (int n = 0; n <= 3; ++n) {
    load_table_file(db(), "interrog", results(3) / ("interrog_" + std::to_string(n) + ".db"));
    for (auto [suffix, column] :
         {std::pair{"_1", "Repcas"}, {"_2", "Repcli"}, {"_3", "Repper"}, {"_6", "Repanc"}}) {
      load_table_file(db(), "distrib", results(3) / (std::string("distrib") + suffix + ".db"));
      RunFrame frame(bd(), Protocol::Rowa);
      run_items(frame, nullptr, "", false);
      EXPECT_EQ(value(std::string("select count(*) from interrog where abs(Rep - ") + column + ") > 1e-9"), 0)
          << "scenario " << n << " " << column;
    }
  }
}

// 120 is above 100 and 20 is below Prob = 30, so both are refused; 30 equals Prob and is accepted.
// The lower bound is therefore part of the allowed range.
TEST_F(ChangeCampaign, AnswersOutsideProbAndHundredAreAskedAgainWithThatDefault) {
  workload(10);
  bd().settings.Prob = 30;
  struct Asked : RecordingUserPort {
    std::optional<std::string> input(const std::string& c, const std::string& p,
                                     const std::string& d) override {
      // The default is noted before the call goes on to the recording port, which still supplies
      // the queued answer.
      defaults.push_back(d);
      return RecordingUserPort::input(c, p, d);
    }
    std::vector<std::string> defaults;
  } asked;
  asked.answers = {std::string("120"), std::string("20"), std::string("30")};
  bd().set_ui(asked);
  auto_chang(bd(), folder(3), 2);
  // The fixture's port is put back at once, because asked lives no longer than this test body.
  bd().set_ui(port_);
  // The first default is 100; after a refusal, the box offers the refused answer again.
  EXPECT_EQ(asked.defaults, (std::vector<std::string>{"100", "120", "20"}));
  EXPECT_EQ(scenario_files(results(3)), names(2)) << "30: rate 30 then 60";
}

TEST_F(ChangeCampaign, ChangeCountZeroStillRepricesAndSavesEachScenario) {
  workload(10);
  bd().settings.Prob = 5;  // 10 x 0.05 = 0.5
  port_.answers = {std::string("10")};
  CampaignOutcome r = auto_chang(bd(), folder(3), 2);
  EXPECT_EQ(r.change_count, 0);
  // The rates are 5, 10 and 15 against an answer of 10. A scenario that moves nothing still counts
  // and still gets its file.
  EXPECT_EQ(scenario_files(results(3)), names(3));
  EXPECT_EQ(file_count(results(3) / "interrog_3.db", "Pot='1'"), 10);
}

// What a campaign reports of each scenario (the figures of its manifest) is
// what its scenario file holds: the means over every row and over the rows
// marked Pot "1", to the last bit, and the file is interrog whole, its key
// and its rows in interrog's order.
void expect_reports_match_files(const fs::path& folder, const CampaignOutcome& r, Database& store) {
  ASSERT_FALSE(r.scenarios.empty());
  for (const ScenarioSummary& s : r.scenarios) {
    SCOPED_TRACE("scenario " + std::to_string(s.number));
    auto file = Database::open(folder / ("interrog_" + std::to_string(s.number) + ".db"), OpenMode::ReadOnly);
    // The two lists of means run in parallel, one entry per result column in the same order. Equal
    // sizes have to be certain before the loop uses one index for both.
    ASSERT_EQ(s.averages.size(), s.potential_averages.size());
    for (std::size_t c = 0; c < s.averages.size(); ++c) {
      const std::string& col = s.averages[c].first;
      EXPECT_EQ(s.potential_averages[c].first, col);
      // The condition 1 is true for every row in SQL, so the same query serves for the mean over
      // all requests and for the mean over the potential ones.
      for (const auto& [mean, where] :
           {std::pair{s.averages[c].second, "1"}, std::pair{s.potential_averages[c].second, "Pot='1'"}}) {
        Value v = file->scalar("select avg(" + col + ") from interrog where " + where);
        // SQL gives null for the average of no values, for instance once no row is marked Pot 1.
        // The report must then hold no mean at all, which differs from a mean of 0.
        std::optional<double> in_file;
        if (!is_null(v)) in_file = value_float(v);
        EXPECT_EQ(mean, in_file) << col << " where " << where;
      }
    }
    // SQLite keeps the text of the create statement in sqlite_master. A table made by "create
    // table as select" would hold the same rows without the key, so the rows alone do not prove
    // this.
    Value sql = file->scalar("select sql from sqlite_master where name='interrog'");
    EXPECT_NE(value_text(sql).find("PRIMARY KEY (\"Debut\", \"RW\", \"Client\")"), std::string::npos)
        << value_text(sql);
  }
  // The last file is interrog as the campaign left it, row for row.
  auto last = Database::open(folder / ("interrog_" + std::to_string(r.scenarios.back().number) + ".db"),
                             OpenMode::ReadOnly);
  Statement a = last->prepare("select * from interrog order by rowid");
  // The store has to be untouched since the campaign ended, so the tests call this function before
  // they run anything else.
  Statement b = store.prepare("select * from interrog order by rowid");
  EXPECT_EQ(rows_as_text(a), rows_as_text(b));
}

// Each scenario file, as soon as it is written, holds interrog as the store
// holds it at that scenario's commit, row for row in rowid order: a file made
// from the previous one and the rows changed since misses no change (a
// request turned into a write, moved to another client, repriced).
class EachFileIsTheStore {
 public:
  // The object keeps a reference to bd, and its listener keeps a pointer to the object. Both must
  // outlive the campaign that calls the listener.
  explicit EachFileIsTheStore(Tbd& bd) : bd_(bd) {}
  CampaignListener listener() {
    return [this](const CampaignOutcome& out) {
      // A call that arrives before the first scenario was recorded has no file to compare.
      if (out.scenarios.empty()) return;
      const int n = out.scenarios.back().number;
      auto file = Database::open(fs::path(bd_.ctx.save_dir) / ("interrog_" + std::to_string(n) + ".db"),
                                 OpenMode::ReadOnly);
      Statement a = file->prepare("select * from interrog order by rowid");
      // The comparison has to happen inside the callback: the next scenario changes interrog, and
      // the earlier state could then no longer be read from the store.
      Statement b = bd_.db().prepare("select * from interrog order by rowid");
      EXPECT_EQ(rows_as_text(a), rows_as_text(b)) << "scenario " << n;
      ++files;
    };
  }
  // The tests check this number, because a listener that was not called would otherwise look like
  // a success.
  int files = 0;

 private:
  Tbd& bd_;
};

const std::vector<std::pair<const char*, int>> kProtocols = {{"ROWA", 0}, {"majority vote", 1}};

TEST_F(StrategyCampaign, EachScenarioFileIsTheStoreAtItsCommit) {
  // The second protocol runs on what the first left in demande: 100 - 12 = 88 reads, still far
  // more than the 12 asked for. The checker is created inside the loop, so its count starts at 0
  // for each protocol.
  for (auto [name, rowa] : kProtocols) {
    SCOPED_TRACE(name);
    bd().settings.Rowa = rowa;
    port_.answers = {std::string("12")};
    EachFileIsTheStore check(bd());
    auto_stratg(bd(), folder(1), 3, check.listener());
    EXPECT_EQ(check.files, 4);
  }
}

TEST_F(PlacementCampaign, EachScenarioFileIsTheStoreAtItsCommit) {
  // The workload has 34 reads and one run changes 6 of them, so enough are left for the second
  // protocol.
  for (auto [name, rowa] : kProtocols) {
    SCOPED_TRACE(name);
    bd().settings.Rowa = rowa;
    port_.answers = {std::string("5")};
    EachFileIsTheStore check(bd());
    auto_plac(bd(), folder(2), check.listener());
    EXPECT_EQ(check.files, 4);
  }
}

TEST_F(ChangeCampaign, EachScenarioFileIsTheStoreAtItsCommit) {
  workload(20);
  bd().settings.Prob = 20;
  for (auto [name, rowa] : kProtocols) {
    SCOPED_TRACE(name);
    bd().settings.Rowa = rowa;
    port_.answers = {std::string("50")};
    EachFileIsTheStore check(bd());
    auto_chang(bd(), folder(3), 2, check.listener());
    EXPECT_EQ(check.files, 4);
  }
}

// interrog stored against its start order (rowids in decreasing Debut), as a
// store written by another program may hold it: a campaign finds each
// request it changes or moves by its key all the same.
void store_interrog_backwards(Database& db) {
  // Rows cannot be put in another order in place, so they go through a temporary copy. Emptying
  // interrog instead of dropping it keeps its definition and its key; SQLite then numbers the rows
  // again in the order of insertion. The second sort is needed because a plain select promises no
  // order.
  db.exec("create temp table backwards as select * from interrog order by Debut desc");
  db.exec("delete from interrog");
  db.exec("insert into interrog select * from backwards order by Debut desc");
  db.exec("drop table backwards");
}

TEST_F(StrategyCampaign, InterrogStoredAgainstStartOrderStillTurnsEachChangedReadIntoAWrite) {
  // The order is reversed after the fixture applied the workload and before the campaign reads it.
  // The expected counts are those of the worked case with the same settings.
  store_interrog_backwards(db());
  bd().settings.Nb_ecr = 2;
  port_.answers = {std::string("20")};
  CampaignOutcome r = auto_stratg(bd(), folder(1), 3);
  ASSERT_EQ(r.scenarios.size(), 4u);
  for (int n = 0; n <= 3; ++n)
    EXPECT_EQ(file_count(results(1) / ("interrog_" + std::to_string(n) + ".db"), "RW='1'"), 16 + 8 * n)
        << "scenario " << n;
  EXPECT_EQ(value_int(db().scalar("select count(*) from demande where RW='1'")), 16 + 24);
  expect_reports_match_files(results(1), r, db());
}

TEST_F(ChangeCampaign, InterrogStoredAgainstStartOrderStillMovesEachRequest) {
  workload(20);
  bd().settings.Prob = 20;
  store_interrog_backwards(db());
  port_.answers = {std::string("50")};
  EachFileIsTheStore check(bd());
  CampaignOutcome r = auto_chang(bd(), folder(3), 2, check.listener());
  EXPECT_EQ(check.files, 4);
  ASSERT_GT(r.change_count, 0);
  // moved is a running total and not the number of the last scenario: three scenarios of 4 make
  // 12.
  EXPECT_EQ(r.scenarios.back().moved, 3 * r.change_count);
  for (int n = 0; n <= 3; ++n)
    EXPECT_EQ(file_count(results(3) / ("interrog_" + std::to_string(n) + ".db"), "Pot='1'"), 20 - 4 * n)
        << "scenario " << n;
  expect_reports_match_files(results(3), r, db());
}

// 41 and 42 ask item 1 twice each, at the same start times 1; 42 and 43 ask
// item 2 once. Once both of 42's item-1 requests moved (one of them to 43,
// the only client free at time 1), 41's request at time 1 may go to 42: into
// the very key 42's moved request held in the store. The scenario's write
// gives every moved request its client all the same, and over the seeds
// that case is met.
TEST_F(ChangeCampaign, ARequestMovedIntoTheKeyAnotherMovedRequestLeftIsWritten) {
  // With a threshold of 1, clients 41 and 42 are potential for item 1, with two requests each,
  // while the single requests for item 2 are not. Prob = 100 asks for all four potential requests
  // to move in the first scenario, which is what lets one of them take a place another has just
  // left.
  bd().settings.Seuil = 1;
  bd().settings.Simul = 2;
  bd().settings.Prob = 100;
  db().exec(
      "insert into demande (Debut, RW, Client, Dt) values (1, '0', '41', '1'), (3, '0', '41', '1'), "
      "(1, '0', '42', '1'), (5, '0', '42', '1'), (7, '0', '42', '2'), (9, '0', '43', '2')");
  apply();
  // (Debut, Client) -> rowid of one scenario file.
  auto holders = [](const fs::path& file) {
    // The rowid serves as the identity of a request: its client may change between two files, but
    // its row stays the same.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> out;
    auto copy = Database::open(file, OpenMode::ReadOnly);
    Statement st = copy->prepare("select Debut, Client, rowid from interrog");
    while (st.step()) out[{st.column_int(0), st.column_text(1)}] = st.column_int(2);
    return out;
  };
  int met = 0;
  // Whether the case occurs depends on the draws, so 16 seeds are tried, and the generator is set
  // before each run to make the outcome repeatable.
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    bd().random = RandomSource(seed);
    port_.answers = {std::string("100")};
    EachFileIsTheStore check(bd());
    CampaignOutcome r = auto_chang(bd(), folder(3), 1, check.listener());
    // At least one scenario after scenario 0 is needed, or there would be no pair of files to
    // compare.
    ASSERT_GE(r.scenarios.size(), 2u);
    for (std::size_t n = 1; n < r.scenarios.size(); ++n) {
      auto before = holders(results(3) / ("interrog_" + std::to_string(n - 1) + ".db"));
      auto after = holders(results(3) / ("interrog_" + std::to_string(n) + ".db"));
      for (const auto& [key, rowid] : after) {
        auto was = before.find(key);
        // The same start time and client now belong to another row than in the previous file, so
        // one request took over the place of another.
        if (was != before.end() && was->second != rowid) ++met;  // another request in that key
      }
    }
  }
  EXPECT_GT(met, 0) << "no seed moved a request into a key another one left";
}

TEST_F(StrategyCampaign, ReportedMeansAreThoseOfTheScenarioFiles) {
  // An answer of 20 at 4 reads per scenario gives six files, so the means are checked over several
  // rounds of changes.
  port_.answers = {std::string("20")};
  CampaignOutcome r = auto_stratg(bd(), folder(1), 3);
  expect_reports_match_files(results(1), r, db());
}

TEST_F(PlacementCampaign, ReportedMeansAreThoseOfTheScenarioFiles) {
  port_.answers = {std::string("5")};
  CampaignOutcome r = auto_plac(bd(), folder(2));
  expect_reports_match_files(results(2), r, db());
}

TEST_F(ChangeCampaign, ReportedMeansAreThoseOfTheScenarioFilesAsRequestsMove) {
  // The potential rows go from 20 to 16, 12 and 8, so the second mean is taken over a smaller set
  // each time. A total carried over without removing the moved requests would differ.
  workload(20);
  bd().settings.Prob = 20;
  port_.answers = {std::string("50")};
  CampaignOutcome r = auto_chang(bd(), folder(3), 2);
  ASSERT_GT(r.change_count, 0);
  expect_reports_match_files(results(3), r, db());
}

}  // namespace
}  // namespace taviron::test
