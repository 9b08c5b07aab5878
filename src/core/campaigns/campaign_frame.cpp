#include "campaigns/campaign_frame.h"

#include <algorithm>
#include <tuple>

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

int item_flag(const std::string& dt) {
  if (dt.size() != 1 || dt[0] < '1' || dt[0] > '4') return -1;
  return dt[0] - '1';
}

}  // namespace

ResultColumn result_column(std::string_view name) {
  const auto& columns = result_columns();
  auto it = std::find(columns.begin(), columns.end(), name);
  if (it == columns.end()) throw StoreError("Colonne de résultats inconnue : " + std::string(name));
  return static_cast<ResultColumn>(it - columns.begin());
}

const std::string& column_name(ResultColumn column) { return result_columns().at(column); }

void set_flag(ChangedItems& flags, const std::string& dt) {
  int k = item_flag(dt);
  if (k >= 0) flags[static_cast<std::size_t>(k)] = true;
}

bool flag_set(const ChangedItems& flags, const std::string& dt) {
  int k = item_flag(dt);
  return k >= 0 && flags[static_cast<std::size_t>(k)];
}

CampaignFrame::CampaignFrame(Tbd& bd, Protocol protocol) : bd_(bd), frame_(bd, protocol) {
  Statement st =
      bd_.db().prepare("select rowid, Debut, RW, Client, Dt from demande order by Debut, RW, Client");
  std::vector<DemandRow> rows;
  while (st.step()) {
    WorkloadRow r{st.column_int(0), st.column_is_null(1) ? 0 : st.column_int(1), st.column_text(2),
                  st.column_text(3), st.column_text(4)};
    rows.push_back({r.client, r.rw, r.dt});
    demande_by_key_.emplace(key(r.debut, r.rw, r.client), demande_.size());
    demande_.push_back(std::move(r));
  }
  if (!demande_.empty()) offset_ = demande_.back().debut + 1;
  for (const WorkloadRow& r : demande_) demande_stored_rw_.push_back(r.rw);
  // The frame reads demande in the same order, so that a row has one index.
  frame_.set_demande(std::move(rows));
}

UserPort* CampaignFrame::ancestor_progress() { return protocol() == Protocol::Rowa ? &bd_.ui() : nullptr; }

void CampaignFrame::step() { bd_.ui().campaign_step(); }

Placement CampaignFrame::placement() const {
  Placement p;
  p.reserve(frame_.tree.nodes.size());
  for (const GridNode& n : frame_.tree.nodes) p.push_back(n.d);
  return p;
}

void CampaignFrame::set_placement(const Placement& p) {
  for (std::size_t n = 0; n < p.size() && n < frame_.tree.nodes.size(); ++n)
    for (int k = 0; k < 4; ++k)
      if (frame_.state(static_cast<int>(n), k) != p[n][static_cast<std::size_t>(k)])
        frame_.set_state(static_cast<int>(n), k, p[n][static_cast<std::size_t>(k)]);
}

void CampaignFrame::sauvgarder(const std::string& suffix) {
  taviron::sauvgarder(bd_, suffix);
  placements_[suffix] = placement();
}

void CampaignFrame::remplir_from_file(const std::string& suffix) {
  taviron::remplir(bd_, suffix);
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

void CampaignFrame::remplir(const std::string& suffix) {
  auto it = placements_.find(suffix);
  if (it == placements_.end()) throw UserError("Aucun placement distrib" + suffix + " n'a été gardé");
  set_placement(it->second);
}

std::string CampaignFrame::key(std::int64_t debut, const std::string& rw, const std::string& client) {
  return std::to_string(debut) + '\x1f' + rw + '\x1f' + client;
}

void CampaignFrame::capture_stored() {
  std::unordered_map<std::int64_t, std::size_t> index;
  for (std::size_t i = 0; i < frame_.interrog.size(); ++i) index.emplace(frame_.interrog[i].rowid, i);
  const std::size_t columns = result_columns().size();
  results_.assign(frame_.interrog.size(), std::vector<Value>(columns));
  stored_.assign(frame_.interrog.size(), Stored{{}, {}, {}, std::vector<Value>(columns)});
  interrog_debut_.assign(frame_.interrog.size(), 0);
  interrog_rw_.assign(frame_.interrog.size(), {});
  interrog_client_.assign(frame_.interrog.size(), {});
  potential_.assign(frame_.interrog.size(), 0);
  interrog_by_key_.clear();
  rows_of_item_.clear();
  Statement st = bd_.db().prepare("select rowid, Debut, RW, Client, Rep, Dest, Dt, " +
                                  each_result_column("{col}", ", ") + ", Pot from interrog");
  while (st.step()) {
    auto it = index.find(st.column_int(0));
    if (it == index.end()) continue;
    std::size_t i = it->second;
    Stored& s = stored_[i];
    s.rw = st.column_text(2);
    s.rep = st.column(4);
    s.dest = st.column(5);
    for (std::size_t c = 0; c < columns; ++c) s.results[c] = st.column(7 + static_cast<int>(c));
    results_[i] = s.results;
    interrog_debut_[i] = st.column_is_null(1) ? 0 : st.column_int(1);
    interrog_rw_[i] = s.rw;
    interrog_client_[i] = st.column_text(3);
    potential_[i] = st.column_text(7 + static_cast<int>(columns)) == "1" ? 1 : 0;
    interrog_by_key_.emplace(key(interrog_debut_[i], s.rw, interrog_client_[i]), i);
    rows_of_item_[st.column_text(6)].push_back(i);
  }
  stored_placement_ = placement();
  captured_ = true;
  sorted_rowids_.clear();
  for (const RequestRow& r : frame_.interrog) sorted_rowids_.push_back(r.rowid);
  std::sort(sorted_rowids_.begin(), sorted_rowids_.end());
  changed_mark_.assign(frame_.interrog.size(), 0);
  changed_rows_.clear();
}

void CampaignFrame::mark_changed(std::size_t row) {
  if (row >= changed_mark_.size() || changed_mark_[row]) return;
  changed_mark_[row] = 1;
  changed_rows_.push_back(row);
}

std::optional<std::size_t> CampaignFrame::interrog_row(std::int64_t debut, const std::string& rw,
                                                       const std::string& client) {
  auto it = interrog_by_key_.find(key(debut, rw, client));
  if (it == interrog_by_key_.end()) return std::nullopt;
  return it->second;
}

void CampaignFrame::set_interrog_write(std::size_t row) {
  interrog_by_key_.erase(key(interrog_debut_[row], interrog_rw_[row], interrog_client_[row]));
  interrog_rw_[row] = "1";
  frame_.interrog[row].rw = RequestRow::Kind::write;
  interrog_by_key_.emplace(key(interrog_debut_[row], interrog_rw_[row], interrog_client_[row]), row);
}

std::string CampaignFrame::change_demande(std::size_t i) {
  WorkloadRow& r = demande_[i];
  if (auto row = interrog_row(r.debut + offset_, r.rw, r.client)) set_interrog_write(*row);
  demande_by_key_.erase(key(r.debut, r.rw, r.client));
  r.rw = "1";
  demande_by_key_.emplace(key(r.debut, r.rw, r.client), i);
  frame_.set_demande_rw(i, r.rw);
  return r.dt;
}

const std::vector<std::size_t>& CampaignFrame::pot_order() {
  if (!pot_order_) {
    std::vector<PotRow>& pot = frame_.client_pot();
    pot_order_.emplace(pot.size());
    for (std::size_t i = 0; i < pot.size(); ++i) {
      (*pot_order_)[i] = i;
      pot_stored_rw_.push_back(pot[i].rw);
    }
    std::sort(pot_order_->begin(), pot_order_->end(), [&](std::size_t a, std::size_t b) {
      return std::tie(pot[a].debut, pot[a].rw, pot[a].client) <
             std::tie(pot[b].debut, pot[b].rw, pot[b].client);
    });
  }
  return *pot_order_;
}

std::string CampaignFrame::change_pot(std::size_t i) {
  pot_order();
  PotRow& p = frame_.client_pot()[i];
  auto d = demande_by_key_.find(key(p.debut, p.rw, p.client));
  if (d != demande_by_key_.end()) {
    std::size_t k = d->second;
    WorkloadRow& r = demande_[k];
    demande_by_key_.erase(d);
    r.rw = "1";
    demande_by_key_.emplace(key(r.debut, r.rw, r.client), k);
    frame_.set_demande_rw(k, r.rw);
  }
  if (auto row = interrog_row(p.debut + offset_, p.rw, p.client)) set_interrog_write(*row);
  p.rw = "1";
  return p.dt;
}

void CampaignFrame::move_clients(const std::vector<ChangeMove>& moves) {
  for (const ChangeMove& m : moves) {
    auto row = interrog_row(m.debut, m.rw, m.from);
    if (!row) throw StoreError("Campagne : la requête déplacée n'est pas dans interrog");
    std::size_t i = *row;
    interrog_by_key_.erase(key(interrog_debut_[i], interrog_rw_[i], interrog_client_[i]));
    interrog_client_[i] = m.to;
    interrog_by_key_.emplace(key(interrog_debut_[i], interrog_rw_[i], interrog_client_[i]), i);
    potential_[i] = 0;
    mark_changed(i);
    int node = frame_.tree.index_of(interrog_client_[i]);
    frame_.interrog[i].pos = node < 0 ? -1 : frame_.client_pos(node);
  }
}

void CampaignFrame::store_rep(const std::string& dt, ResultColumn column) {
  auto it = rows_of_item_.find(dt);
  if (it == rows_of_item_.end()) return;
  for (std::size_t i : it->second) results_[i].at(column) = frame_.rep_value(i);
}

void CampaignFrame::reevaluer(ResultColumn column, const ChangedItems* flags) {
  ReplicaLookup lookup(frame_.tree);
  for (const std::string& dt : frame_.items) {
    if (flags && !flag_set(*flags, dt)) continue;
    frame_.begin_item(dt);
    lookup.reset(frame_.column());
    frame_.price_item(lookup);
    store_rep(dt, column);
  }
}

void CampaignFrame::reevaluer_ancetre(const ChangedItems& flags, ResultColumn column) {
  for (const std::string& dt : frame_.items) {
    if (!flag_set(flags, dt)) continue;
    frame_.begin_item(dt);
    ancetre_trait_req(frame_, ancestor_progress(), &ancestor_memo_);
    store_rep(dt, column);
  }
}

void CampaignFrame::write_scenario() {
  if (!captured_) throw StoreError("Campagne : l'état de la phase 1 n'a pas été relevé");
  Database& db = bd_.db();
  {
    RowBatch rows = RowBatch::update(db, "demande", "rowid", {"RW"});
    for (std::size_t i = 0; i < demande_.size(); ++i) {
      if (demande_[i].rw == demande_stored_rw_[i]) continue;
      rows.add({demande_[i].rowid, demande_[i].rw});
      demande_stored_rw_[i] = demande_[i].rw;
    }
    rows.flush();
  }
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
      if (i < stored_placement_.size() && now[i] == stored_placement_[i]) continue;
      const auto& d = now[i];
      rows.add({std::int64_t{frame_.tree.nodes[i].ordre}, std::int64_t{d[0]}, std::int64_t{d[1]},
                std::int64_t{d[2]}, std::int64_t{d[3]}});
    }
    rows.flush();
    stored_placement_ = std::move(now);
  }
  {
    std::vector<std::string> cols = {"RW", "Rep", "Dest"};
    for (const std::string& c : result_columns()) cols.push_back(c);
    RowBatch rows = RowBatch::update(db, "interrog", "rowid", cols);
    std::vector<Value> row;
    for (std::size_t i = 0; i < frame_.interrog.size(); ++i) {
      Stored& s = stored_[i];
      Value rep = frame_.rep_value(i), dest = frame_.dest_value(i);
      if (interrog_rw_[i] == s.rw && rep == s.rep && dest == s.dest && results_[i] == s.results) continue;
      row.assign({frame_.interrog[i].rowid, interrog_rw_[i], rep, dest});
      for (const Value& v : results_[i]) row.push_back(v);
      rows.add(row);
      mark_changed(i);
      s.rw = interrog_rw_[i];
      s.rep = std::move(rep);
      s.dest = std::move(dest);
      s.results = results_[i];
    }
    rows.flush();
  }
}

void CampaignFrame::save_scenario(int n) {
  const std::string suffix = "_" + std::to_string(n);
  // Writing a row again costs more than copying it: past a quarter of the
  // rows, the whole copy.
  const bool from_last = captured_ && last_saved_ >= 0 && last_saved_dir_ == bd_.ctx.save_dir &&
                         changed_rows_.size() * 4 <= frame_.interrog.size();
  bool written = false;
  if (from_last) {
    std::vector<FileSet::RowPlace> rows;
    rows.reserve(changed_rows_.size());
    for (std::size_t i : changed_rows_) {
      const std::int64_t rowid = frame_.interrog[i].rowid;
      auto at = std::lower_bound(sorted_rowids_.begin(), sorted_rowids_.end(), rowid);
      rows.push_back({rowid, static_cast<std::int64_t>(at - sorted_rowids_.begin()) + 1});
    }
    written = sauv_changes(bd_, suffix, "_" + std::to_string(last_saved_), rows);
  } else {
    written = sauv_written(bd_, suffix);
  }
  for (std::size_t i : changed_rows_) changed_mark_[i] = 0;
  changed_rows_.clear();
  last_saved_ = written ? n : -1;
  last_saved_dir_ = bd_.ctx.save_dir;
}

void CampaignFrame::commit_scenario(Transaction& tx, int n) {
  if (bd_.ctx.campaign_record) bd_.ctx.campaign_record(bd_.db());
  tx.commit();
  if (n < 0) return;
  fault_point("apres-commit");
  fault_point("apres-scenario-" + std::to_string(n));
}

void CampaignFrame::finish() {
  if (is_replica_column(bd_.ctx.cur_data_col)) cherche_clt_repliq(bd_);
}

std::optional<double> CampaignFrame::average(ResultColumn column, bool potential_only) const {
  double sum = 0;
  std::int64_t count = 0;
  for (std::size_t i = 0; i < results_.size(); ++i) {
    if (potential_only && !potential_[i]) continue;
    const Value& v = results_[i].at(column);
    if (is_null(v)) continue;
    sum += value_float(v);
    ++count;
  }
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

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
