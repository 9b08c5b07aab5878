/*
 * Drives the parameters form through its handlers, as a user would, and checks the outcome in the
 * form, in the settings held in memory and in the database tables. A form is created, then shown,
 * which copies the settings into its controls; the leave handlers and choose_family edit those
 * controls, and appliquer checks them, stores them and rebuilds the request tables. Settings a
 * test wants to see in the controls must therefore be changed before the form is shown. Refusals
 * arrive as UserError with the focus on the offending box, while a change step that can move
 * nothing returns false and leaves a message in the recording port.
 */
#include <gtest/gtest.h>

#include "mainwindow/menu_p.h"
#include "store/errors.h"
#include "store/run_settings.h"
#include "workload/param_repl_p.h"
#include "workload/requests_p.h"
#include "workload_fixture.h"

namespace taviron::test {
namespace {

using Focus = Tparam_repl_f::Focus;

class ParamReplTest : public StoreTest {
 protected:
  std::int64_t count(const std::string& sql) { return value_int(db().scalar(sql)); }
  // Held by the fixture so that it outlives the forms of a test body, which report through it; its
  // messages are compared as a whole list, so an extra message fails too.
  RecordingUserPort port;
  void SetUp() override { bd().set_ui(port); }

  // Clients 21..23 each issue 10 requests of item 1 (30 potential requests at
  // Seuil 6), at times 0..27 where no two of them share a time; 24..28 issue
  // one request of item 2 each.
  void thirty_potential_requests() {
    // Eight clients, 21 to 28: three that exceed the threshold and five left free to receive moved
    // requests.
    write_two_level_tree(db(), 8);
    std::vector<Req> rows;
    // Start times interleave by client: 21 gets 0, 3, 6..., 22 gets 1, 4, 7... and 23 gets 2, 5,
    // 8...
    for (int c = 1; c <= 3; ++c)
      for (auto& r : burst("2" + std::to_string(c), "1", 10, c - 1, 3)) rows.push_back(r);
    // These requests start at 104 to 108, so the greatest start time is 108 and the rebuilt
    // interrog is shifted by 109.
    for (int c = 4; c <= 8; ++c) rows.push_back({100 + c, "1", "2" + std::to_string(c), "2"});
    insert_requests(db(), "demande", rows);
    // Filled in beforehand so that a test can tell the result columns that get emptied (Repcas)
    // from the one that must survive (Rep).
    db().exec("update demande set Repcas=9.5, Rep=2.5");
  }

  // Returns a form in the state the user first sees. The order matters: the controls are filled by
  // on_show, and choose_family on a form not yet shown moves the selection only.
  Tparam_repl_f shown() {
    Tparam_repl_f form(bd());
    form.on_create();
    form.on_show();
    return form;
  }
};

// One text typed into a box and what must come of it. Accepted texts have a normal form and no
// message; for a refused text, a null message means the general "Nombre invalide" in the whole
// number test, whereas the rate test needs every refusal to name its message.
struct FieldCase {
  const char* text;
  const char* normal;   // nullptr when refused
  const char* message;  // for Edit3
};

TEST_F(ParamReplTest, WholeNumberBoxesAreRewrittenOrRefused) {
  // Seuil and Nb_ecr are small integers: a whole number outside 0..32767 is
  // refused with the bound.
  const char* range = " doit être compris entre 0 et 32767";
  const FieldCase cases[] = {{"007", "7", nullptr},
                             // A sign or blanks around the digits are refused, as in seeds.
                             {"+4", nullptr, nullptr},
                             {" 12 ", nullptr, nullptr},
                             {"12 ", nullptr, nullptr},
                             {"\t12", nullptr, nullptr},
                             {"32767", "32767", nullptr},
                             {"0", "0", nullptr},
                             {"-3", nullptr, range},
                             {"32768", nullptr, range},
                             {"1.5", nullptr, nullptr},
                             {"x", nullptr, nullptr},
                             {"", nullptr, nullptr},
                             {"99999999999", nullptr, nullptr}};
  for (const auto& c : cases) {
    Tparam_repl_f form = shown();
    for (int box : {1, 2}) {
      // Cleared so that the focus seen after a refusal was set by this call, not by showing the
      // form or by the previous box.
      form.focus = Focus::none;
      try {
        box == 1 ? form.leave_edit1(c.text) : form.leave_edit2(c.text);
        // Must be an ASSERT: it leaves the test before the next line would compare the box with a
        // null pointer.
        ASSERT_NE(c.normal, nullptr) << "accepted '" << c.text << "'";
        EXPECT_EQ(box == 1 ? form.edit1 : form.edit2, c.normal);
      } catch (const UserError& e) {
        EXPECT_EQ(c.normal, nullptr) << "refused '" << c.text << "'";
        // The range message is only searched for, since the text before the bound is not part of
        // the case; the general message is compared whole.
        if (c.message)
          EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        else
          EXPECT_STREQ(e.what(), "Nombre invalide");
        EXPECT_EQ(form.focus, box == 1 ? Focus::edit1 : Focus::edit2);
      }
    }
  }
}

TEST_F(ParamReplTest, RateBoxAcceptsOneToHundred) {
  const FieldCase cases[] = {{"1", "1", nullptr},
                             {"100", "100", nullptr},
                             {"050", "50", nullptr},
                             {"0", nullptr, "La valeur doit être > 0 et <=100"},
                             {"101", nullptr, "La valeur doit être > 0 et <=100"},
                             {"-5", nullptr, "La valeur doit être > 0 et <=100"},
                             {"abc", nullptr, "Nombre invalide"},
                             {"2.5", nullptr, "Nombre invalide"}};
  for (const auto& c : cases) {
    Tparam_repl_f form = shown();
    try {
      form.leave_edit3(c.text);
      ASSERT_NE(c.normal, nullptr) << "accepted '" << c.text << "'";
      EXPECT_EQ(form.edit3, c.normal);
    } catch (const UserError& e) {
      // Accepted texts carry no message, so a valid rate that gets refused stops here and is named
      // in the failure.
      ASSERT_NE(c.message, nullptr) << "refused '" << c.text << "'";
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(form.focus, Focus::edit3);
    }
  }
}

TEST_F(ParamReplTest, ChoosingTheFamilySetsTheBoxesAndTheWriteGroup) {
  // Values the form can only have taken from the settings: choosing family 2 must bring back Prob
  // as 25, and returning to family 0 must bring back Pot as 1 after it was shown as -1.
  bd().settings.Pot = 1;
  bd().settings.Prob = 25;
  Tparam_repl_f form = shown();
  form.choose_family(2);
  EXPECT_EQ(form.edit3, "25");
  EXPECT_EQ(form.edit2, "1");
  EXPECT_EQ(form.radio2, -1);
  EXPECT_FALSE(form.radio2_enabled);
  EXPECT_FALSE(form.edit2_enabled);
  EXPECT_TRUE(form.edit3_enabled);
  EXPECT_EQ(form.focus, Focus::edit3);
  form.choose_family(0);
  EXPECT_EQ(form.radio2, 1);
  EXPECT_EQ(form.edit3, "0");
  EXPECT_TRUE(form.radio2_enabled);
  EXPECT_TRUE(form.edit2_enabled);
  EXPECT_FALSE(form.edit3_enabled);
  EXPECT_EQ(form.focus, Focus::edit2);
}

TEST_F(ParamReplTest, HiddenWindowOnlyMovesTheSelection) {
  Tparam_repl_f form(bd());
  form.on_create();
  form.choose_family(2);
  EXPECT_EQ(form.radio3, 2);
  EXPECT_TRUE(form.radio2_enabled);
  EXPECT_EQ(form.edit3, "");
}

TEST_F(ParamReplTest, ShowingTakesEveryControlFromTheSettings) {
  // The values are positional: Seuil 9, checkbox1, radio1, Pot -1, checkbox2, Simul 2, Prob 40,
  // then the number shown in edit2. A field added or moved in RunSettings shifts them.
  bd().settings = RunSettings{9, true, 1, -1, true, 2, 40, 3};
  Tparam_repl_f form = shown();
  EXPECT_EQ(form.edit1, "9");
  EXPECT_TRUE(form.checkbox1);
  EXPECT_EQ(form.radio1, 1);
  EXPECT_EQ(form.radio2, -1);
  EXPECT_EQ(form.radio3, 2);
  EXPECT_TRUE(form.checkbox2);
  EXPECT_EQ(form.edit3, "40");
  EXPECT_EQ(form.edit2, "3");
  // The family changed while showing, so its handler set the enabled states.
  EXPECT_TRUE(form.edit3_enabled);
  EXPECT_FALSE(form.edit2_enabled);
  EXPECT_FALSE(form.radio2_enabled);
}

TEST_F(ParamReplTest, StrategiesFamilyStoresSettingsClearsResultsAndMarksPotentials) {
  thirty_potential_requests();
  Tparam_repl_f form = shown();
  form.leave_edit1("6");
  form.checkbox1 = true;
  form.radio1 = 1;
  ASSERT_TRUE(form.appliquer());
  RunSettings stored = load_settings(db());
  EXPECT_EQ(stored, (RunSettings{6, true, 1, 0, false, 0, 0, 1}));
  EXPECT_EQ(stored, bd().settings);
  // The strategies not run since are empty, not a zero time.
  EXPECT_EQ(count("select count(*) from demande where Repcas is null and Repcli is null and Repper is null "
                  "and Repanc is null and Repale is null and Repale2 is null and Rep=2.5"),
            35);
  // interrog must be demande moved later by its greatest start time plus one: 108 + 1 = 109, so
  // the first request goes from 0 to 109.
  auto expect = requests(db(), "demande");
  for (auto& r : expect) r.debut += 109;
  EXPECT_EQ(requests(db(), "interrog"), expect);
  EXPECT_EQ(count("select count(*) from interrog where Repcas is null and Repale2 is null"), 35);
  EXPECT_EQ(count("select count(*) from client_pot"), 30);
  EXPECT_EQ(count("select count(*) from interrog where Pot='1'"), 30);
  EXPECT_EQ(count("select count(*) from interrog where Pot='0'"), 5);
}

TEST_F(ParamReplTest, ChangeFamilyMovesTenPercentAndMovedRequestsAreNotPotential) {
  thirty_potential_requests();
  // 10 % of the 30 potential requests is 3 moves. None is skipped, because the receivers 24 to 28
  // are busy only at 213 to 217 after the shift, well past the potential requests.
  bd().settings.Prob = 10;
  Tparam_repl_f form = shown();
  form.choose_family(2);
  ASSERT_TRUE(form.appliquer());
  EXPECT_EQ(form.last_change.pot_count, 30);
  EXPECT_EQ(form.last_change.change_count, 3);
  EXPECT_EQ(form.last_change.proba.moves, 3);
  // Clients 24 to 28 began with item 2 only, so a request of item 1 found outside 21 to 23 is one
  // that moved.
  EXPECT_EQ(count("select count(*) from interrog where Dt='1' and Client not in ('21','22','23')"), 3);
  EXPECT_EQ(
      count("select count(*) from interrog where Dt='1' and Client not in ('21','22','23') and Pot='0'"), 3);
  EXPECT_EQ(count("select count(*) from interrog where Dt='1' and Client in ('21','22','23') and Pot='1'"),
            27);
  // client_pot was selected again from the untouched demande.
  EXPECT_EQ(count("select count(*) from client_pot where Dt='1'"), 30);
  EXPECT_EQ(load_settings(db()).Pot, -1);
  EXPECT_EQ(load_settings(db()).Simul, 2);
}

TEST_F(ParamReplTest, RateTooSmallShowsTheMessageAndProposesFour) {
  thirty_potential_requests();
  // 3 % of 30 is 0.9, which gives no whole request; 4 % is 1.2 and gives one, hence the proposal
  // of 4 and the single move at the end.
  bd().settings.Prob = 3;
  Tparam_repl_f form = shown();
  form.choose_family(2);
  EXPECT_FALSE(form.appliquer());
  EXPECT_EQ(port.messages, std::vector<std::string>{"Aucune requête ne pourra être changée"});
  EXPECT_EQ(form.edit3, "4");
  EXPECT_EQ(form.focus, Focus::edit3);
  // Stored settings and the rebuilt sequence stay; nothing after the change step ran.
  EXPECT_EQ(load_settings(db()).Prob, 3);
  EXPECT_EQ(count("select count(*) from interrog"), 35);
  // Both columns still empty shows that the marking of potentials did not run after the refused
  // change.
  EXPECT_EQ(count("select count(*) from interrog where Pot is not null or Repcas is not null"), 0);
  EXPECT_EQ(count("select count(*) from client_pot where Debut>=109"), 30);  // selected from interrog
  // The proposal is usable.
  form.leave_edit3(form.edit3);
  EXPECT_TRUE(form.appliquer());
  EXPECT_EQ(form.last_change.proba.moves, 1);
}

TEST_F(ParamReplTest, NoPotentialRequestAtAllKeepsTheRateAndSaysSo) {
  write_two_level_tree(db(), 4);
  // Three requests do not exceed the threshold, so the pool is empty and no rate could move
  // anything; the box keeps 50 instead of getting a proposal.
  insert_requests(db(), "demande", burst("21", "1", 3, 0));
  bd().settings.Prob = 50;
  Tparam_repl_f form = shown();
  form.choose_family(2);
  EXPECT_FALSE(form.appliquer());
  EXPECT_EQ(port.messages, std::vector<std::string>{"Aucune requête ne pourra être changée"});
  EXPECT_EQ(form.edit3, "50");
  EXPECT_EQ(form.last_change.pot_count, 0);
}

TEST_F(ParamReplTest, AppliquerRefusesABoxThatIsNotAWholeNumberAndStoresNothing) {
  thirty_potential_requests();
  // Gives interrog rows of its own, so that a rebuild started before the boxes are checked would
  // show in the snapshots.
  insert_requests(db(), "interrog", burst("21", "1", 2, 0));
  const std::vector<std::string> tables = {"entete", "demande", "interrog", "client_pot"};
  std::vector<std::vector<std::string>> before;
  for (const auto& t : tables) before.push_back(snapshot(db(), t));
  const RunSettings memory = bd().settings;
  // The text is put straight into the box, without its leave handler, so appliquer has to check it
  // itself. The rate box is checked too, although the strategies family is selected.
  for (int box : {1, 2, 3}) {
    Tparam_repl_f form = shown();
    form.radio1 = 1;
    (box == 1 ? form.edit1 : box == 2 ? form.edit2 : form.edit3) = "1.5";
    try {
      form.appliquer();
      // Records a failure without throwing, so the catch below is not entered and the state checks
      // after it still run.
      ADD_FAILURE() << "box " << box << " accepted";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "Nombre invalide");
    }
    EXPECT_EQ(form.focus, box == 1 ? Focus::edit1 : box == 2 ? Focus::edit2 : Focus::edit3);
    EXPECT_EQ(bd().settings, memory);
    for (std::size_t i = 0; i < tables.size(); ++i)
      EXPECT_EQ(snapshot(db(), tables[i]), before[i]) << tables[i];
  }
}

TEST_F(ParamReplTest, GraineShowsTheSeedInForceAndRestartsTheStreamOnlyWhenChanged) {
  Tparam_repl_f form = shown();
  EXPECT_EQ(form.graine, "42") << "the fixture's store draws from seed 42";
  form.graine = "77";
  ASSERT_TRUE(form.appliquer());
  ASSERT_EQ(bd().random.seed(), std::optional<std::uint64_t>(77));
  // A twin generator drawn in step with the store's. After the first 20 draws it stands at the
  // 21st, so the second loop matches only if applying 77 again did not restart the stream.
  RandomSource same(77);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bd().random.uniform(1000), same.uniform(1000));
  // Applying the seed in force again goes on with the same stream.
  Tparam_repl_f again = shown();
  EXPECT_EQ(again.graine, "77");
  ASSERT_TRUE(again.appliquer());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bd().random.uniform(1000), same.uniform(1000));
  again.graine = "";
  ASSERT_TRUE(again.appliquer());
  EXPECT_FALSE(bd().random.seed());
}

TEST_F(ParamReplTest, AGraineThatIsNotASeedIsRefusedBeforeAnythingIsStored) {
  thirty_potential_requests();
  const RunSettings memory = bd().settings;
  // The last text is 2 to the power 64, one more than a 64-bit seed can hold.
  for (const char* text : {"12a", "-4", "1.5", "18446744073709551616"}) {
    Tparam_repl_f form = shown();
    // A valid change made along with the bad seed: it must not reach the settings either.
    form.edit1 = "4";
    form.graine = text;
    try {
      form.appliquer();
      ADD_FAILURE() << text << " accepted";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), kMsgGraineInvalide);
    }
    EXPECT_EQ(form.focus, Focus::graine);
    EXPECT_EQ(bd().settings, memory);
    EXPECT_EQ(bd().random.seed(), std::optional<std::uint64_t>(42));
  }
}

TEST_F(ParamReplTest, ClosingGivesTheMenuStatesOfTheStoredFamily) {
  Tparam_repl_f form = shown();
  MenuStates current = startup_menu_states();
  // Set to a known value, because this menu state must come through the parameters window
  // unchanged.
  current.struct_placements = true;
  form.choose_family(1);
  form.appliquer();
  form.on_close();
  MenuStates s = menu_states_after_parameters(current, bd().settings.Simul);
  EXPECT_FALSE(s.simul_stratg);
  EXPECT_TRUE(s.simul_plac);
  EXPECT_FALSE(s.auto_stratg);
  EXPECT_TRUE(s.auto_plac);
  EXPECT_FALSE(s.auto_chang);
  EXPECT_FALSE(s.nouveaux);
  EXPECT_TRUE(s.struct_placements);  // left alone by this window
  // Closing without "Appliquer" follows the settings, not the controls.
  Tparam_repl_f again = shown();
  // Family 2 is selected but not applied, so Simul stays 1 and the menu states computed again
  // equal the previous ones.
  again.choose_family(2);
  again.on_close();
  EXPECT_EQ(menu_states_after_parameters(s, bd().settings.Simul), s);
}

}  // namespace
}  // namespace taviron::test
