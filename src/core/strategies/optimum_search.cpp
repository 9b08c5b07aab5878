#include "strategies/optimum_search.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "store/cherche_clt_repliq.h"
#include "store/errors.h"
#include "strategies/run_frame.h"

namespace taviron {

namespace {

// The largest total still equal to the smallest one, m.
double tie_window(double m) { return m + std::abs(m) * kOptimumTieTolerance; }

// The sets a thread has seen that may still win: the smallest total so far,
// and the sets within the tie window of it that no other set beats on both
// counts (a total no greater and the tie rule). The winner over every set —
// the preferred one among those within the window of the overall smallest
// total — is never dropped: a set that drops it would lie in that window and
// be preferred to it.
struct Front {
  struct Entry {
    double total;
    std::uint32_t mask;
  };
  double min = std::numeric_limits<double>::infinity();
  std::vector<Entry> entries;

  void offer(double total, std::uint32_t mask) {
    if (total > tie_window(min)) return;
    if (total < min) {
      min = total;
      const double w = tie_window(min);
      std::erase_if(entries, [&](const Entry& e) { return e.total > w; });
    }
    for (const Entry& e : entries)
      if (e.total <= total && OptimumSearch::preferred(e.mask, mask)) return;
    std::erase_if(entries,
                  [&](const Entry& e) { return e.total >= total && OptimumSearch::preferred(mask, e.mask); });
    entries.push_back({total, mask});
  }
};

}  // namespace

// One thread's walk through a range of the Gray-code order: neighbouring
// sets differ by one node, so each client's serving holder is updated, not
// searched again (a holder added serves the clients that prefer it; a
// holder removed sends its clients to their next holder in preference
// order). The holder sums are taken afresh for each set, in the order the
// cost model takes them, so no rounding builds up along the walk.
class OptimumWorker {
 public:
  OptimumWorker(const OptimumSearch& s, const std::vector<int>& clients, const std::vector<double>& reads,
                const std::vector<double>& writes)
      : s_(s),
        n_(static_cast<std::size_t>(s.n_)),
        clients_(clients),
        reads_(reads),
        writes_(writes),
        dest_(clients.size(), -1),
        dest_rank_(clients.size(), 0),
        stamp_of_(n_, 0),
        rowa_term_(n_, 0),
        vote_costs_(n_ * n_, 0),
        vote_count_(n_, 0) {}

  // Prices the sets of Gray indices [from, to); false when stopped.
  bool walk(std::uint64_t from, std::uint64_t to, Front& front, const std::atomic<bool>& stop) {
    std::uint32_t mask = gray(from);
    start(mask);
    offer(mask, front);
    for (std::uint64_t i = from + 1; i < to; ++i) {
      if ((i & 0xfff) == 0 && stop.load(std::memory_order_relaxed)) return false;
      const int bit = std::countr_zero(i);
      mask ^= std::uint32_t{1} << bit;
      if (mask >> bit & 1)
        add(bit);
      else
        remove(bit, mask);
      offer(mask, front);
    }
    return true;
  }

 private:
  static std::uint32_t gray(std::uint64_t i) { return static_cast<std::uint32_t>(i ^ (i >> 1)); }

  void start(std::uint32_t mask) {
    for (std::size_t k = 0; k < clients_.size(); ++k) {
      dest_[k] = -1;
      dest_rank_[k] = static_cast<int>(n_);
      next_holder(k, 0, mask);
    }
  }
  // The client's first holder in preference order from rank `from` on.
  void next_holder(std::size_t k, int from, std::uint32_t mask) {
    const std::vector<int>& pref = s_.preference_[static_cast<std::size_t>(clients_[k])];
    dest_[k] = -1;
    dest_rank_[k] = static_cast<int>(n_);
    for (std::size_t r = static_cast<std::size_t>(from); r < pref.size(); ++r)
      if (mask >> pref[r] & 1) {
        dest_[k] = pref[r];
        dest_rank_[k] = static_cast<int>(r);
        return;
      }
  }
  void add(int node) {
    for (std::size_t k = 0; k < clients_.size(); ++k) {
      const int r = s_.rank_[static_cast<std::size_t>(clients_[k])][static_cast<std::size_t>(node)];
      if (r < dest_rank_[k]) {
        dest_[k] = node;
        dest_rank_[k] = r;
      }
    }
  }
  void remove(int node, std::uint32_t mask) {
    for (std::size_t k = 0; k < clients_.size(); ++k)
      if (dest_[k] == node) next_holder(k, dest_rank_[k] + 1, mask);
  }

  // transf_cout's ROWA write part for holder d: level + 1 plus the maj rows
  // naming d, in identifier order.
  double rowa_term(int d, std::uint32_t mask) {
    const auto du = static_cast<std::size_t>(d);
    if (stamp_of_[du] == stamp_) return rowa_term_[du];
    stamp_of_[du] = stamp_;
    double sum = 0;
    for (int r : s_.by_identifier_)
      if (r != d && (mask >> r & 1)) sum += s_.sym_[du * n_ + static_cast<std::size_t>(r)];
    return rowa_term_[du] = s_.level1_[du] + sum;
  }
  // The majority vote's nearest other holders of d, at most `wanted`.
  const double* vote_terms(int d, std::uint32_t mask, int wanted, int& count) {
    const auto du = static_cast<std::size_t>(d);
    double* out = &vote_costs_[du * n_];
    if (stamp_of_[du] != stamp_) {
      stamp_of_[du] = stamp_;
      int c = 0;
      for (const auto& [r, cost] : s_.ascending_[du]) {
        if (c >= wanted) break;
        if (mask >> r & 1) out[c++] = cost;
      }
      vote_count_[du] = c;
    }
    count = vote_count_[du];
    return out;
  }

  void offer(std::uint32_t mask, Front& front) {
    ++stamp_;
    const Quorums q = quorum_sizes(std::popcount(mask));
    const int write_more = q.write - 1;
    const int read_more = std::min(q.read, q.write) - 1;
    double total = 0;
    for (std::size_t k = 0; k < clients_.size(); ++k) {
      const int d = dest_[k];
      if (d < 0) return;  // a requester with no holder in reach: not a placement the lookup can price
      const double t = s_.path_[static_cast<std::size_t>(clients_[k])][static_cast<std::size_t>(d)];
      double read = t, write;
      if (s_.protocol_ == Protocol::Rowa) {
        write = rowa_term(d, mask) + t;
      } else {
        int count = 0;
        const double* near = vote_terms(d, mask, write_more, count);
        write = s_.level1_[static_cast<std::size_t>(d)] + t;
        for (int i = 0; i < count; ++i) {
          if (i < read_more) read += near[i];
          write += near[i];
        }
      }
      total += reads_[k] * read + writes_[k] * write;
    }
    front.offer(total, mask);
  }

  const OptimumSearch& s_;
  std::size_t n_;
  const std::vector<int>& clients_;
  const std::vector<double>& reads_;
  const std::vector<double>& writes_;
  std::vector<int> dest_;
  std::vector<int> dest_rank_;
  std::uint64_t stamp_ = 0;
  std::vector<std::uint64_t> stamp_of_;
  std::vector<double> rowa_term_;
  std::vector<double> vote_costs_;
  std::vector<int> vote_count_;
};

bool OptimumSearch::preferred(std::uint32_t a, std::uint32_t b) {
  const int ca = std::popcount(a), cb = std::popcount(b);
  if (ca != cb) return ca < cb;
  // The smallest Ordre in one set only decides: the lists agree before it.
  const std::uint32_t differ = a ^ b;
  return differ != 0 && (a & (differ & (~differ + 1))) != 0;
}

OptimumSearch::OptimumSearch(const GridTree& tree, PathPricer& pricer, Protocol protocol)
    : tree_(tree), protocol_(protocol), n_(static_cast<int>(tree.nodes.size())) {
  if (n_ > kOptimumMaxCandidates)
    throw UserError("L'optimum n'est cherché que sur les arbres d'au plus " +
                    std::to_string(kOptimumMaxCandidates) + " nœuds (2^" +
                    std::to_string(kOptimumMaxCandidates) + " placements par donnée) : cet arbre en a " +
                    std::to_string(n_));
  const auto n = static_cast<std::size_t>(n_);
  level1_.resize(n);
  for (std::size_t i = 0; i < n; ++i) level1_[i] = node_level(tree, static_cast<int>(i)) + 1;
  by_identifier_.resize(n);
  for (std::size_t i = 0; i < n; ++i) by_identifier_[i] = static_cast<int>(i);
  std::sort(by_identifier_.begin(), by_identifier_.end(), [&](int a, int b) {
    return tree.nodes[static_cast<std::size_t>(a)].noeud < tree.nodes[static_cast<std::size_t>(b)].noeud;
  });
  std::vector<int> id_rank(n);
  for (std::size_t i = 0; i < n; ++i)
    id_rank[static_cast<std::size_t>(by_identifier_[i])] = static_cast<int>(i);
  // A maj row prices the path from its smaller identifier to the other.
  sym_.resize(n * n);
  ascending_.resize(n);
  for (std::size_t d = 0; d < n; ++d) {
    for (std::size_t r = 0; r < n; ++r) {
      if (r == d) continue;
      const int a = static_cast<int>(d), b = static_cast<int>(r);
      sym_[d * n + r] = id_rank[d] < id_rank[r] ? pricer.pair(a, b) : pricer.pair(b, a);
      ascending_[d].emplace_back(b, sym_[d * n + r]);
    }
    std::stable_sort(ascending_[d].begin(), ascending_[d].end(),
                     [](const auto& x, const auto& y) { return x.second < y.second; });
  }
  // The lookup's order for each client: fewer characters of path text, then
  // the greater text; a path longer than the lookup accepts is left out.
  const std::size_t clients = tree.clients.size();
  preference_.resize(clients);
  rank_.assign(clients, std::vector<int>(n, n_));
  path_.assign(clients, std::vector<double>(n, 0));
  for (std::size_t k = 0; k < clients; ++k) {
    const int c = tree.clients[k];
    std::vector<CandidatePath> paths;
    paths.reserve(n);
    for (std::size_t h = 0; h < n; ++h) {
      paths.push_back(tree_path(tree, c, static_cast<int>(h)));
      path_[k][h] = pricer.pair(c, static_cast<int>(h));
      if (paths.back().length <= kNoPathLength) preference_[k].push_back(static_cast<int>(h));
    }
    std::sort(preference_[k].begin(), preference_[k].end(), [&](int a, int b) {
      return better_path(tree, paths[static_cast<std::size_t>(a)], &paths[static_cast<std::size_t>(b)]);
    });
    for (std::size_t r = 0; r < preference_[k].size(); ++r)
      rank_[k][static_cast<std::size_t>(preference_[k][r])] = static_cast<int>(r);
  }
}

OptimumChoice OptimumSearch::search(const std::vector<std::int64_t>& reads,
                                    const std::vector<std::int64_t>& writes, const SearchControl& control,
                                    unsigned threads) const {
  OptimumChoice choice;
  if (n_ == 0) return choice;
  // Only the clients with requests of the item count.
  std::vector<int> clients;
  std::vector<double> r, w;
  for (std::size_t k = 0; k < tree_.clients.size(); ++k) {
    const std::int64_t rk = k < reads.size() ? reads[k] : 0, wk = k < writes.size() ? writes[k] : 0;
    if (rk == 0 && wk == 0) continue;
    clients.push_back(static_cast<int>(k));
    r.push_back(static_cast<double>(rk));
    w.push_back(static_cast<double>(wk));
  }
  const std::uint64_t total = (std::uint64_t{1} << n_) - 1;  // Gray indices 1 .. 2^n - 1
  if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
  const std::uint64_t chunk = std::max<std::uint64_t>(4096, total / (std::uint64_t{threads} * 32));
  const std::uint64_t chunks = (total + chunk - 1) / chunk;
  threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));

  if (control.stop && control.stop()) {
    choice.stopped = true;
    return choice;
  }
  std::atomic<std::uint64_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  unsigned running = threads;  // under mutex
  std::condition_variable finished;
  std::vector<Front> fronts(threads);
  std::exception_ptr failure;
  std::mutex mutex;
  auto work = [&](unsigned t) {
    try {
      OptimumWorker worker(*this, clients, r, w);
      for (;;) {
        const std::uint64_t c = next.fetch_add(1);
        if (c >= chunks || stop.load()) break;
        const std::uint64_t from = 1 + c * chunk, to = std::min(total + 1, from + chunk);
        if (!worker.walk(from, to, fronts[t], stop)) break;
        done.fetch_add(to - from);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stop.store(true);
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_all();
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
  bool stopped = false;
  try {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) break;
      }
      if (control.progress) control.progress(done.load(), total);
      if (!stopped && control.stop && control.stop()) {
        stopped = true;
        stop.store(true);
      }
    }
  } catch (...) {
    stop.store(true);
    for (auto& th : pool) th.join();
    throw;
  }
  for (auto& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
  choice.priced = done.load();
  if (stopped) {
    choice.stopped = true;
    return choice;
  }
  if (control.progress) control.progress(total, total);

  double m = std::numeric_limits<double>::infinity();
  for (const Front& f : fronts) m = std::min(m, f.min);
  const Front::Entry* best = nullptr;
  for (const Front& f : fronts)
    for (const Front::Entry& e : f.entries)
      if (e.total <= tie_window(m) && (!best || preferred(e.mask, best->mask))) best = &e;
  if (!best) return choice;  // no set the lookup can price
  choice.total = best->total;
  for (int i = 0; i < n_; ++i)
    if (best->mask >> i & 1) choice.holders.push_back(i);
  return choice;
}

RunOutcome optimum_run(RunFrame& frame, const SearchControl& control, const std::string& result_column) {
  OptimumSearch search(frame.tree, frame.pricer, frame.protocol);
  const std::uint64_t per_item = (std::uint64_t{1} << search.candidates()) - 1;
  const std::uint64_t all = per_item * frame.items.size();
  RunOutcome out;
  ReplicaLookup lookup(frame.tree);
  std::uint64_t before = 0;
  for (const std::string& dt : frame.items) {
    frame.begin_item(dt);
    frame.check_requesters();
    std::vector<std::int64_t> reads(frame.tree.clients.size(), 0), writes(frame.tree.clients.size(), 0);
    for (const RequestRow& r : frame.interrog) {
      if (!frame.of_item(r) || r.pos < 0) continue;
      if (r.rw == RequestRow::Kind::read) ++reads[static_cast<std::size_t>(r.pos)];
      if (r.rw == RequestRow::Kind::write) ++writes[static_cast<std::size_t>(r.pos)];
    }
    SearchControl item_control{nullptr, control.stop};
    if (control.progress)
      item_control.progress = [&](std::uint64_t done, std::uint64_t) {
        control.progress(before + done, all);
      };
    OptimumChoice choice = search.search(reads, writes, item_control);
    if (choice.stopped) throw UserError(kOptimumStopped);
    before += per_item;
    std::vector<int> column(frame.tree.nodes.size(), -1);
    for (int h : choice.holders) column[static_cast<std::size_t>(h)] = 0;
    frame.set_column(column);
    lookup.reset(frame.column());
    frame.price_item(lookup);
    ++out.items;
  }
  frame.write(result_column, false);
  return out;
}

}  // namespace taviron
