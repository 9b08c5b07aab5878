/*
 * Keeps a campaign's requests, results and placements in memory, prices scenarios there and writes
 * back the rows that differ from the store. The constructor reads demande; capture_stored, called
 * after phase 1, reads interrog and takes the baseline for later comparisons. A scenario changes
 * or moves requests, puts placements back, re-prices, then goes through write_scenario,
 * commit_scenario and save_scenario in that order. Row flags link these steps: kDirty and kMoved
 * mark rows to write, kChanged marks rows that differ from the last saved file.
 */
#include "campaigns/campaign_frame.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"
#include "store/errors.h"
#include "store/fault_points.h"
#include "store/row_batch.h"
#include "store/schema.h"
#include "store/strategy_table.h"
#include "strategies/ancetre_search.h"

namespace taviron {

namespace {

// Rows are numbered in 32 bits.
constexpr std::size_t kMaxRows = 0xffffffffU;
const char* const kTooManyRows = "Campagne : trop de requêtes pour une campagne";

// Turns the item names "1" to "4" into the flag places 0 to 3: "3" gives 2, while "12", "0" or an
// empty name gives -1.
int item_flag(const std::string& dt) {
  if (dt.size() != 1 || dt[0] < '1' || dt[0] > '4') return -1;
  return dt[0] - '1';
}

}  // namespace

// The column's value is its position in result_columns(), so the enumeration and that list must
// keep the same order.
ResultColumn result_column(std::string_view name) {
  const auto& columns = result_columns();
  auto it = std::find(columns.begin(), columns.end(), name);
  if (it == columns.end()) throw StoreError("Colonne de résultats inconnue : " + std::string(name));
  return static_cast<ResultColumn>(it - columns.begin());
}

const std::string& column_name(ResultColumn column) { return result_columns().at(column); }

// An item outside "1" to "4" has no flag and is ignored.
void set_flag(ChangedItems& flags, const std::string& dt) {
  int k = item_flag(dt);
  if (k >= 0) flags[static_cast<std::size_t>(k)] = true;
}

// An item without a flag reads as unchanged, so a pricing limited by flags passes it over.
bool flag_set(const ChangedItems& flags, const std::string& dt) {
  int k = item_flag(dt);
  return k >= 0 && flags[static_cast<std::size_t>(k)];
}

// Returns the first row starting at d that match accepts, ties being tried in row order. An empty
// order_ means the start times already ascend and are searched directly. Otherwise order_ lists
// the rows by start time: for {5, 3, 5} it is {1, 0, 2}, and a search for 5 tries row 0, then row
// 2.
template <class Match>
std::optional<std::size_t> CampaignFrame::DebutIndex::find(const std::vector<std::int64_t>& debut,
                                                           std::int64_t d, Match match) const {
  if (order_.empty()) {
    for (auto it = std::lower_bound(debut.begin(), debut.end(), d); it != debut.end() && *it == d; ++it) {
      auto row = static_cast<std::size_t>(it - debut.begin());
      if (match(row)) return row;
    }
    return std::nullopt;
  }
  auto it = std::lower_bound(order_.begin(), order_.end(), d,
                             [&](std::uint32_t row, std::int64_t v) { return debut[row] < v; });
  for (; it != order_.end() && debut[*it] == d; ++it)
    if (match(*it)) return *it;
  return std::nullopt;
}

// Keeps no index when the start times already ascend. The sort is stable so that equal times stay
// in row order. The index holds row numbers, so it must be built again if the start times change.
void CampaignFrame::DebutIndex::build(const std::vector<std::int64_t>& debut) {
  order_.clear();
  if (std::is_sorted(debut.begin(), debut.end())) return;
  order_.resize(debut.size());
  for (std::size_t i = 0; i < debut.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return debut[a] < debut[b]; });
}

// Numbers lie in a full-length vector; the rare values of another type lie in a map that has an
// entry just for rows marked Cell::other.
Value CampaignFrame::HeldColumn::value(std::size_t row) const {
  switch (kind[row]) {
    case Cell::number:
      return number[row];
    case Cell::other:
      return other.at(row);
    default:
      return std::monostate{};
  }
}

// Reads demande once and gives each request the index that the rowids, start times, change marks
// and frame rows all share.
CampaignFrame::CampaignFrame(Tbd& bd, Protocol protocol) : bd_(bd), frame_(bd, protocol) {
  const auto count = static_cast<std::size_t>(value_int(bd_.db().scalar("select count(*) from demande")));
  if (count > kMaxRows) throw StoreError(kTooManyRows);
  std::vector<DemandRow> rows;
  rows.reserve(count);
  demande_rowid_.reserve(count);
  demande_debut_.reserve(count);
  Statement st =
      bd_.db().prepare("select rowid, Debut, RW, Client, Dt from demande order by Debut, RW, Client");
  while (st.step()) {
    demande_rowid_.push_back(st.column_int(0));
    demande_debut_.push_back(st.column_is_null(1) ? 0 : st.column_int(1));
    rows.push_back({st.column_text(3), st.column_text(2), st.column_text(4)});
  }
  // The rows come in Debut order, so the last one has the highest start time. With a last Debut of
  // 41 the offset is 42, and the request at 5 in demande is sought at 47 in interrog.
  if (!demande_debut_.empty()) offset_ = demande_debut_.back() + 1;
  demande_changed_.assign(rows.size(), 0);
  demande_by_debut_.build(demande_debut_);
  // The frame reads demande in the same order, so that a row has one index.
  frame_.set_demande(std::move(rows));
}

// The ancestor search receives the user interface for its progress under Rowa only; otherwise it
// gets a null pointer.
UserPort* CampaignFrame::ancestor_progress() { return protocol() == Protocol::Rowa ? &bd_.ui() : nullptr; }

void CampaignFrame::step() { bd_.ui().campaign_step(); }

Placement CampaignFrame::placement() const {
  Placement p;
  p.reserve(frame_.tree.nodes.size());
  for (const GridNode& n : frame_.tree.nodes) p.push_back(n.d);
  return p;
}

// Sets just the states that differ, over the nodes that both the placement and the tree have.
void CampaignFrame::set_placement(const Placement& p) {
  for (std::size_t n = 0; n < p.size() && n < frame_.tree.nodes.size(); ++n)
    for (int k = 0; k < 4; ++k)
      if (frame_.state(static_cast<int>(n), k) != p[n][static_cast<std::size_t>(k)])
        frame_.set_state(static_cast<int>(n), k, p[n][static_cast<std::size_t>(k)]);
}

// Besides the stored copy, keeps the placement in memory under the suffix, so that remplir can put
// it back without reading the store.
void CampaignFrame::sauvgarder(const std::string& suffix) {
  taviron::sauvgarder(bd_, suffix);
  placements_[suffix] = placement();
}

// Loads the saved placement through distrib, then keeps it in memory as sauvgarder does. Later
// scenarios can then use remplir.
void CampaignFrame::remplir_from_file(const std::string& suffix) {
  taviron::remplir(bd_, suffix);
  // Nodes with no row in distrib keep -1 for the four items, the same value a null cell gives.
  Placement p(frame_.tree.nodes.size(), {-1, -1, -1, -1});
  Statement st = bd_.db().prepare("select Noeud, D1, D2, D3, D4 from distrib");
  while (st.step()) {
    int n = frame_.tree.index_of(st.column_text(0));
    if (n < 0) continue;
    for (int k = 0; k < 4; ++k)
      p[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] =
          st.column_is_null(k + 1) ? -1 : static_cast<int>(st.column_int(k + 1));
  }
  set_placement(p);
  placements_[suffix] = std::move(p);
}

// Works from memory alone: the suffix must have gone through sauvgarder or remplir_from_file on
// this frame, or UserError is thrown.
void CampaignFrame::remplir(const std::string& suffix) {
  auto it = placements_.find(suffix);
  if (it == placements_.end()) throw UserError("Aucun placement distrib" + suffix + " n'a été gardé");
  set_placement(it->second);
}

CampaignFrame::HeldColumn& CampaignFrame::held(ResultColumn column) {
  // Casting const away is sound here because this overload is called on a non-const frame.
  return const_cast<HeldColumn&>(std::as_const(*this).held(column));
}

// Finds captured columns only, so pricing or averaging another column throws StoreError.
const CampaignFrame::HeldColumn& CampaignFrame::held(ResultColumn column) const {
  for (const HeldColumn& h : held_)
    if (h.column == column) return h;
  throw StoreError("Campagne : la colonne " + column_name(column) + " n'a pas été relevée");
}

// Takes the state phase 1 left in the store as the baseline: request kinds, clients, potential
// marks, result columns, Rep, Dest and placement. It replaces any earlier capture and must come
// before write_scenario, which refuses to run without it.
void CampaignFrame::capture_stored(const std::vector<ResultColumn>& columns) {
  const std::size_t n = frame_.interrog.size();
  if (n > kMaxRows) throw StoreError(kTooManyRows);
  held_.clear();
  for (ResultColumn c : columns) {
    column_name(c);  // a column of result_columns()
    // A column asked for twice is held once; write_scenario would otherwise name it twice in its
    // update.
    if (std::none_of(held_.begin(), held_.end(), [&](const HeldColumn& h) { return h.column == c; }))
      held_.push_back({c, std::vector<double>(n, 0.0), std::vector<Cell>(n, Cell::null), {}});
  }
  interrog_debut_.assign(n, 0);
  interrog_client_.assign(n, Interned());
  odd_rw_.clear();
  row_flags_.assign(n, 0);
  // The five fixed columns come first, so the held column k is read at 5 + k.
  std::string sql = "select rowid, Debut, RW, Client, Pot";
  for (const HeldColumn& h : held_) sql += ", \"" + column_name(h.column) + "\"";
  Statement st = bd_.db().prepare(sql + " from interrog");
  // Both readings walk interrog in storage order: a row has the same place
  // in each. Should they part, the rows are matched by rowid.
  std::vector<std::pair<std::int64_t, std::uint32_t>> by_rowid;
  std::size_t next = 0;
  while (st.step()) {
    const std::int64_t rowid = st.column_int(0);
    std::size_t i = next;
    // The expected place is tried first. The sorted rowid list is built on the first mismatch and
    // serves the following ones.
    if (i >= n || frame_.interrog[i].rowid != rowid) {
      if (by_rowid.empty()) {
        by_rowid.reserve(n);
        for (std::size_t k = 0; k < n; ++k)
          by_rowid.emplace_back(frame_.interrog[k].rowid, static_cast<std::uint32_t>(k));
        std::sort(by_rowid.begin(), by_rowid.end());
      }
      // Paired with 0, the lowest place, the rowid finds its own entry if there is one.
      auto it = std::lower_bound(by_rowid.begin(), by_rowid.end(), std::pair{rowid, std::uint32_t{0}});
      // A stored row that the frame does not hold is left out of the capture.
      if (it == by_rowid.end() || it->first != rowid) continue;
      i = it->second;
    }
    next = i + 1;
    interrog_debut_[i] = st.column_is_null(1) ? 0 : st.column_int(1);
    Value rw = st.column(2);
    const auto* text = std::get_if<std::string>(&rw);
    // Only the texts "0" and "1" count as a read and a write. Anything else, a number or a null
    // included, is kept as it was read, so that it can be written back unchanged.
    RequestRow::Kind kind = !text          ? RequestRow::Kind::other
                            : *text == "0" ? RequestRow::Kind::read
                            : *text == "1" ? RequestRow::Kind::write
                                           : RequestRow::Kind::other;
    frame_.interrog[i].rw = kind;
    if (kind == RequestRow::Kind::other) odd_rw_.emplace(i, std::move(rw));
    interrog_client_[i] = st.column_text(3);
    if (st.column_text(4) == "1") row_flags_[i] |= kPotential;
    for (std::size_t k = 0; k < held_.size(); ++k) {
      HeldColumn& h = held_[k];
      Value v = st.column(5 + static_cast<int>(k));
      // A null needs no branch, as the column was filled with Cell::null.
      if (const double* x = std::get_if<double>(&v)) {
        h.kind[i] = Cell::number;
        h.number[i] = *x;
      } else if (!is_null(v)) {
        h.kind[i] = Cell::other;
        h.other.emplace(i, std::move(v));
      }
    }
  }
  // Groups the rows by item code, so that treat_item visits its own item's rows instead of the
  // whole table.
  rows_of_dt_.assign(frame_.dt_count(), {});
  for (std::size_t i = 0; i < n; ++i)
    rows_of_dt_[frame_.interrog[i].dt].push_back(static_cast<std::uint32_t>(i));
  interrog_by_debut_.build(interrog_debut_);
  stored_rep_.resize(n);
  stored_dest_.resize(n);
  stored_held_.resize(n);
  // Rep and Dest as they stand now become the values rep_dest_changed compares with.
  for (std::size_t i = 0; i < n; ++i) keep_rep_dest(i);
  stored_placement_ = placement();
  captured_ = true;
  // The frame reads interrog in rowid order: a row's rank is its place,
  // and the rowids are kept sorted only should that not hold.
  sorted_rowids_.clear();
  auto by_rowid_order = [](const RequestRow& a, const RequestRow& b) { return a.rowid < b.rowid; };
  if (!std::is_sorted(frame_.interrog.begin(), frame_.interrog.end(), by_rowid_order)) {
    sorted_rowids_.reserve(n);
    for (const RequestRow& r : frame_.interrog) sorted_rowids_.push_back(r.rowid);
    std::sort(sorted_rowids_.begin(), sorted_rowids_.end());
  }
  changed_rows_.clear();
}

// Packs the two kinds into one byte, Rep in the low four bits and Dest in the high four: kinds 2
// and 1 give 0x12. Each kind must therefore stay below 16.
void CampaignFrame::keep_rep_dest(std::size_t row) {
  const RequestRow& r = frame_.interrog[row];
  stored_rep_[row] = r.rep;
  stored_dest_[row] = r.dest;
  stored_held_[row] = static_cast<std::uint8_t>(static_cast<unsigned>(r.rep_held) |
                                                (static_cast<unsigned>(r.dest_held) << 4));
}

// A value is compared only when its kind says it is in use; what rep or dest holds under another
// kind does not count as a change.
bool CampaignFrame::rep_dest_changed(std::size_t row) const {
  const RequestRow& now = frame_.interrog[row];
  const auto rep_held = static_cast<RequestRow::Held>(stored_held_[row] & 0xf);
  const auto dest_held = static_cast<RequestRow::Held>(stored_held_[row] >> 4);
  // Only the pricing changes Rep and Dest, and it drops the values of
  // another kind read from the store: rows held as read both times are equal.
  return now.rep_held != rep_held ||
         (now.rep_held == RequestRow::Held::number && now.rep != stored_rep_[row]) ||
         now.dest_held != dest_held ||
         (now.dest_held == RequestRow::Held::node && now.dest != stored_dest_[row]);
}

// The flag keeps a row from entering changed_rows_ twice. Before the capture there are no flags,
// and the call does nothing.
void CampaignFrame::mark_changed(std::size_t row) {
  if (row >= row_flags_.size() || (row_flags_[row] & kChanged)) return;
  row_flags_[row] |= kChanged;
  changed_rows_.push_back(static_cast<std::uint32_t>(row));
}

// Gives the row's position in rowid order, counted from 1: among rowids 4, 7 and 9, the row with 7
// has rank 2.
std::int64_t CampaignFrame::rank_of(std::size_t row) const {
  if (sorted_rowids_.empty()) return static_cast<std::int64_t>(row) + 1;
  auto at = std::lower_bound(sorted_rowids_.begin(), sorted_rowids_.end(), frame_.interrog[row].rowid);
  return static_cast<std::int64_t>(at - sorted_rowids_.begin()) + 1;
}

std::optional<std::size_t> CampaignFrame::demande_row(std::int64_t debut, const Interned& rw,
                                                      const Interned& client) {
  const std::vector<DemandRow>& rows = frame_.demande();
  return demande_by_debut_.find(demande_debut_, debut,
                                [&](std::size_t i) { return rows[i].client == client && rows[i].rw == rw; });
}

// Compares without building a value for the two usual kinds; an odd value is compared by its text.
bool CampaignFrame::interrog_rw_is(std::size_t row, const Interned& rw) const {
  switch (frame_.interrog[row].rw) {
    case RequestRow::Kind::read:
      return rw == "0";
    case RequestRow::Kind::write:
      return rw == "1";
    default:
      return value_text(odd_rw_.at(row)) == rw.str();
  }
}

// Gives the RW to write back, with an odd value in the type it was read in.
Value CampaignFrame::interrog_rw(std::size_t row) const {
  switch (frame_.interrog[row].rw) {
    case RequestRow::Kind::read:
      return std::string("0");
    case RequestRow::Kind::write:
      return std::string("1");
    default:
      return odd_rw_.at(row);
  }
}

std::optional<std::size_t> CampaignFrame::interrog_row(std::int64_t debut, const Interned& rw,
                                                       const Interned& client) const {
  return interrog_by_debut_.find(interrog_debut_, debut, [&](std::size_t i) {
    return interrog_client_[i] == client && interrog_rw_is(i, rw);
  });
}

// A row already marked as a write is left alone and not flagged, so it causes no update. The odd
// value goes, since the kind alone now gives the RW.
void CampaignFrame::set_interrog_write(std::size_t row) {
  if (frame_.interrog[row].rw == RequestRow::Kind::write) return;
  frame_.interrog[row].rw = RequestRow::Kind::write;
  odd_rw_.erase(row);
  row_flags_[row] |= kDirty;
}

void CampaignFrame::set_demande_write(std::size_t row) {
  if (frame_.demande()[row].rw == "1") return;
  frame_.set_demande_rw(row, "1");
  demande_changed_[row] = 1;
}

// Changes one request in both tables and returns its item, from which the caller can set the
// changed flag. The row is copied first: interrog still has the old RW, and the search needs it.
// When interrog has no such request, demande changes alone.
std::string CampaignFrame::change_demande(std::size_t i) {
  const DemandRow r = frame_.demande()[i];
  if (auto row = interrog_row(demande_debut_[i] + offset_, r.rw, r.client)) set_interrog_write(*row);
  set_demande_write(i);
  return r.dt;
}

// Sorts on the first call and keeps that order, even after change_pot has altered RW values. The
// same call records the stored RW of each row, which write_scenario compares with, so it has to
// come before the first change.
const std::vector<std::uint32_t>& CampaignFrame::pot_order() {
  if (!pot_order_) {
    std::vector<PotRow>& pot = frame_.client_pot();
    if (pot.size() > kMaxRows) throw StoreError(kTooManyRows);
    pot_order_.emplace(pot.size());
    pot_stored_rw_.reserve(pot.size());
    for (std::size_t i = 0; i < pot.size(); ++i) {
      (*pot_order_)[i] = static_cast<std::uint32_t>(i);
      pot_stored_rw_.push_back(pot[i].rw);
    }
    std::sort(pot_order_->begin(), pot_order_->end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::tie(pot[a].debut, pot[a].rw, pot[a].client) <
             std::tie(pot[b].debut, pot[b].rw, pot[b].client);
    });
  }
  return *pot_order_;
}

std::string CampaignFrame::change_pot(std::size_t i) {
  // Called for its side effect: the stored RW values must be recorded before this row changes.
  pot_order();
  PotRow& p = frame_.client_pot()[i];
  if (auto k = demande_row(p.debut, p.rw, p.client)) set_demande_write(*k);
  if (auto row = interrog_row(p.debut + offset_, p.rw, p.client)) set_interrog_write(*row);
  // Set last, because both searches above use the old RW as part of the key.
  p.rw = "1";
  return p.dt;
}

void CampaignFrame::move_clients(const std::vector<ChangeMove>& moves) {
  // In start-time order, each start time's moves in their own order: moves
  // at different start times never meet (a key holds its Debut), and the
  // searches walk the Debut index forward.
  std::vector<std::uint32_t> order(moves.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return moves[a].debut < moves[b].debut; });
  for (std::uint32_t k : order) {
    const ChangeMove& m = moves[k];
    // Searches by the client held in memory, so a request moved from A to B and then to C is found
    // under B for its second move.
    auto row = interrog_row(m.debut, m.rw, m.from);
    if (!row) throw StoreError("Campagne : la requête déplacée n'est pas dans interrog");
    std::size_t i = *row;
    // Only the first move is recorded, as the store still holds the first client. For A to B to C,
    // that is A.
    if (!(row_flags_[i] & kMoved))
      moved_from_.emplace_back(static_cast<std::uint32_t>(i), interrog_client_[i]);
    interrog_client_[i] = m.to;
    // A moved request is no longer potential: it leaves the potential averages, and write_scenario
    // stores Pot "0" for it.
    row_flags_[i] &= static_cast<std::uint8_t>(~kPotential);
    row_flags_[i] |= kMoved;
    mark_changed(i);
    int node = frame_.tree.index_of(m.to);
    // The pricing uses this position, so it follows the new client; -1 stands for a client that is
    // not in the tree.
    frame_.interrog[i].pos = node < 0 ? -1 : frame_.client_pos(node);
  }
}

// Prices one item, then copies the Rep of each of its rows into the result column and flags the
// rows whose result differs. begin_item has to come first, since the treatment works on the
// frame's current item. An item with no rows is still treated.
template <class Treatment>
void CampaignFrame::treat_item(const std::string& dt, HeldColumn& column, Treatment treatment) {
  frame_.begin_item(dt);
  std::optional<std::uint16_t> code = frame_.dt_code_of(dt);
  static const std::vector<std::uint32_t> kNone;
  const std::vector<std::uint32_t>& rows = code && *code < rows_of_dt_.size() ? rows_of_dt_[*code] : kNone;
  treatment();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t i = rows[k];
    const RequestRow& now = frame_.interrog[i];
    // Rep and Dest are compared with the store's once the scenario is
    // priced (write_scenario): each treatment sets them again.
    bool changed = false;
    switch (now.rep_held) {
      case RequestRow::Held::number:
        if (column.kind[i] != Cell::number || column.number[i] != now.rep) {
          // The map entry goes with the kind, so that the map covers exactly the rows marked
          // Cell::other.
          if (column.kind[i] == Cell::other) column.other.erase(i);
          column.kind[i] = Cell::number;
          column.number[i] = now.rep;
          changed = true;
        }
        break;
      case RequestRow::Held::as_read: {
        Value v = frame_.rep_value(i);
        if (column.kind[i] != Cell::other || column.other.at(i) != v) {
          column.kind[i] = Cell::other;
          column.other[i] = std::move(v);
          changed = true;
        }
        break;
      }
      // Neither a number nor a value kept as read: the result becomes null.
      default:
        if (column.kind[i] != Cell::null) {
          if (column.kind[i] == Cell::other) column.other.erase(i);
          column.kind[i] = Cell::null;
          changed = true;
        }
    }
    if (changed) row_flags_[i] |= kDirty;
  }
}

// Without flags every item is priced, as the change campaign needs, since its moves can touch any
// item. With flags, unflagged items keep their results.
void CampaignFrame::reevaluer(ResultColumn column, const ChangedItems* flags) {
  HeldColumn& held_column = held(column);
  ReplicaLookup lookup(frame_.tree);
  for (const std::string& dt : frame_.items) {
    if (flags && !flag_set(*flags, dt)) continue;
    treat_item(dt, held_column, [&] {
      // The lookup is shared between items, so it must take the new item's column before each
      // pricing.
      lookup.reset(frame_.column());
      frame_.price_item(lookup);
    });
  }
}

void CampaignFrame::reevaluer_ancetre(const ChangedItems& flags, ResultColumn column) {
  HeldColumn& held_column = held(column);
  for (const std::string& dt : frame_.items) {
    if (!flag_set(flags, dt)) continue;
    // The memo belongs to the frame, so it carries over from one item and one scenario to the
    // next.
    treat_item(dt, held_column, [&] { ancetre_trait_req(frame_, ancestor_progress(), &ancestor_memo_); });
  }
}

// Writes the rows that differ from the stored copies and updates those copies in the same pass, so
// the next scenario is compared with this one. The copies change before the commit: the caller
// must commit the transaction, or memory and store part. The caller's next steps are
// commit_scenario and save_scenario.
void CampaignFrame::write_scenario() {
  if (!captured_) throw StoreError("Campagne : l'état de la phase 1 n'a pas été relevé");
  Database& db = bd_.db();
  {
    RowBatch rows = RowBatch::update(db, "demande", "rowid", {"RW"});
    const std::vector<DemandRow>& demande = frame_.demande();
    for (std::size_t i = 0; i < demande.size(); ++i) {
      if (!demande_changed_[i]) continue;
      rows.add({demande_rowid_[i], demande[i].rw.str()});
      demande_changed_[i] = 0;
    }
    rows.flush();
  }
  // Without pot_order_ no stored RW was recorded, and change_pot has not run.
  if (pot_order_) {
    RowBatch rows = RowBatch::update(db, "client_pot", "rowid", {"Rw"});
    std::vector<PotRow>& pot = frame_.client_pot();
    for (std::size_t i = 0; i < pot.size(); ++i) {
      if (pot[i].rw == pot_stored_rw_[i]) continue;
      rows.add({pot[i].rowid, pot[i].rw.str()});
      pot_stored_rw_[i] = pot[i].rw;
    }
    rows.flush();
  }
  {
    RowBatch rows = RowBatch::update(db, "distrib", "Ordre", {"D1", "D2", "D3", "D4"});
    Placement now = placement();
    for (std::size_t i = 0; i < now.size(); ++i) {
      // A node beyond the stored placement has nothing to compare with and is written.
      if (i < stored_placement_.size() && now[i] == stored_placement_[i]) continue;
      const auto& d = now[i];
      rows.add({std::int64_t{frame_.tree.nodes[i].ordre}, std::int64_t{d[0]}, std::int64_t{d[1]},
                std::int64_t{d[2]}, std::int64_t{d[3]}});
    }
    rows.flush();
    stored_placement_ = std::move(now);
  }
  {
    // The columns the campaign fills; the others keep what the store holds.
    // A moved row also takes its client and Pot "0".
    std::vector<std::string> cols = {"RW", "Rep", "Dest"};
    // The order of these names must match the order in which add fills its row.
    for (const HeldColumn& h : held_) cols.push_back(column_name(h.column));
    RowBatch rows = RowBatch::update(db, "interrog", "rowid", cols);
    cols.insert(cols.end(), {"Client", "Pot"});
    RowBatch moved_rows = RowBatch::update(db, "interrog", "rowid", cols);
    // The keys the moved rows hold in the store: a row whose new key another
    // of them holds there would meet it while that one is not yet written.
    // Those rows first take a key of their own (their rowid as a blob, which
    // no client text equals), then their new one.
    using Key = std::tuple<std::int64_t, RequestRow::Kind, std::string_view>;
    // Suppose two requests share Debut and RW, and one goes from A to B while the other goes from
    // B to A. Each new key is still in the store under the other row, so both are set aside as
    // crossed.
    std::vector<Key> held_keys;
    held_keys.reserve(moved_from_.size());
    for (const auto& [i, from] : moved_from_)
      held_keys.emplace_back(interrog_debut_[i], frame_.interrog[i].rw, from.str());
    std::sort(held_keys.begin(), held_keys.end());
    std::vector<std::size_t> crossed;
    std::vector<Value> row;
    // Sends a row to the batch with its number of columns, clears its write flags and marks it for
    // the next saved file.
    auto add = [&](std::size_t i) {
      row.assign({frame_.interrog[i].rowid, interrog_rw(i), frame_.rep_value(i), frame_.dest_value(i)});
      for (const HeldColumn& h : held_) row.push_back(h.value(i));
      if (row_flags_[i] & kMoved) {
        row.emplace_back(interrog_client_[i].str());
        row.emplace_back(std::string("0"));
        moved_rows.add(row);
      } else {
        rows.add(row);
      }
      row_flags_[i] &= static_cast<std::uint8_t>(~(kDirty | kMoved));
      mark_changed(i);
    };
    for (std::size_t i = 0; i < frame_.interrog.size(); ++i) {
      // Rep and Dest have no flag of their own, so unflagged rows are compared with the baseline.
      if (!(row_flags_[i] & (kDirty | kMoved)) && !rep_dest_changed(i)) continue;
      keep_rep_dest(i);
      if (row_flags_[i] & kMoved) {
        const Key target{interrog_debut_[i], frame_.interrog[i].rw, interrog_client_[i].str()};
        if (std::binary_search(held_keys.begin(), held_keys.end(), target)) {
          crossed.push_back(i);
          continue;
        }
      }
      add(i);
    }
    // Both batches must be empty before the crossed rows are handled, so that the keys the other
    // moved rows give up are free by then.
    rows.flush();
    moved_rows.flush();
    if (!crossed.empty()) {
      Statement aside = db.prepare("update interrog set Client=cast(rowid as blob) where rowid=?");
      // All the crossed rows leave their old keys before the first one takes its new key.
      for (std::size_t i : crossed) {
        aside.bind(1, frame_.interrog[i].rowid);
        aside.run();
      }
      for (std::size_t i : crossed) add(i);
      moved_rows.flush();
    }
    // The store now holds the new clients, so the next scenario's moves are recorded from there.
    moved_from_.clear();
  }
}

// Saves the scenario's file either from the previous file plus the changed rows, or as a whole
// copy. The short way needs a capture, a previous file written in the same folder, and few
// changes: with 8000 rows, at most 1000 changed ones.
void CampaignFrame::save_scenario(int n) {
  const std::string suffix = "_" + std::to_string(n);
  // Writing a row again costs about seven times copying it: past an eighth
  // of the rows, the whole copy.
  const bool from_last = captured_ && last_saved_ >= 0 && last_saved_dir_ == bd_.ctx.save_dir &&
                         changed_rows_.size() * 8 <= frame_.interrog.size();
  bool written = false;
  if (from_last) {
    std::vector<FileSet::RowPlace> rows;
    rows.reserve(changed_rows_.size());
    // The rank gives the row's place in rowid order, next to the rowid itself.
    for (std::size_t i : changed_rows_) rows.push_back({frame_.interrog[i].rowid, rank_of(i)});
    written = sauv_changes(bd_, suffix, "_" + std::to_string(last_saved_), rows);
  } else {
    written = sauv_written(bd_, suffix);
  }
  // Cleared on both paths, as the changes are now counted from the file just saved.
  for (std::size_t i : changed_rows_) row_flags_[i] &= static_cast<std::uint8_t>(~kChanged);
  changed_rows_.clear();
  // When nothing was written there is no file to start from, and -1 makes the next save a whole
  // copy.
  last_saved_ = written ? n : -1;
  last_saved_dir_ = bd_.ctx.save_dir;
}

// The campaign record runs before the commit, so what it writes to the database is committed
// together with the scenario or not at all.
void CampaignFrame::commit_scenario(Transaction& tx, int n) {
  if (bd_.ctx.campaign_record) bd_.ctx.campaign_record(bd_.db());
  tx.commit();
  // A negative number marks the closing step, which is not a scenario and has no fault points.
  if (n < 0) return;
  fault_point("apres-commit");
  fault_point("apres-scenario-" + std::to_string(n));
}

void CampaignFrame::finish() {
  // Nothing is done unless the context's current data column is a replica column.
  if (is_replica_column(bd_.ctx.cur_data_col)) cherche_clt_repliq(bd_);
}

// Averages the results held in memory. Nulls count in neither the sum nor the number of rows: 2,
// null and 4 give 3. With no row to count there is no average, rather than a division by zero.
std::optional<double> CampaignFrame::average(ResultColumn column, bool potential_only) const {
  const HeldColumn& h = held(column);
  double sum = 0;
  std::int64_t count = 0;
  for (std::size_t i = 0; i < h.kind.size(); ++i) {
    if (potential_only && !(row_flags_[i] & kPotential)) continue;
    switch (h.kind[i]) {
      case Cell::number:
        sum += h.number[i];
        break;
      case Cell::other:
        sum += value_float(h.other.at(i));
        break;
      default:
        // Goes on to the next row of the loop, past the count below.
        continue;
    }
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

// Describes the scenario as it stands in memory, so it must be taken before the next one changes
// the rows. The columns must be among those captured, or held throws.
ScenarioSummary CampaignFrame::summary(int number, int progress,
                                       const std::vector<ResultColumn>& columns) const {
  ScenarioSummary s{number, progress, 0, {}, {}};
  for (ResultColumn c : columns) {
    s.averages.emplace_back(column_name(c), average(c));
    s.potential_averages.emplace_back(column_name(c), average(c, true));
  }
  return s;
}

}  // namespace taviron
