// Cascade, best client and common parent placements, the cousins threshold,
// and the run frame's guarantees on the request tables.
#include <gtest/gtest.h>

#include "strategies/commun_p.h"
#include "strategies/run_frame.h"
#include "strategies/strategy_commands.h"
#include "strategies/strategy_fixture.h"

namespace taviron {
namespace {

using Set = std::set<std::string>;

// Each TEST_F gets a new fixture object, so it starts with its own store, tree5, a data size of
// 1000 and Seuil 5. A setting changed in one test doesn't reach the next.
class PlacementTest : public test::StrategyTest {};

TEST_F(PlacementTest, CascadeFallsOneLevelPerSeuilRequests) {
  // Seuil is 5: a client climbs (requests - 1) / 5 levels, so the rows on
  // each side of a multiple of Seuil show where the division rounds.
  struct Case {
    const char* name;
    int requests;
    Set expected;
  };
  // Above client 41 the path is 31, 21, 11, 01. With 10 requests 9 / 5 = 1, so 11 joins the root;
  // with 11 requests 10 / 5 = 2 adds 21. 26 requests give 5 levels and 500 give 99, but the path
  // has just three nodes between root and client, so the set ends at 31.
  const Case cases[] = {{"at Seuil, not potential", 5, {"01"}},
                        {"just above Seuil", 6, {"01", "11"}},
                        {"at twice Seuil", 10, {"01", "11"}},
                        {"just above twice Seuil", 11, {"01", "11", "21"}},
                        {"between", 12, {"01", "11", "21"}},
                        {"at three times Seuil", 15, {"01", "11", "21"}},
                        {"just above three times Seuil", 16, {"01", "11", "21", "31"}},
                        {"far above, stops below the root", 26, {"01", "11", "21", "31"}},
                        {"hundreds", 500, {"01", "11", "21", "31"}}};
  for (const Case& c : cases) {
    db().exec("delete from demande; delete from interrog;");
    add("41", "2", c.requests);
    add("46", "1", 2);
    finish_workload();
    // Needed by the first case: 5 requests are not above Seuil 5 and client 46 has 2, so
    // client_pot is empty and the cascade would stop before placing anything. Ten more requests
    // make 46 potential for item 1, which lets the run go on without touching the D2 column under
    // test.
    if (value_int(db().scalar("select count(*) from client_pot")) == 0) add("46", "1", 10), finish_workload();
    simuler_cascade(bd());
    EXPECT_EQ(holders("D2"), c.expected) << c.name << ": " << c.requests << " requests of client 41";
  }
}

TEST_F(PlacementTest, CascadeOnATwoLevelTreePlacesNothing) {
  // Replaces the tree from SetUp. With client level 1, clients 11 and 12 hang directly under the
  // root, so however many levels the 40 requests allow, no node lies between to take a replica.
  test::write_tree(db(), {{"11", "01"}, {"12", "01"}, {"01", "01"}}, 1);
  add("11", "1", 40);
  finish_workload();
  simuler_cascade(bd());
  EXPECT_EQ(holders("D1"), (Set{"01"}));
  // The time is still computed when nothing is placed: 1000 of data over the single link of
  // bandwidth 100 gives 10.
  EXPECT_EQ(value("select Repcas from interrog where RW='0' limit 1"), 10.0);
}

TEST_F(PlacementTest, BestClientReplicatesOnFathersOfPotentialClients) {
  add("41", "1", 6);
  add("42", "1", 7);  // brother of 41: shares 31
  add("43", "1", 6);
  add("44", "2", 9);
  add("45", "1", 3);  // not potential
  finish_workload();
  simuler_client(bd());
  // 41 and 42 have 6 and 7 requests, both above Seuil, and yield one replica on their shared
  // father 31; 43 adds 32. Client 45 stays at 3, so its father 34 is absent.
  EXPECT_EQ(holders("D1"), (Set{"01", "31", "32"}));
  EXPECT_EQ(holders("D2"), (Set{"01", "33"}));
  // Nobody requests item 3, so not even the root holds it: the tree starts with -1 in each D
  // column, and holders counts states from 0 up.
  EXPECT_EQ(holders("D3"), Set{});
}

TEST_F(PlacementTest, CommonParentGoesToTheGrandfatherForABusyCousin) {
  // 41 and 43 are cousins (fathers 31 and 32 under 21).
  struct Case {
    int cousin_requests;
    int seuil_cousins;
    Set expected;
  };
  // The cousin must exceed the threshold: 3 > 2 moves the replica up to 21, while 3 > 3 and 0 > 0
  // leave it on father 31. In the last case 43 is potential itself, yet 21 serves both and 32 gets
  // nothing.
  const Case cases[] = {
      {3, 2, {"01", "21"}}, {3, 3, {"01", "31"}}, {0, 0, {"01", "31"}}, {7, 5, {"01", "21"}}};
  for (const Case& c : cases) {
    // The tree is not rewritten between cases, so a run must also drop the replicas of the one
    // before: the second case expects 31 without the first one's 21.
    db().exec("delete from demande; delete from interrog;");
    add("41", "1", 6);
    add("42", "1", 8);  // brother: treated by 41's pass
    if (c.cousin_requests) add("43", "1", c.cousin_requests);
    finish_workload();
    simuler_commun(bd(), c.seuil_cousins);
    EXPECT_EQ(holders("D1"), c.expected) << c.cousin_requests << " > " << c.seuil_cousins;
    EXPECT_EQ(value_int(db().scalar("select count(*) from client_pot where Trouv<>'1'")), 0);
  }
  EXPECT_THROW(simuler_commun(bd(), 6), UserError) << "above Seuil";
}

// Common parent marks the client_pot rows of the items it treats and leaves
// the others as they were, a missing mark included.
TEST_F(PlacementTest, CommonParentMarksOnlyTheRowsOfItsItems) {
  add("41", "1", 6);
  add("43", "2", 7);
  finish_workload();
  for (const char* other : {"'0'", "NULL", "'1'"}) {
    db().exec("delete from client_pot where Dt='7'");
    // No row of demande or interrog names item 7, so the run has no reason to treat this
    // client_pot row.
    db().exec(
        std::string("insert into client_pot (Debut, Rw, Client, Dt, Trouv) values (900, '0', '45', '7', ") +
        other + ")");
    db().exec("update client_pot set Trouv=null where Dt='2' and Debut=(select min(Debut) from client_pot)");
    simuler_commun(bd(), 2);
    // "is not" also counts a NULL mark, which <> would pass over.
    EXPECT_EQ(value_int(db().scalar("select count(*) from client_pot where Dt<>'7' and Trouv is not '1'")), 0)
        << other;
    // quote() returns the value as an SQL literal, quotes included and NULL as a word, so it
    // compares directly with the text inserted above.
    EXPECT_EQ(value_text(db().scalar("select quote(Trouv) from client_pot where Dt='7'")), other);
  }
}

TEST_F(PlacementTest, SuggestedCousinsThresholdAndItsPrompt) {
  bd().settings.Seuil = 10;
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 4; ++k)
      add("4" + std::to_string(c % 6 + 1) + (c >= 6 ? "" : ""), std::to_string(k + 1), 0);
  // 240 requests from 8 requesters over 4 items: m = 7.5 -> 8, suggestion 9.
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 30; ++k)
      db().exec("insert into demande (Debut, RW, Client, Dt) values (?, '0', ?, ?)",
                {std::int64_t{k}, "c" + std::to_string(c), std::to_string(k % 4 + 1)});
  bd().rebuild_nb_donne();
  // Seuil caps the suggestion of 9: 10 leaves it alone, 8 and 3 replace it.
  EXPECT_EQ(suggested_seuil_cousins(db(), 10), 9);
  EXPECT_EQ(suggested_seuil_cousins(db(), 8), 8);
  EXPECT_EQ(suggested_seuil_cousins(db(), 3), 3);

  RecordingUserPort port;
  bd().set_ui(port);
  // 11 is above Seuil 10 and is refused; the empty answer keeps that 11 as default and is refused
  // too; 10 equals Seuil and is accepted, hence three prompts.
  port.answers = {std::string("11"), std::nullopt, std::string("10")};
  EXPECT_EQ(demander_seuil_cousins(bd()), 10);
  ASSERT_EQ(port.prompts.size(), 3u);
  EXPECT_EQ(port.prompts[0], "Le seuil des clients potentiels=10. Le seuil suggéré=");
  EXPECT_EQ(bd().ctx.seuil_cousins, 10);
  // A negative answer is asked again with itself as the default, as one above Seuil.
  port.prompts.clear();
  port.answers = {std::string("-1"), std::nullopt, std::string("12"), std::string("0")};
  EXPECT_EQ(demander_seuil_cousins(bd()), 0);
  EXPECT_EQ(port.prompts.size(), 4u);
  EXPECT_EQ(bd().ctx.seuil_cousins, 0);
  // Text that is no number throws instead of prompting again, and the threshold of 0 accepted
  // before stays in ctx.
  port.answers = {std::string("huit")};
  EXPECT_THROW(demander_seuil_cousins(bd()), ConversionError);
  EXPECT_EQ(bd().ctx.seuil_cousins, 0);
}

// Whatever stops or fails a run, demande and interrog keep exactly their rows.
TEST_F(PlacementTest, RequestTablesKeepTheirRows) {
  add("41", "1", 4, 4);
  add("43", "2", 7, 1);
  add("45", "3", 2);
  finish_workload();
  // -1 serves as a marker: a column still negative after a run was not written by it.
  db().exec("update interrog set Repcas=-1, Repcli=-1, Repper=-1, Repanc=-1, Repale=-1");
  // By default rows reads only Debut, RW, Client and Dt, so the result columns may change without
  // failing these comparisons.
  const auto demande = rows("demande"), interrog = rows("interrog");
  auto same = [&](const char* what) {
    EXPECT_EQ(rows("demande"), demande) << what;
    EXPECT_EQ(rows("interrog"), interrog) << what;
  };
  for (int rowa : {0, 1}) {
    bd().settings.Rowa = rowa;
    simuler_cascade(bd());
    simuler_client(bd());
    simuler_commun(bd(), 2);
    simuler_ancetre(bd(), false);
    simuler_brute(bd());
    same("normal runs");
    EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Repcas<0 or Repanc<0 or Repale<0")),
              0);
    EXPECT_EQ(value_int(db().scalar("select count(*) from interrog_sauv")), 0);
    EXPECT_EQ(value_int(db().scalar("select count(*) from demande_sauv")), 0);
  }
  // Silent stop: no potential client.
  db().exec("update interrog set Repcas=-1");
  db().exec("delete from client_pot");
  CommandResult r = simuler_cascade(bd());
  EXPECT_TRUE(r.outcome.stopped);
  same("silent stop");
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Repcas<>-1")), 0) << "nothing copied";
  // Refills client_pot, as the runs below would otherwise stop silently before reaching the
  // failure.
  finish_workload();
  // A failure in the middle of the run: a zero bandwidth on a path priced for item 2.
  db().exec("update distrib set Bande=0 where Noeud='11'");
  const auto before = rows("interrog", "Debut, RW, Client, Rep, Repcas, Repanc, Repale");
  // rows sorts by Debut, RW and Client, names distrib lacks, so its columns are aliased to them.
  const auto distrib = rows("distrib", "Ordre as Debut, Noeud as RW, D1 as Client, D2, D3, Dest");
  for (int rowa : {0, 1}) {
    bd().settings.Rowa = rowa;
    EXPECT_THROW(simuler_cascade(bd()), UserError);
    EXPECT_THROW(simuler_ancetre(bd(), false), UserError);
    EXPECT_THROW(simuler_brute(bd()), UserError);
  }
  same("failure");
  EXPECT_EQ(rows("interrog", "Debut, RW, Client, Rep, Repcas, Repanc, Repale"), before)
      << "no partial result";
  EXPECT_EQ(rows("distrib", "Ordre as Debut, Noeud as RW, D1 as Client, D2, D3, Dest"), distrib);
}

TEST_F(PlacementTest, SeuilZeroStopsTheCascadeWithAMessage) {
  add("41", "1", 9);
  finish_workload();
  // Set only after finish_workload, so client 41 is already potential with 9 requests and the run
  // gets past the check for an empty client_pot.
  bd().settings.Seuil = 0;
  EXPECT_THROW(simuler_cascade(bd()), UserError);
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Repcas is not null")), 0);
}

TEST_F(PlacementTest, ItemWithoutReplicaIsRefused) {
  add("41", "1", 2);
  add("42", "2", 2);
  finish_workload();
  // Gives item 1 a holder while D2 stays at -1 on each node. The check below then shows that item
  // 1's requests get no result either.
  db().exec("update distrib set D1=0 where Noeud='21'");
  EXPECT_THROW(simuler_brute(bd()), UserError);  // item 2 has no replica
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Repale is not null")), 0);
}

}  // namespace
}  // namespace taviron
