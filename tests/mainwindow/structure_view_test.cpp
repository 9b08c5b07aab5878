// The structure view and its hand edits: hints, panels, father lines, drag
// rules, replica moves and the popup.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "mainwindow/structure_edit_p.h"
#include "mainwindow/tree_view_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "structure/distrib_p.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

using test::TreeNode;

// 01 -> 11, 12; 11 -> 21 (only child); 12 -> 22, 23; 21 -> 31, 32;
// 22 -> 33, 34, 35. Item 1 on 12 and 33.
class EditTest : public test::StoreTest {
 protected:
  // Nodes are written clients first and the root last, and the panels come back in that order: 33
  // is panels[2], 11 is panels[8], 12 is panels[9] and 01 is panels[10]. Tests below rely on these
  // indexes, so inserting a node shifts them.
  EditTest() {
    test::write_tree(db(),
                     {{"31", "21", 100},
                      {"32", "21", 100},
                      {"33", "22", 100, {0, -1, -1, -1}},
                      {"34", "22", 100},
                      {"35", "22", 100},
                      {"21", "11", 200},
                      {"22", "12", 200},
                      {"23", "12", 200},
                      {"11", "01", 400},
                      {"12", "01", 400, {0, -1, -1, -1}},
                      {"01", "01", 1000}},
                     3);
    // Fixes where each level starts and how far apart its nodes are: clients start at 4 with steps
    // of 64, the other levels at 50 with steps of 100. The fifth client is thus at 4 + 4 x 64 =
    // 260.
    db().exec(
        "update niveau set Initial=case Niveau when 3 then 4 else 50 end, "
        "Decalage=case Niveau when 3 then 64 else 100 end");
  }
  // The edit functions take the Ordre of a node; this lets the tests go on naming nodes by their
  // Noeud.
  int ordre(const std::string& noeud) {
    return static_cast<int>(value_int(db().scalar("select Ordre from distrib where Noeud=?", {noeud})));
  }
  std::string pere(const std::string& noeud) {
    return value_text(db().scalar("select Pere from distrib where Noeud=?", {noeud}));
  }
  // 0 means that the node holds item 1, -1 that it does not.
  int d1(const std::string& noeud) {
    return static_cast<int>(value_int(db().scalar("select D1 from distrib where Noeud=?", {noeud})));
  }
  // The holder chosen for this client by the last lookup, so a changed value shows that the lookup
  // ran again.
  std::string dest(const std::string& client) {
    return value_text(db().scalar("select Dest from distrib where Noeud=?", {client}));
  }
  // No target stands for a drop that lands on no panel.
  EditOutcome drop(const std::string& dragged, const std::optional<std::string>& target) {
    return drop_node(bd(), ordre(dragged), target ? std::optional<int>(ordre(*target)) : std::nullopt);
  }
};

TEST(HintTest, BandwidthAndWriteCount) {
  struct Case {
    const char* noeud;
    int bande;
    bool red;
    const char* writes;
    std::string hint;
  };
  // From 1000 on the bandwidth is shown in GB/S, so 999 stays in MB/S and 2000 becomes 2. The root
  // shows no bandwidth, and the write count appears only on red panels, even when it is 0.
  const Case cases[] = {
      {"21", 2000, false, "0", "2 GB/S "},
      {"21", 400, false, "0", "400 MB/S "},
      {"21", 1000, false, "0", "1 GB/S "},
      {"21", 999, false, "0", "999 MB/S "},
      {"21", 400, true, "7", "400 MB/S \rData V7"},
      {"01", 1000, true, "0", "\rData V0"},
      {"01", 1000, false, "0", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(node_hint(c.noeud, c.bande, c.red, c.writes), c.hint) << c.noeud << " " << c.bande;
}

// A panel name is an "a" followed by digits up to its end. Another letter, no digits or a trailing
// character gives -1, which is no valid Ordre.
TEST(PanelNameTest, OrdreFromName) {
  EXPECT_EQ(ordre_of_panel("a17"), 17);
  EXPECT_EQ(ordre_of_panel("a"), -1);
  EXPECT_EQ(ordre_of_panel("b3"), -1);
  EXPECT_EQ(ordre_of_panel("a3x"), -1);
}

TEST_F(EditTest, DessinerShowsPanelsLinesAndWritesOfItemOne) {
  // The layout has to run before the drawing here, because the positions checked below come from
  // it. The other drawing tests look only at colours and hints and do without it.
  Tdistrib_f::distr_pixel(bd());
  // 7 writes of item 1, plus reads and writes of item 2 that must not count.
  for (int t = 0; t < 7; ++t)
    db().exec("insert into interrog (Debut, RW, Client, Dt) values (?, '1', '31', '1')", {std::int64_t{t}});
  db().exec("insert into interrog (Debut, RW, Client, Dt) values (1, '0', '31', '1')");
  db().exec("insert into interrog (Debut, RW, Client, Dt) values (1, '1', '32', '2')");

  TreePicture pic = dessiner(bd());
  ASSERT_EQ(pic.panels.size(), 11u);
  const NodePanel& first = pic.panels[0];
  EXPECT_EQ(first.name, "a1");
  EXPECT_EQ(first.caption, "31");
  EXPECT_EQ(first.x, 4);
  EXPECT_EQ(first.y, 304);
  EXPECT_FALSE(first.has_popup);
  const NodePanel& n12 = pic.panels[9];
  EXPECT_EQ(n12.caption, "12");
  EXPECT_TRUE(n12.red);
  EXPECT_TRUE(n12.has_popup);
  EXPECT_EQ(n12.hint, "400 MB/S \rData V7");
  const NodePanel& root = pic.panels[10];
  EXPECT_EQ(root.caption, "01");
  EXPECT_FALSE(root.red);
  EXPECT_EQ(root.hint, "");
  EXPECT_TRUE(pic.panels[2].red);  // 33, a client holding item 1
  EXPECT_FALSE(pic.panels[2].has_popup);

  // One line per node, from its corner to its father's; the root's has no length.
  ASSERT_EQ(pic.lines.size(), 11u);
  // Lines are found by their starting point, not by index. The flags prove that both were met, as
  // the checks inside the loop would otherwise be skipped in silence.
  bool found_31 = false, found_root = false;
  for (const FatherLine& l : pic.lines) {
    if (l.x1 == 4 + 8 && l.y1 == 304 + 8) {  // 31 -> 21 (first of level 2, at 50)
      EXPECT_EQ(l.x2, 50 + 8);
      EXPECT_EQ(l.y2, 204 + 8);
      found_31 = true;
    }
    // Only the root is on the top row, at y 4. As its own father it gets a line whose two ends
    // coincide.
    if (l.y1 == 4 + 8) {
      EXPECT_EQ(l.x1, l.x2);
      EXPECT_EQ(l.y1, l.y2);
      found_root = true;
    }
  }
  EXPECT_TRUE(found_31);
  EXPECT_TRUE(found_root);
}

TEST_F(EditTest, DessinerFollowsItemOneWhateverTheLastColumn) {
  // Node 11 now holds item 2 and the shared current column says D2. A drawing that read that
  // column would turn 11 red and leave 12 uncoloured.
  db().exec("update distrib set D2=0 where Noeud='11'");
  bd().ctx.cur_data_col = "D2";
  TreePicture pic = dessiner(bd());
  EXPECT_FALSE(pic.panels[8].red);  // 11
  EXPECT_TRUE(pic.panels[9].red);   // 12
}

TEST_F(EditTest, DessinerDrawsTheReplicasAndWritesOfTheItemAsked) {
  db().exec("update distrib set D3=0 where Noeud in ('11', '23')");
  for (int t = 0; t < 5; ++t)
    db().exec("insert into interrog (Debut, RW, Client, Dt) values (?, '1', '31', '1')", {std::int64_t{t}});
  db().exec("insert into interrog (Debut, RW, Client, Dt) values (7, '1', '32', '3')");
  db().exec("insert into interrog (Debut, RW, Client, Dt) values (8, '1', '34', '3')");
  db().exec("insert into interrog (Debut, RW, Client, Dt) values (9, '0', '34', '3')");
  struct Case {
    int item;
    std::set<std::string> red;
    const char* writes;
  };
  // Item 3 has two writes and one read, so it shows 2. Items 2 and 4 have no holder, so no panel
  // is red and their write count is never compared.
  const Case cases[] = {{1, {"12", "33"}, "5"}, {2, {}, "0"}, {3, {"11", "23"}, "2"}, {4, {}, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.item));
    std::set<std::string> red;
    for (const NodePanel& p : dessiner(bd(), c.item).panels) {
      if (!p.red) continue;
      red.insert(p.caption);
      // The first digit of the name is the level, which gives the bandwidth set in the fixture:
      // 400, 200 or 100. The root never gets here, as it holds none of the items.
      EXPECT_EQ(p.hint, bandwidth_text(p.caption, p.caption[0] == '1'   ? 400
                                                  : p.caption[0] == '2' ? 200
                                                                        : 100) +
                            "\rData V" + c.writes)
          << p.caption;
    }
    EXPECT_EQ(red, c.red);
  }
  // The values just outside 1 to 4, and a negative one. The error must be a UserError that names
  // the range; any other exception leaves the loop and fails the test.
  for (int item : {0, 5, -1}) {
    try {
      dessiner(bd(), item);
      ADD_FAILURE() << "item " << item << " drawn";
    } catch (const UserError& e) {
      EXPECT_NE(std::string(e.what()).find("données 1 à 4"), std::string::npos) << e.what();
    }
  }
}

TEST_F(EditTest, ChangeOfFatherRules) {
  struct Case {
    const char* dragged;
    std::optional<std::string> target;
    const char* father_after;
    bool redraw;
  };
  // Only a drop on a node of the level just above, by a node that is not its father's only child,
  // changes the father. Each other case breaks one of these conditions.
  const Case cases[] = {
      {"35", "21", "21", true},   // 22 keeps 33 and 34
      {"21", "12", "11", false},  // the only child of 11
      {"35", "11", "22", false},  // two levels up
      {"35", "34", "22", false},  // same level
      {"22", "33", "12", false},  // downwards
      {"35", std::nullopt, "22", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target.value_or("nothing"));
    EditOutcome out = drop(c.dragged, c.target);
    EXPECT_EQ(pere(c.dragged), c.father_after);
    EXPECT_EQ(out.redraw, c.redraw);
    EXPECT_EQ(out.changed, c.redraw);
    // The first case moves 35 under 21. Later cases expect it under 22, so it is put back after
    // each one.
    db().exec("update distrib set Pere='22' where Noeud='35'");
  }
}

TEST_F(EditTest, ChangeOfFatherLaysOutAndLooksUpAgain) {
  // Positions are zeroed so that the coordinates read afterwards can only come from a new layout.
  db().exec("update distrib set X=0, Y=0");
  bd().ctx.cur_data_col = "D1";
  // Under 21, node 35 climbs through 11 to the root and comes down to 12, the first holder of item
  // 1 on its way, where the path ends.
  EditOutcome out = drop("35", "21");
  ASSERT_TRUE(out.redraw);
  // Layout ran: 35 is the fifth client.
  EXPECT_EQ(value_int(db().scalar("select X from distrib where Noeud='35'")), 4 + 4 * 64);
  EXPECT_EQ(value_int(db().scalar("select Y from distrib where Noeud='35'")), 304);
  // Lookup ran with the new father: 35 reaches 33 through 21, 11, 01, 12, 22 now.
  EXPECT_EQ(value_text(db().scalar("select Chemin from distrib where Noeud='35'")), "35-21-11-01-12");
}

TEST_F(EditTest, PendingMoveCarriesTheReplica) {
  // Only notes the node's Ordre, as text, in the shared context. The replica itself is carried by
  // the drop that follows, and that drop clears the note.
  deplacer(bd(), ordre("12"));
  EXPECT_EQ(bd().ctx.move_source, std::to_string(ordre("12")));
  EditOutcome out = drop("12", "11");
  EXPECT_TRUE(out.changed);
  // The shape of the tree is unchanged, so instead of a full redraw the outcome lists the two
  // panels to recolour, the new holder first.
  EXPECT_FALSE(out.redraw);
  EXPECT_EQ(d1("11"), 0);
  EXPECT_EQ(d1("12"), -1);
  EXPECT_EQ(out.recolour, (std::vector<PanelColour>{{ordre("11"), true}, {ordre("12"), false}}));
  EXPECT_TRUE(bd().ctx.move_source.empty());
  EXPECT_EQ(pere("12"), "01");
  EXPECT_EQ(dest("31"), "11");  // lookup ran
}

TEST_F(EditTest, PendingMoveRefusedTargetsDropTheMove) {
  struct Case {
    const char* source;
    const char* dragged;
    const char* target;
  };
  // In the last case, dropping 35 on 21 would be a valid change of father with no move pending.
  // While one is pending, it only cancels the move.
  const Case cases[] = {
      {"12", "12", "34"},  // a client
      {"12", "12", "33"},  // a red client
      {"33", "33", "12"},  // a red node
      {"12", "35", "21"},  // another node dragged: no move, no father change
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + ": " + c.dragged + " onto " + c.target);
    // Set again for each case, since even a refused drop clears the pending move.
    deplacer(bd(), ordre(c.source));
    EditOutcome out = drop(c.dragged, c.target);
    EXPECT_FALSE(out.changed);
    EXPECT_TRUE(bd().ctx.move_source.empty());
    EXPECT_EQ(d1("12"), 0);
    EXPECT_EQ(d1("33"), 0);
    EXPECT_EQ(d1("34"), -1);
    EXPECT_EQ(d1("21"), -1);
    EXPECT_EQ(pere("35"), "22");
  }
}

TEST_F(EditTest, CreerAndSupprimer) {
  // 21 is the father of 31, so the new replica becomes that client's nearest. Once it is removed,
  // 31 goes back to 12.
  EditOutcome out = creer(bd(), ordre("21"));
  EXPECT_EQ(d1("21"), 0);
  EXPECT_EQ(out.recolour, (std::vector<PanelColour>{{ordre("21"), true}}));
  EXPECT_EQ(dest("31"), "21");

  out = supprimer(bd(), ordre("21"));
  EXPECT_EQ(d1("21"), -1);
  EXPECT_EQ(out.recolour, (std::vector<PanelColour>{{ordre("21"), false}}));
  EXPECT_EQ(dest("31"), "12");
}

TEST_F(EditTest, CreerWithoutAnyHolderGivesZero) {
  // Clears every holder first, so creer() finds no replica of item 1 anywhere and must still store
  // 0.
  db().exec("update distrib set D1=-1");
  creer(bd(), ordre("11"));
  EXPECT_EQ(d1("11"), 0);
}

TEST_F(EditTest, SupprimerNeverTakesTheLastHolder) {
  // Of the two holders, 33 can be removed because 12 remains. Then 12 is the last one and is
  // refused: without it no client would have a holder to reach.
  supprimer(bd(), ordre("33"));
  ASSERT_EQ(d1("33"), -1);
  EditOutcome out = supprimer(bd(), ordre("12"));
  EXPECT_FALSE(out.changed);
  EXPECT_TRUE(out.recolour.empty());
  EXPECT_EQ(d1("12"), 0);
}

// A panel without the replica offers one action and a red one the other two, so an action is never
// enabled for both colours.
TEST(PopupTest, ItemsFollowThePanelColour) {
  EXPECT_EQ(popup_states(false), (PopupStates{true, false, false}));
  EXPECT_EQ(popup_states(true), (PopupStates{false, true, true}));
}

}  // namespace
}  // namespace taviron
