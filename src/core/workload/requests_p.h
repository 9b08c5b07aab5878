// The store procedures of the workload: the replayed sequence interrog built
// from demande (suite_req), the selection and marking of potential requests,
// and the change step proba. Called by the request and parameters windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/interned.h"

namespace taviron {

class Tbd;

// Largest start time a request may carry in interrog once shifted for replay:
// Debut is a small integer in demande and interrog.
inline constexpr std::int64_t kMaxDebut = 32767;
// Largest start time demande may hold: the replay adds it plus one to every
// start time, so it runs up to twice this plus one, kMaxDebut.
inline constexpr std::int64_t kMaxDemandeDebut = (kMaxDebut - 1) / 2;

// The refusal of a workload whose last request starts at last_debut, beyond
// kMaxDemandeDebut: the replayed start times would not fit.
std::string replay_limit_message(std::int64_t last_debut);

// Empties interrog and refills it with every demande row, Debut shifted by the
// greatest Debut of demande plus one (1 when demande is empty); RW, Client and
// Dt copied, every other field empty — or, with cleared_and_marked, the
// result columns emptied and Pot as marquer_potentiels sets it, in the same
// insert.
// Throws UserError (replay_limit_message), changing nothing, when a shifted
// start time would exceed kMaxDebut.
void suite_req(Tbd& bd, bool cleared_and_marked = false);

// Where potential requests are counted and copied from.
enum class PotSource { demande, interrog };

// Empties client_pot and fills it with every request (Trouv "0") of a client
// that has more than Seuil requests of the request's data item in the source
// table. Returns the number of rows put into client_pot.
std::int64_t select_potentiels(Tbd& bd, PotSource source);

// Pot of every interrog row: "1" when client_pot holds a row of the same
// client and data item, "0" otherwise; with clear_results, the result
// columns (Repcas .. Repale2) of every row are emptied in the same statement:
// a strategy not run since has no time, not a zero one.
void marquer_potentiels(Tbd& bd, bool clear_results = false);

// What one change step did.
struct ProbaResult {
  int moves = 0;    // requests given a new client
  int skipped = 0;  // draws whose request had no possible receiver (left where it was)
};

// One change step of change_count draws over the client_pot rows whose Dt
// is not "0" (client_pot filled from interrog). Each draw takes one such row;
// its interrog request goes to a client drawn among those of interrog with no
// request at that start time and not potential for that item (a client_pot
// row of theirs still carrying the item), gets Pot "0", and the client_pot row
// gets Dt "0". A draw with no possible receiver is skipped: the request keeps
// its client and its client_pot row stays in the pool. The step ends after
// change_count draws or when the pool is empty. Reseeds the random source.
ProbaResult proba(Tbd& bd, std::int64_t change_count);

// A request proba gave a new client: its key in interrog before the move
// (Debut, RW, Client) and the receiver.
struct ChangeMove {
  std::int64_t debut = 0;
  Interned rw;
  Interned from;
  Interned to;
};

// proba step after step with one reading of interrog and client_pot: what
// a step reads (interrog's keys, who is busy at which start time, requests
// per client, client_pot's pairs and its pool of rows not yet moved) is read
// once, then kept as each step leaves the tables, so that the steps of a
// change campaign give what as many calls of proba give. Valid while nothing
// else changes interrog's keys or client_pot between the steps.
class ChangeSteps {
 public:
  // Reads interrog and client_pot (client_pot filled from interrog).
  explicit ChangeSteps(Tbd& bd);
  ~ChangeSteps();
  ChangeSteps(const ChangeSteps&) = delete;
  ChangeSteps& operator=(const ChangeSteps&) = delete;

  // One step, as proba(bd, change_count); each move is appended to moves.
  // With interrog_to_caller, the step writes client_pot alone: the caller
  // writes the moves into interrog (Client, Pot "0") in the same transaction,
  // before anything reads interrog (StoreError without moves).
  ProbaResult step(std::int64_t change_count, std::vector<ChangeMove>* moves = nullptr,
                   bool interrog_to_caller = false);
  // The client_pot rows whose Dt is neither "0" nor empty: the pool left.
  std::size_t pool_size() const;

 private:
  struct State;
  Tbd& bd_;
  std::unique_ptr<State> state_;
};

}  // namespace taviron
