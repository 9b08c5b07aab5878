// CampaignFrame: the in-memory state of one automatic campaign, built on a
// RunFrame — the workload in key order, the placements the campaign saved,
// the result columns the campaign fills for every interrog row, and which
// rows differ from what the store last received — so that a scenario
// re-prices only its changed items and writes only the rows that differ,
// once, with its scenario file. Auto_strateg_p, Auto_placem_p and
// Auto_chang_p drive it. The rows are held compactly (the frame's own rows,
// texts as Interned, one number and one kind byte per result cell, keys
// found through a Debut index), so that what a campaign holds stays a few
// tens of bytes per request.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "strategies/ancetre_search.h"
#include "strategies/run_frame.h"
#include "workload/requests_p.h"

namespace taviron {

class Tbd;
class Transaction;
class UserPort;

// A result column a campaign fills: its place among result_columns().
using ResultColumn = std::size_t;
// The place of a result column; StoreError for any other name.
ResultColumn result_column(std::string_view name);
const std::string& column_name(ResultColumn column);

// One flag per data item "1".."4": the items with a changed request.
using ChangedItems = std::array<bool, 4>;
// Sets the flag of dt; an item outside "1".."4" has none.
void set_flag(ChangedItems& flags, const std::string& dt);
bool flag_set(const ChangedItems& flags, const std::string& dt);

// A placement of every item: the replica states D1..D4, in tree order.
using Placement = std::vector<std::array<int, 4>>;

// What a campaign reports of one scenario.
struct ScenarioSummary {
  int number = 0;
  int progress = 0;  // reads changed so far, or the change rate reached
  int moved = 0;     // change campaign: requests given a new client so far
  std::vector<std::pair<std::string, std::optional<double>>>
      averages;  // column, mean over the rows with a value
  std::vector<std::pair<std::string, std::optional<double>>>
      potential_averages;  // column, mean over the rows marked Pot "1" with a value
};

class CampaignFrame {
 public:
  // Reads distrib, nb_donne, interrog (the RunFrame) and demande in key order.
  CampaignFrame(Tbd& bd, Protocol protocol);

  Tbd& bd() { return bd_; }
  RunFrame& run() { return frame_; }
  Protocol protocol() const { return frame_.protocol; }
  // ProgressBar2's port for the best-ancestor treatment: the window under
  // ROWA, none under majority vote.
  UserPort* ancestor_progress();

  // ProgressBar1: one step.
  void step();

  // sauvgarder(suffix) of the store, and the frame's placement kept in
  // memory under that suffix.
  void sauvgarder(const std::string& suffix);
  // remplir(suffix) of the store (its message when the file cannot be
  // read), then the replica columns of distrib read into the frame and kept
  // under that suffix.
  void remplir_from_file(const std::string& suffix);
  // The placement kept under suffix back into the frame, every item.
  // UserError when none was kept.
  void remplir(const std::string& suffix);

  // Once phase 1 has written its runs: the interrog rows (keys, kinds, Pot
  // marks, the result columns the campaign fills) and the placement as the
  // store now holds them become what later scenarios are compared with.
  // Only those columns are held: reevaluer and average refuse any other.
  void capture_stored(const std::vector<ResultColumn>& columns);

  // Prices the placement in the frame for every item of nb_donne whose flag
  // is set (every item when flags is null) and stores each item's Rep in the
  // column, on that item's rows only.
  void reevaluer(ResultColumn column, const ChangedItems* flags);
  // The best-ancestor treatment again for every flagged item, from the
  // changed demande, Rep stored in the column on the item's rows.
  void reevaluer_ancetre(const ChangedItems& flags, ResultColumn column);

  // The replay offset: the greatest Debut of demande plus 1 (1 when empty).
  std::int64_t offset() const { return offset_; }
  // demande in key order (Debut, RW, Client): the frame's own rows.
  const std::vector<DemandRow>& demande() { return frame_.demande(); }
  // Turns the read demande()[i] into a write, with its interrog copy (key
  // Debut + offset, "0", Client) when there is one. Returns its Dt.
  std::string change_demande(std::size_t i);
  // client_pot's rows in key order (indices into run().client_pot()).
  const std::vector<std::uint32_t>& pot_order();
  // Turns the potential read run().client_pot()[i] into a write: its
  // demande row (key Debut, Rw, Client) and its interrog copy when they
  // exist, then the client_pot row. Returns its Dt.
  std::string change_pot(std::size_t i);
  // After a change step gave its requests new clients (Pot "0"): the same
  // moves in the frame's rows, written into interrog by write_scenario (the
  // step leaves interrog to it).
  void move_clients(const std::vector<ChangeMove>& moves);

  // Writes every difference with the store — kinds of demande and
  // client_pot, replica columns of distrib, RW, Rep, Dest and the result
  // columns of interrog. Runs inside the caller's transaction, which commits
  // the scenario.
  void write_scenario();
  // sauv("_" + n): the scenario file, once its transaction committed (the
  // engine copies interrog into it, outside any transaction). When the
  // previous scenario's file was written and few rows of interrog changed
  // since, that file is copied and only those rows are written again.
  void save_scenario(int n);
  // Commits scenario n's transaction (the campaign's last one with n < 0)
  // with what the runner records of the campaign so far
  // (RunContext::campaign_record), so that its journal entry holds exactly
  // the scenarios committed; then the fault points "apres-commit" and
  // "apres-scenario-<n>".
  void commit_scenario(Transaction& tx, int n);
  // The replica lookup of the last item on the placement left, so that the
  // clients' paths in distrib follow it.
  void finish();

  // Mean of a result column over the rows with a value (only those marked
  // Pot "1" with potential_only), summed in interrog's rowid order as the
  // engine's avg sums them.
  std::optional<double> average(ResultColumn column, bool potential_only = false) const;
  ScenarioSummary summary(int number, int progress, const std::vector<ResultColumn>& columns) const;

 private:
  // The rows of a table by start time: their positions sorted by Debut
  // (kept only when the rows are not already in that order), so that a key
  // (Debut, RW, Client) is found by a binary search and a look at the few
  // rows of one start time.
  class DebutIndex {
   public:
    void build(const std::vector<std::int64_t>& debut);
    // The first row at start time d for which match(row) holds.
    template <class Match>
    std::optional<std::size_t> find(const std::vector<std::int64_t>& debut, std::int64_t d,
                                    Match match) const;

   private:
    std::vector<std::uint32_t> order_;  // empty: the rows are in Debut order
  };
  // A result column held for every interrog row: a number, or the value as
  // read when it is of another kind.
  enum class Cell : std::uint8_t { null, number, other };
  struct HeldColumn {
    ResultColumn column = 0;
    std::vector<double> number;
    std::vector<Cell> kind;
    std::unordered_map<std::size_t, Value> other;
    Value value(std::size_t row) const;
  };
  // Per interrog row: Pot "1" as the store holds it; the row differs from
  // what the store last received; the store received it since the last
  // scenario file; its client moved since the store received it.
  static constexpr std::uint8_t kPotential = 1, kDirty = 2, kChanged = 4, kMoved = 8;

  Placement placement() const;
  void set_placement(const Placement& placement);
  HeldColumn& held(ResultColumn column);
  const HeldColumn& held(ResultColumn column) const;
  // The treatment of one item (its pricing, or the best-ancestor search),
  // then Rep into the column on the item's rows; a row whose column value
  // changed is marked to be written (Rep and Dest: see rep_dest_changed).
  template <class Treatment>
  void treat_item(const std::string& dt, HeldColumn& column, Treatment treatment);
  // The row of demande / interrog with that key now, if any.
  std::optional<std::size_t> demande_row(std::int64_t debut, const Interned& rw, const Interned& client);
  std::optional<std::size_t> interrog_row(std::int64_t debut, const Interned& rw,
                                          const Interned& client) const;
  bool interrog_rw_is(std::size_t row, const Interned& rw) const;
  // RW of an interrog row as the store is to hold it.
  Value interrog_rw(std::size_t row) const;
  void set_interrog_write(std::size_t row);
  void set_demande_write(std::size_t row);
  // Rep and Dest of a row against what the store holds; kept as the store's
  // once written.
  bool rep_dest_changed(std::size_t row) const;
  void keep_rep_dest(std::size_t row);
  // A row of interrog the store received since the last scenario file.
  void mark_changed(std::size_t row);
  // The place of an interrog row in a scenario file (rowid order, from 1).
  std::int64_t rank_of(std::size_t row) const;

  Tbd& bd_;
  RunFrame frame_;
  std::int64_t offset_ = 1;
  // demande, in key order, beside the frame's rows (run().demande()).
  std::vector<std::int64_t> demande_rowid_;
  std::vector<std::int64_t> demande_debut_;
  std::vector<std::uint8_t> demande_changed_;  // RW changed since the store received it
  DebutIndex demande_by_debut_;
  std::map<std::string, Placement> placements_;
  // interrog, by the frame's row index.
  std::vector<std::int64_t> interrog_debut_;  // key as the store holds it
  std::vector<Interned> interrog_client_;
  std::unordered_map<std::size_t, Value> odd_rw_;  // RW as read when neither "0" nor "1"
  std::vector<std::uint8_t> row_flags_;
  DebutIndex interrog_by_debut_;
  std::vector<std::vector<std::uint32_t>> rows_of_dt_;  // by the frame's Dt code
  std::vector<HeldColumn> held_;
  // The rows moved since the store received them, with their client there.
  std::vector<std::pair<std::uint32_t, Interned>> moved_from_;
  // Rep and Dest of each interrog row as the store holds them (the kinds
  // held: rep_held in the low half of the byte, dest_held in the high half).
  std::vector<double> stored_rep_;
  std::vector<std::int32_t> stored_dest_;
  std::vector<std::uint8_t> stored_held_;
  Placement stored_placement_;
  std::optional<std::vector<std::uint32_t>> pot_order_;
  std::vector<Interned> pot_stored_rw_;
  bool captured_ = false;
  // The scenario files: the rows changed since the last one written (by the
  // frame's row index, marked kChanged), interrog's rowids in order when the
  // frame's rows are not (a row's place in a file is its rank), and the last
  // file written (-1 none) with its folder.
  std::vector<std::uint32_t> changed_rows_;
  std::vector<std::int64_t> sorted_rowids_;
  int last_saved_ = -1;
  std::string last_saved_dir_;
  // The best-ancestor searches already run, per item.
  AncestorMemo ancestor_memo_;
};

}  // namespace taviron
