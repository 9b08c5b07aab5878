// Node positions: levels spread over view_width, clients at least 64 pixels
// apart, rows 100 pixels apart; the layout is stable.
#include <gtest/gtest.h>

#include "structure/distrib_p.h"
#include "support/fixtures.h"
#include "support/structures.h"

namespace taviron {
namespace {

// Checks the X and Y that building a tree gives its nodes. X depends on the node's place in its
// level and on view_width, which itself grows when the clients need more room, while Y depends on
// the level alone. The cases cover a window with room to spare, one that is too narrow, and a
// layout repeated on its own result.
class LayoutTest : public test::StoreTest {
 protected:
  std::vector<int> xs(char level) {
    std::vector<int> out;
    Statement st = db().prepare("select X from distrib where substr(Noeud,1,1)=? order by Ordre");
    st.bind(1, std::string(1, level));
    while (st.step()) out.push_back(static_cast<int>(st.column_int(0)));
    return out;
  }
};

TEST_F(LayoutTest, SixteenClientsInAWindowOf1280) {
  test::generate_structure(bd(), {4, {0}, false, 1280});
  EXPECT_EQ(bd().ctx.view_width, 1232);
  auto clients = xs('4');
  ASSERT_EQ(clients.size(), 16u);
  // 16 clients leave 15 gaps, and 1232/15 = 82 in whole pixels.
  for (std::size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(clients[i], 4 + 82 * static_cast<int>(i));
  EXPECT_EQ(clients.back(), 1234);
  // Inner levels keep a margin on both sides: 8 nodes make 9 gaps of 1232/9 = 136, and the lone
  // root sits at 1232/2 = 616.
  EXPECT_EQ(xs('3'), (std::vector<int>{136, 272, 408, 544, 680, 816, 952, 1088}));
  EXPECT_EQ(xs('0'), (std::vector<int>{616}));
  EXPECT_EQ(value_int(db().scalar("select Y from distrib where Noeud='01'")), 4);
  EXPECT_EQ(value_int(db().scalar("select count(*) from distrib where substr(Noeud,1,1)='4' and Y=404")), 16);
}

TEST_F(LayoutTest, ManyClientsWidenTheViewPastTheWindow) {
  Tdistrib_f form(bd());
  bd().ctx.view_width = 1024;
  form.leave_level_count("2");
  form.build_levels();
  db().exec("update niveau set Nb_noeud=40 where Niveau=2");
  form.distribute_nodes();
  form.distribute_replicas();
  form.finish();
  // 1024/39 would leave 26 pixels between clients, so the minimum of 64 applies and the view
  // becomes 39*64 = 2496.
  EXPECT_EQ(bd().ctx.view_width, 2496);
  auto clients = xs('2');
  ASSERT_EQ(clients.size(), 40u);
  EXPECT_EQ(clients[1] - clients[0], 64);
}

TEST_F(LayoutTest, RunningTheLayoutAgainChangesNothing) {
  test::generate_structure(bd(), {5, {0, 2}});
  auto before = xs('5');
  db().exec("update distrib set X=0, Y=0");
  // Clearing the positions first proves they are computed anew. The second call starts from the
  // first one's result and must not shift anything.
  Tdistrib_f::distr_pixel(bd());
  EXPECT_EQ(xs('5'), before);
  Tdistrib_f::distr_pixel(bd());
  EXPECT_EQ(xs('5'), before);
  EXPECT_EQ(value_int(db().scalar("select Y from distrib where Noeud='51'")), 504);
}

}  // namespace
}  // namespace taviron
