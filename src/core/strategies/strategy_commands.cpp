/*
 * Runs a placement strategy as a single unit of work: the command builds a RunFrame from the
 * store, the algorithm places and prices in that frame, and the averages are taken from the
 * frame's rows before the commit. The simuler_ functions are the menu entry points. A table keyed
 * by runner name leads simuler to them, and leads run_on_frame to the bare algorithm for a caller
 * that already holds a frame and handles its own transaction. Averages come either from memory
 * (run_averages) or from SQL (average_response), and the two must agree on which rows count.
 */
#include "strategies/strategy_commands.h"

#include <chrono>
#include <ctime>

#include "store/bd_p.h"
#include "store/clock_text.h"
#include "store/errors.h"
#include "store/schema.h"
#include "store/strategy_table.h"
#include "strategies/ancetre_search.h"
#include "strategies/brute_p.h"
#include "strategies/casc_p.h"
#include "strategies/clt_p.h"
#include "strategies/commun_p.h"

namespace taviron {

namespace {

// Runs `run` in one transaction; it may leave the averages of its rows in
// r.averages. A failure rolls the tables back and puts back the current item,
// the only run-context value a run moves.
template <class F>
CommandResult in_transaction(Tbd& bd, CommandResult r, F&& run) {
  // Copied before the run because these fields live in memory, where a database rollback does not
  // reach them.
  std::string item_id = bd.ctx.cur_data_id;
  std::string item_col = bd.ctx.cur_data_col;
  try {
    // Declared inside the try so that unwinding destroys it, and so rolls back, before the handler
    // restores the context.
    Transaction tx(bd.db());
    r.outcome = run(r.averages);
    tx.commit();
  } catch (...) {
    bd.ctx.cur_data_id = std::move(item_id);
    bd.ctx.cur_data_col = std::move(item_col);
    throw;
  }
  return r;
}

Protocol protocol(Tbd& bd) { return protocol_of(bd.settings.Rowa); }

// The result a run of the strategy starts from: its caption and column.
CommandResult result_of(std::string_view runner) {
  const Strategy* s = find_strategy(runner);
  if (!s) throw StoreError("Stratégie absente du tableau des stratégies : " + std::string(runner));
  return {std::string(s->caption), std::string(s->column), {}, {}};
}

// The outcome of a run, its averages from memory unless it stopped.
RunOutcome with_averages(RunFrame& frame, RunOutcome outcome, std::optional<Averages>& averages) {
  // Must follow the run, since it reads the Rep values that pricing left in the frame. A stopped
  // run may have priced only some items, so it gets no averages.
  averages = outcome.stopped ? std::nullopt : run_averages(frame);
  return outcome;
}

}  // namespace

CommandResult simuler_cascade(Tbd& bd) {
  return in_transaction(bd, result_of("cascade"), [&](std::optional<Averages>& averages) {
    RunFrame frame(bd, protocol(bd));
    frame.initialiser();
    return with_averages(frame, Tcasc_f::proceder(frame, bd.settings.Seuil), averages);
  });
}

CommandResult simuler_client(Tbd& bd) {
  return in_transaction(bd, result_of("client"), [&](std::optional<Averages>& averages) {
    RunFrame frame(bd, protocol(bd));
    frame.initialiser();
    return with_averages(frame, Tclt_f::proceder(frame), averages);
  });
}

// The threshold is settled before the transaction opens, so a refusal has nothing to undo. Once
// stored in bd.ctx it stays there even if the run then fails, because in_transaction restores only
// the current item.
CommandResult simuler_commun(Tbd& bd, std::optional<int> seuil_cousins) {
  if (seuil_cousins) {
    if (!seuil_cousins_acceptable(*seuil_cousins, bd.settings.Seuil))
      throw UserError(seuil_cousins_refusal(*seuil_cousins, bd.settings.Seuil));
    bd.ctx.seuil_cousins = *seuil_cousins;
  } else {
    demander_seuil_cousins(bd);
  }
  return in_transaction(bd, result_of("commun"), [&](std::optional<Averages>& averages) {
    RunFrame frame(bd, protocol(bd));
    frame.initialiser();
    return with_averages(frame, Tcommun_f::proceder(frame, bd.ctx.seuil_cousins), averages);
  });
}

// The start time is taken before the progress bar opens and the end time after the commit, so the
// reported duration covers the whole command. Unlike the cascade, the frame is handed over without
// a call to initialiser.
CommandResult simuler_ancetre(Tbd& bd, bool with_timing) {
  auto start = std::chrono::system_clock::now();
  bd.ui().progress_begin(100, 10, kProgressText, kAncestorProgressLabel);
  CommandResult r;
  try {
    r = in_transaction(bd, result_of("ancetre"), [&](std::optional<Averages>& averages) {
      RunFrame frame(bd, protocol(bd));
      // The port is passed on only under Rowa; with another protocol the bar is still opened and
      // closed, but the search gets no port to advance it.
      return with_averages(frame, ancetre_run(frame, frame.protocol == Protocol::Rowa ? &bd.ui() : nullptr),
                           averages);
    });
  } catch (...) {
    bd.ui().progress_end();
    throw;
  }
  bd.ui().progress_end();
  if (with_timing) {
    r.timing = timing_message(start, std::chrono::system_clock::now());
  }
  return r;
}

CommandResult simuler_brute(Tbd& bd) {
  CommandResult start = result_of("brute");
  // Copied out first because start is moved into in_transaction, while the lambda still needs the
  // column name.
  const std::string column = start.column;
  return in_transaction(bd, std::move(start), [&](std::optional<Averages>& averages) {
    RunFrame frame(bd, protocol(bd));
    return with_averages(frame, Tbrute_f::proceder(frame, column), averages);
  });
}

CommandResult simuler_optimum(Tbd& bd, const SearchControl& control) {
  CommandResult start = result_of("optimum");
  const std::string column = start.column;
  UserPort& ui = bd.ui();
  // Starts at -1 so that 0 percent counts as a change and is shown.
  int shown = -1;
  SearchControl shown_control{[&](std::uint64_t done, std::uint64_t total) {
                                // Integer division keeps port calls rare: with a total of 1000,
                                // done values 10 to 19 all give 1, so the bar moves once for them.
                                // A total of 0 reads as 100 and avoids dividing by zero. The
                                // caller's own progress function is still called every time.
                                const int percent = total ? static_cast<int>(done * 100 / total) : 100;
                                if (percent != shown) ui.progress_position(shown = percent);
                                if (control.progress) control.progress(done, total);
                              },
                              control.stop};
  ui.progress_begin(100, 1, kOptimumProgressText, kOptimumProgressLabel);
  try {
    CommandResult r = in_transaction(bd, std::move(start), [&](std::optional<Averages>& averages) {
      RunFrame frame(bd, protocol(bd));
      return with_averages(frame, optimum_run(frame, shown_control, column), averages);
    });
    ui.progress_end();
    return r;
  } catch (...) {
    ui.progress_end();
    throw;
  }
}

CommandResult simuler_placement(Tbd& bd, int which, const TreeLoader& load_tree) {
  if (which != 1 && which != 2) throw UserError("Placement inconnu : " + std::to_string(which));
  const Strategy& fixed = *find_strategy(which == 1 ? "placement1" : "placement2");
  const std::string column(fixed.column);
  return in_transaction(bd, result_of(fixed.runner), [&](std::optional<Averages>& averages) {
    // Has to come before the frame is built, because the RunFrame constructor reads distrib. Being
    // inside the transaction, a later failure also brings back the previous tree.
    load_tree(bd, std::string(fixed.suffix));
    RunFrame frame(bd, protocol(bd));
    return with_averages(frame, Tbrute_f::proceder(frame, column), averages);
  });
}

namespace {

// The algorithm behind each row of the strategy table, by runner name: the
// menu command, and the run on a frame already read (the campaigns).
struct Algorithm {
  std::string_view runner;
  CommandResult (*command)(Tbd& bd, const RunRequest& request);
  RunOutcome (*on_frame)(RunFrame& frame, const FrameRun& run);
};

// Shared by the three static strategies, which differ here only in the result column; the
// placement must already be in the frame.
RunOutcome static_pricing(RunFrame& frame, const FrameRun& run) {
  return Tbrute_f::proceder(frame, std::string(run.strategy->column));
}

// The lambdas capture nothing, so they convert to plain function pointers and all input comes
// through the parameters. The frame versions take thresholds from FrameRun rather than from
// bd.settings or bd.ctx, and open no transaction here. A new strategy needs an entry here and a
// row in the strategy table.
const Algorithm kAlgorithms[] = {
    {"cascade", [](Tbd& bd, const RunRequest&) { return simuler_cascade(bd); },
     [](RunFrame& f, const FrameRun& r) {
       f.initialiser();
       return Tcasc_f::proceder(f, r.seuil);
     }},
    {"client", [](Tbd& bd, const RunRequest&) { return simuler_client(bd); },
     [](RunFrame& f, const FrameRun&) {
       f.initialiser();
       return Tclt_f::proceder(f);
     }},
    {"commun", [](Tbd& bd, const RunRequest& r) { return simuler_commun(bd, r.seuil_cousins); },
     [](RunFrame& f, const FrameRun& r) {
       f.initialiser();
       return Tcommun_f::proceder(f, r.seuil_cousins);
     }},
    {"ancetre", [](Tbd& bd, const RunRequest& r) { return simuler_ancetre(bd, r.with_timing); },
     [](RunFrame& f, const FrameRun& r) { return ancetre_run(f, r.progress); }},
    {"brute", [](Tbd& bd, const RunRequest&) { return simuler_brute(bd); }, static_pricing},
    {"placement1", [](Tbd& bd, const RunRequest& r) { return simuler_placement(bd, 1, r.load_tree); },
     static_pricing},
    {"placement2", [](Tbd& bd, const RunRequest& r) { return simuler_placement(bd, 2, r.load_tree); },
     static_pricing},
    {"optimum", [](Tbd& bd, const RunRequest& r) { return simuler_optimum(bd, r.search); },
     [](RunFrame& f, const FrameRun& r) { return optimum_run(f, {}, std::string(r.strategy->column)); }},
};

const Algorithm* algorithm_of(std::string_view runner) {
  for (const Algorithm& a : kAlgorithms)
    if (a.runner == runner) return &a;
  return nullptr;
}

}  // namespace

void check_algorithms() {
  for (const Strategy& s : strategies())
    if (!algorithm_of(s.runner))
      throw StoreError("La stratégie " + std::string(s.runner) + " n'a pas d'algorithme");
  for (const Algorithm& a : kAlgorithms)
    if (!find_strategy(a.runner))
      throw StoreError("L'algorithme " + std::string(a.runner) +
                       " n'a pas de ligne dans le tableau des stratégies");
}

CommandResult simuler(Tbd& bd, std::string_view runner, const RunRequest& request) {
  // Both tables must know the name, so an algorithm without a strategy row is refused as unknown
  // too.
  const Algorithm* a = find_strategy(runner) ? algorithm_of(runner) : nullptr;
  if (!a) throw UserError("Stratégie inconnue : " + std::string(runner));
  return a->command(bd, request);
}

RunOutcome run_on_frame(RunFrame& frame, const FrameRun& run) {
  const Algorithm* a = run.strategy ? algorithm_of(run.strategy->runner) : nullptr;
  if (!a) throw StoreError("Stratégie sans algorithme");
  return a->on_frame(frame, run);
}

Averages average_response(Database& db, const std::string& column) {
  const TableDef& def = table_def("interrog");
  // An SQL identifier cannot be bound as a parameter, so the name is checked against the schema
  // before it is joined into the query text.
  if (!is_column(def, column)) throw StoreError("Colonne inconnue : " + column);
  std::string col = column_def(def, column).name;
  // One pass over interrog; the (Client, Dt) pairs of client_pot are read once
  // into a transient index, so each row is looked up there in log time.
  std::string pot = "case when (Client, Dt) in (select Client, Dt from client_pot) then " + col + " end";
  // The case has no else, so rows outside client_pot yield null, which avg and count skip. With
  // Rep values 2, 4 and null, and only the row holding 4 in client_pot, the result is average 3
  // over 2 rows and potential average 4 over 1.
  Statement st = db.prepare("select avg(" + col + "), count(" + col + "), avg(" + pot + "), count(" + pot +
                            ") from interrog");
  Averages a;
  if (st.step()) {
    // avg gives null when no row has a value; the field then stays empty instead of becoming 0.
    if (!st.column_is_null(0)) a.all = st.column_float(0);
    a.all_count = st.column_int(1);
    if (!st.column_is_null(2)) a.pot = st.column_float(2);
    a.pot_count = st.column_int(3);
  }
  return a;
}

std::optional<Averages> run_averages(RunFrame& frame) {
  const GridTree& tree = frame.tree;
  const std::size_t dts = frame.dt_count();
  // Potential (client position, Dt code) pairs, as client_pot names them.
  std::vector<char> potential(tree.clients.size() * dts, 0);
  for (const PotPair& p : frame.pot_pairs()) {
    if (p.client.empty() || p.dt.empty()) return std::nullopt;  // possibly a null the store would not match
    int node = tree.index_of(p.client);
    // client_pos indexes a vector without a check, so an unknown node must be caught first.
    int pos = node < 0 ? -1 : frame.client_pos(node);
    std::optional<std::uint16_t> dt = frame.dt_code_of(p.dt);
    // The grid is flat, one run of dts cells per client: with 3 items, client position 2 and item
    // code 1 land in cell 7. Pairs that match no tree client or no item of interrog are dropped,
    // and repeated pairs just set the same cell again.
    if (pos >= 0 && dt) potential[static_cast<std::size_t>(pos) * dts + *dt] = 1;
  }
  Averages a;
  double all = 0, pot = 0;
  std::int64_t last_rowid = 0;
  for (const RequestRow& r : frame.interrog) {
    // Floating-point sums depend on the order of addition, so rowids must rise strictly to match
    // the store's pass. This test precedes the one for a missing Rep, so even a row without a
    // value makes the result empty if its requester is no client.
    if (r.rowid <= last_rowid || r.pos < 0 || r.rep_held == RequestRow::Held::as_read) return std::nullopt;
    last_rowid = r.rowid;
    if (r.rep_held != RequestRow::Held::number) continue;
    all += r.rep;
    ++a.all_count;
    if (potential[static_cast<std::size_t>(r.pos) * dts + r.dt]) {
      pot += r.rep;
      ++a.pot_count;
    }
  }
  // As with SQL avg, no values means no average, which also avoids dividing by zero.
  if (a.all_count > 0) a.all = all / static_cast<double>(a.all_count);
  if (a.pot_count > 0) a.pot = pot / static_cast<double>(a.pot_count);
  return a;
}

}  // namespace taviron
