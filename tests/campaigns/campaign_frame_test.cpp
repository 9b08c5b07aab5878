// CampaignFrame's rows as the store receives them: a row written again keeps
// every value it was not given (a request kind of another text, the
// result columns the campaign does not fill, their types), and the means it
// reports are the engine's over what it wrote.
#include "campaigns/campaign_frame.h"

#include <gtest/gtest.h>

#include "campaigns/campaign_fixture.h"
#include "store/errors.h"

namespace taviron::test {
namespace {

class FrameRows : public CampaignTest {
 protected:
  void SetUp() override {
    CampaignTest::SetUp();
    for (const char* dt : {"1", "2"}) {
      demand("41", dt, 6, 2);
      demand("44", dt, 4, 1);
      demand("46", dt, 3);
    }
    apply();
  }
  static constexpr const char* kFirstRow = "rowid=(select min(rowid) from interrog where Client=?)";
  // fields (an expression over them) of the first interrog row of a client.
  std::string first_row(const std::string& fields, const std::string& client) {
    return value_text(db().scalar("select " + fields + " from interrog where " + kFirstRow, {client}));
  }
};

// Rows given odd values before the campaign reads them; pricing every item
// then writes every row again (Rep and Dest were empty).
TEST_F(FrameRows, ARowWrittenAgainKeepsWhatItWasNotGiven) {
  struct Case {
    const char* name;
    const char* client;
    const char* set;     // applied to the first row of that client
    const char* quoted;  // its fields that must keep their value and type
  };
  const std::vector<Case> cases = {
      {"a request kind of another text", "44", "RW='x'", "quote(RW)"},
      {"columns the campaign does not fill, text and null", "46", "Repopt='z', Repale=NULL",
       "quote(Repopt) || '|' || quote(Repale)"},
      {"numbers in columns it does not fill", "41", "Repcli=7, Transfert=3.5",
       "quote(Repcli) || '|' || quote(Transfert)"},
  };
  for (const Case& c : cases)
    db().exec(std::string("update interrog set ") + c.set + " where " + kFirstRow, {std::string(c.client)});
  std::vector<std::string> before;
  for (const Case& c : cases) before.push_back(first_row(c.quoted, c.client));

  CampaignFrame frame(bd(), Protocol::Rowa);
  frame.run().initialiser();
  const ResultColumn repcas = result_column("Repcas");
  frame.capture_stored({repcas});
  frame.reevaluer(repcas, nullptr);
  {
    Transaction tx(db());
    frame.write_scenario();
    tx.commit();
  }

  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(first_row(cases[k].quoted, cases[k].client), before[k]);
    EXPECT_EQ(first_row("typeof(Dest)", cases[k].client), "text") << "the row was written again";
  }
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Repcas is not Rep")), 0);
  EXPECT_EQ(value_int(db().scalar("select count(*) from interrog where Dest is null")), 0);
}

// The means reported are the engine's over the rows written, all of them and
// those marked Pot "1", as the frame writes its rows a second time.
TEST_F(FrameRows, MeansAreTheEnginesOverTheRowsWritten) {
  CampaignFrame frame(bd(), Protocol::Rowa);
  frame.run().initialiser();
  const ResultColumn repcas = result_column("Repcas");
  frame.capture_stored({repcas});
  EXPECT_EQ(frame.average(repcas), std::nullopt) << "nothing priced yet";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round == 1) {
      frame.run().begin_item("1");
      frame.run().set_state(0, 0, 0);  // one more holder of item 1
    }
    frame.reevaluer(repcas, nullptr);
    Transaction tx(db());
    frame.write_scenario();
    tx.commit();
    for (bool pot : {false, true}) {
      Value v = db().scalar(std::string("select avg(Repcas) from interrog") + (pot ? " where Pot='1'" : ""));
      ASSERT_FALSE(is_null(v));
      EXPECT_EQ(frame.average(repcas, pot), value_float(v)) << (pot ? "Pot 1" : "every row");
    }
  }
  EXPECT_THROW(frame.average(result_column("Repcli")), StoreError) << "a column the campaign does not hold";
}

}  // namespace
}  // namespace taviron::test
