/*
 * Drives a whole read campaign: it asks for the maximum, prices the unchanged state as scenario 0,
 * then turns randomly drawn reads into writes and has the module price the result, scenario after
 * scenario. The pools hold row positions, so they are filled from the frame's rows only after
 * phase 1 has built the frame. The module's flags link the draws to suite2: they are cleared
 * before each scenario and set for each item drawn. Each scenario has its own transaction, so a
 * failure leaves the earlier ones committed.
 */
#include "campaigns/read_campaign.h"

#include <cmath>
#include <map>

#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/ranked_pool.h"
#include "store/value.h"
#include "strategies/strategy_commands.h"

namespace taviron {

// default_text must itself parse as a whole number: a cancelled box is read as that text, and
// anything unparsable asks again.
int ask_whole_number(Tbd& bd, const std::string& caption, const std::string& default_text) {
  for (;;) {
    std::optional<std::string> answer = bd.ui().input(caption, "", default_text);
    if (auto n = parse_int(answer.value_or(default_text))) return *n;
  }
}

// For example 100 reads over 8 items with nb_ecr 3 give 100 / 24 = 4.17, hence 4. The product is
// formed in double, so it cannot overflow int; items and nb_ecr must not be 0.
int scenarios_for(int campaign_max, int items, int nb_ecr) {
  return static_cast<int>(
      std::trunc(static_cast<double>(campaign_max) / (static_cast<double>(items) * nb_ecr)));
}

void with_campaign_display(UserPort& ui, int maximum, const std::function<void()>& campaign) {
  ui.campaign_begin(maximum, kProgressText);
  try {
    campaign();
  } catch (...) {
    ui.campaign_end();
    throw;
  }
  ui.campaign_end();
}

namespace {

// The reads a draw may take, by item and all together, over positions of
// the pool's rows in key order.
class ReadPools {
 public:
  // Every pool, the common one and those by item, spans the same size_ positions, so an index
  // drawn from one means the same row in the others.
  ReadPools(std::size_t size) : all_(size, false), size_(size) {}
  void add(std::size_t i, const std::string& dt) {
    all_.show(i);
    item(dt).show(i);
  }
  // Must hide the read in both pools, or one drawn through its item could be drawn again through
  // the common pool.
  void remove(std::size_t i, const std::string& dt) {
    all_.hide(i);
    item(dt).hide(i);
  }
  RankedPool& all() { return all_; }
  // An item without reads gets a pool with nothing visible on first use, which the caller takes as
  // the sign to fall back on all().
  RankedPool& item(const std::string& dt) { return by_item_.try_emplace(dt, size_, false).first->second; }

 private:
  RankedPool all_;
  std::size_t size_;
  std::map<std::string, RankedPool> by_item_;
};

}  // namespace

ReadPool read_pool(const Tbd& bd) { return bd.settings.Pot != 0 ? ReadPool::demande : ReadPool::client_pot; }

int campaign_reads(Tbd& bd, ReadPool source) {
  const char* count_sql = source == ReadPool::demande ? "select count(*) from demande where RW='0'"
                                                      : "select count(*) from client_pot where Rw='0'";
  return static_cast<int>(value_int(bd.db().scalar(count_sql)));
}

CampaignOutcome run_read_campaign(Tbd& bd, ReadCampaignModule& module, ReadPool source,
                                  const CampaignListener& on_progress) {
  const int items = static_cast<int>(bd.data_items().size());
  const int nb_ecr = bd.settings.Nb_ecr;
  // With either at 0 the draw loops below would have no turn, changed would never grow and the
  // campaign would not end.
  if (items == 0 || nb_ecr < 1)
    throw UserError("La campagne ne peut pas avancer : aucune donnée demandée ou aucune lecture à changer");
  Database& db = bd.db();
  // The number of reads the campaign may change, then the maximum asked.
  const int reads = campaign_reads(bd, source);
  int campaign_max = ask_whole_number(bd, kMaxRequetesCaption, std::to_string(reads));
  while (reads < campaign_max)
    campaign_max = ask_whole_number(bd, kMaxRequetesCaption, std::to_string(reads));

  CampaignOutcome out;
  out.progress_maximum = module.progress_maximum(campaign_max, items, nb_ecr);
  if (on_progress) on_progress(out);
  with_campaign_display(bd.ui(), out.progress_maximum, [&] {
    // Declared outside the block because the frame is built inside the first transaction but
    // serves every later scenario.
    std::optional<CampaignFrame> frame;
    {
      Transaction tx(db);
      frame.emplace(bd, protocol_of(bd.settings.Rowa));
      module.suite1(*frame);
      frame->capture_stored(module.columns());
      frame->commit_scenario(tx, 0);
    }
    // Comes after the commit, so a scenario that fails to commit never reaches save_scenario.
    frame->save_scenario(0);
    out.scenarios.push_back(frame->summary(0, 0, module.columns()));
    if (on_progress) on_progress(out);

    // The pool of reads, in the key order of its table.
    std::size_t size = 0;
    ReadPools pools(0);
    std::vector<Interned> dts;
    if (source == ReadPool::demande) {
      const auto& rows = frame->demande();
      size = rows.size();
      pools = ReadPools(size);
      for (std::size_t i = 0; i < size; ++i) {
        dts.push_back(rows[i].dt);
        if (rows[i].rw == "0") pools.add(i, rows[i].dt);
      }
    } else {
      // Here position i stands for pot row order[i], not row i; the draw below goes back through
      // pot_order() for the same reason.
      const auto& order = frame->pot_order();
      size = order.size();
      pools = ReadPools(size);
      const auto& pot = frame->run().client_pot();
      for (std::size_t i = 0; i < size; ++i) {
        const PotRow& p = pot[order[i]];
        dts.push_back(p.dt);
        if (p.rw == "0") pools.add(i, p.dt);
      }
    }

    ChangedItems& flags = module.changed_items();
    int n = 0, changed = 0;
    // The maximum is tested between scenarios only, so a scenario once begun makes all its draws.
    // With 8 items, nb_ecr 3 and a maximum of 100, four scenarios change 96 reads and a fifth goes
    // up to 120 if enough reads remain.
    while (changed < campaign_max && pools.all().visible() > 0) {
      ++n;
      flags.fill(false);
      bd.random.reseed_from_clock();
      Transaction tx(db);
      for (int rep = 0; rep < nb_ecr; ++rep) {
        for (int k = 1; k <= items; ++k) {
          // Items are numbered from 1 and each gets one draw per turn; when its own reads are used
          // up, the draw is taken from the reads of any item, which keeps the scenario at items x
          // nb_ecr changes while reads last.
          RankedPool* pool = &pools.item(std::to_string(k));
          if (pool->visible() == 0) pool = &pools.all();
          // Leaves the inner loop only; the remaining turns of rep stop here at once, and the
          // scenario is still priced with the changes already made.
          if (pool->visible() == 0) break;
          ++changed;
          // The random rank counts only reads still visible, and kth turns it into a row position,
          // so no read is drawn twice in a campaign.
          std::size_t i = pool->kth(bd.random.uniform(pool->visible()));
          std::string dt = source == ReadPool::demande ? frame->change_demande(i)
                                                       : frame->change_pot(frame->pot_order()[i]);
          set_flag(flags, dt);
          pools.remove(i, dts[i]);
        }
      }
      module.suite2(*frame);
      frame->write_scenario();
      frame->commit_scenario(tx, n);
      frame->save_scenario(n);
      out.scenarios.push_back(frame->summary(n, changed, module.columns()));
      if (on_progress) on_progress(out);
    }
    {
      // The closing work gets a transaction of its own, with -1 where the scenarios pass their
      // number.
      Transaction tx(db);
      frame->finish();
      frame->commit_scenario(tx, -1);
    }
    // The loop can stop early when reads run out, so the bar is put at its end explicitly.
    bd.ui().campaign_position(out.progress_maximum);
  });
  return out;
}

}  // namespace taviron
