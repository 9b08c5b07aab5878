// The strategy run frame: the store procedures debiter, crediter, charger,
// initialiser and init_ancetre, and RunFrame, which reads the tables a run
// needs once, lets a strategy place and price item by item in memory, and
// writes the final state of every table the run touches in one transaction.
// Used by every strategy unit and by strategy_commands.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "costs/cost_model.h"
#include "costs/path_cost.h"
#include "store/cherche_clt_repliq.h"
#include "store/grid_tree.h"
#include "store/interned.h"
#include "store/value.h"

namespace taviron {

class Tbd;

// Sets aside every request of another item than cur_data_id (into
// demande_sauv / interrog_sauv, emptied first).
void debiter(Tbd& bd);
// Puts the set-aside requests back; the save tables keep them.
void crediter(Tbd& bd);
// Copies Rep into a result column of demande or interrog (names checked).
void charger(Tbd& bd, const std::string& column, const std::string& table);
// Every item of nb_donne gets one replica, on the row with the highest Ordre.
void initialiser(Tbd& bd);
// The current item on the root "01" alone.
void init_ancetre(Tbd& bd);

// One request row of interrog as a run reads it, held compactly: the
// requester as its client position, the item as an index among the distinct
// Dt texts of interrog, the kind as a code; Rep and Dest as a number and a node index
// (values of another kind stay with the frame, see RunFrame::stored_rep).
struct RequestRow {
  enum class Kind : std::uint8_t { read, write, other };           // RW "0", "1", anything else
  enum class Held : std::uint8_t { null, number, node, as_read };  // what rep / dest hold

  std::int64_t rowid = 0;
  double rep = 0;          // when rep_held is number
  std::int32_t dest = -1;  // node index, when dest_held is node
  std::int32_t pos = -1;   // the requester's position in tree.clients, -1 when no client
  std::uint16_t dt = 0;
  Kind rw = Kind::other;
  Held rep_held = Held::null;
  Held dest_held = Held::null;
};

// One request of demande (the columns a placement step reads).
struct DemandRow {
  Interned client;
  Interned rw;
  Interned dt;
};

// One row of client_pot.
struct PotRow {
  std::int64_t rowid = 0;
  std::int64_t debut = 0;
  Interned rw;
  Interned client;
  Interned dt;
  Interned trouv;
  Interned trouv_stored;  // as read: the row is written back only when trouv differs
};

// Rows of client_pot for one (client, item) pair.
struct PotPair {
  std::string client;
  std::string dt;
  int count = 0;
};

// The identifier of node n as a field value, null for -1.
Value node_value(const GridTree& tree, int n);

// One row of client_req as the best-ancestor search leaves it.
struct ClientReqRow {
  int client = -1;  // node index
  std::int64_t r = 0, w = 0;
  int dest = -1, dest_fin = -1, sauv = -1;
};

// How a run ended.
struct RunOutcome {
  bool stopped = false;  // silent stop: client_pot empty
  int items = 0;         // items priced
};

class RunFrame {
 public:
  // Reads distrib, nb_donne and interrog (and demande / client_pot on first
  // use) for a run under the protocol.
  RunFrame(Tbd& bd, Protocol protocol);

  Tbd& bd;
  Protocol protocol;
  GridTree tree;
  PathPricer pricer;
  std::vector<std::string> items;  // nb_donne in table order
  std::vector<RequestRow> interrog;

  // demande and client_pot, read once, in storage order.
  const std::vector<DemandRow>& demande();
  // Replaces what demande() returns, for a caller that changes the workload
  // in memory between runs (the campaigns); the store is not touched.
  void set_demande(std::vector<DemandRow> rows) { demande_ = std::move(rows); }
  // The kind of one row of demande() (after set_demande or a first read).
  void set_demande_rw(std::size_t index, const std::string& rw) { (*demande_)[index].rw = rw; }
  std::vector<PotRow>& client_pot();
  // client_pot's row count per (client, item) in order of first row, read
  // once (from the rows when client_pot() has read them); empty exactly when
  // client_pot is.
  const std::vector<PotPair>& pot_pairs();
  int niveau_rows() const { return niveau_rows_; }
  // The distinct Dt texts of interrog: how many, and the code of one (nullopt
  // when no row carries it).
  std::size_t dt_count() const { return dt_texts_.size(); }
  std::optional<std::uint16_t> dt_code_of(const std::string& dt) const;
  // Rep and Dest of a request row as the store will hold them.
  Value rep_value(std::size_t row) const;
  Value dest_value(std::size_t row) const;
  // Position of a node in tree.clients, -1 when it is not a client.
  int client_pos(int node) const { return pos_of_node_[static_cast<std::size_t>(node)]; }

  // Starts an item: cur_data_id / cur_data_col, and its requests isolated.
  void begin_item(const std::string& dt);
  int item() const { return item_; }
  const std::string& item_id() const { return item_id_; }
  // Replica state of a node for an item (0..3); setting marks the column written.
  int state(int node, int item) const {
    return tree.nodes[static_cast<std::size_t>(node)].d[static_cast<std::size_t>(item)];
  }
  void set_state(int node, int item, int value);
  // The current item's column, in tree order.
  std::vector<int> column() const;
  void set_column(const std::vector<int>& column);
  // Resets every item's column (initialiser) / the current one (init_ancetre).
  void initialiser();
  void init_ancetre();

  // True when the row is one of the current item's requests.
  bool of_item(const RequestRow& r) const { return r.dt == item_dt_; }
  // UserError, as price_item gives it, when a request of the current item
  // comes from no client of the tree.
  void check_requesters() const;

  // Prices the current item with the lookup (on the item's column): quorum
  // under majority vote, the pair table, transf_cout, then Rep and Dest of
  // the item's interrog rows. UserError when the item has no replica or when
  // one of its requesters is not a client of the tree.
  void price_item(const ReplicaLookup& lookup);

  // Writes everything in one transaction: replica columns written, the last
  // lookup and pricing, interrog's Rep/Dest, the save tables of the last item,
  // then Rep into result_column of interrog (and of demande) unless empty.
  void write(const std::string& result_column, bool also_demande);

 private:
  static constexpr std::uint16_t kNoDt = 0xffff;
  // The code of a Dt text of interrog (null included), added on first sight.
  std::uint16_t dt_code(const std::optional<std::string>& dt);

  int niveau_rows_ = 0;
  Quorums quorums_;                                   // the last quorum sizes (majority vote)
  std::vector<std::optional<std::string>> dt_texts_;  // RequestRow::dt -> the text
  std::uint16_t item_dt_ = kNoDt;                     // the current item's code
  int item_ = -1;
  std::string item_id_;
  std::string debited_;
  std::vector<int> pos_of_node_;
  // Rep / Dest of rows read with a value of another kind (text Rep, a Dest
  // that is no node), until the row is priced.
  std::unordered_map<std::size_t, Value> odd_rep_, odd_dest_;
  // The requester's text of rows whose requester is no client of the tree.
  std::unordered_map<std::size_t, std::string> strangers_;
  std::array<bool, 4> column_written_{};
  std::optional<std::vector<DemandRow>> demande_;
  std::optional<std::vector<PotRow>> client_pot_;
  std::optional<std::vector<PotPair>> pot_pairs_;
  bool priced_any_ = false;
  std::vector<ClientPath> last_paths_;
  std::vector<ClientCost> last_costs_;
  std::vector<PairRow> last_pairs_;
  bool have_lookup_ = false;
};

// The frame of the cascade, best-client, common-parent and static runs: for
// each item, begin_item, the placement step (a false return stops the run
// silently, writing what was done), the lookup and the pricing; then write()
// with the result column.
RunOutcome run_items(RunFrame& frame, const std::function<bool(RunFrame&)>& placement,
                     const std::string& result_column, bool also_demande);

}  // namespace taviron
