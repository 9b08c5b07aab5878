// Tappli_rowa_f: the ROWA cost model as store procedures on the current item
// (cur_data_col): pair costs into maj, client costs into distrib, response
// times into interrog. The reference the in-memory pricing of the runs
// (cost_model) is checked against; see store_costs.h for the contract.
#pragma once

#include <string>

namespace taviron {

class Tbd;

class Tappli_rowa_f {
 public:
  // Borrows the data module.
  explicit Tappli_rowa_f(Tbd& bd) : bd_(bd) {}
  // Price of a path text "start-...-" walked from start (reads distrib).
  double cout_chemin(const std::string& path, const std::string& start);
  // Empties maj and writes one row per pair of holders of the current item.
  void chemin_repl_repl();
  // Transfert and Maj of every client from its Dest/Chemin and maj, then Rep
  // (by RW) and Dest of every interrog row. UserError when a client has no Dest.
  void transf_cout();
  // Maj of the node: level of its Dest + 1 plus the price from Dest to every
  // other holder, recomputed from the tree.
  void propa_Maj(const std::string& node);
  // Transfert of the node: the price of its Chemin.
  void transf(const std::string& node);

 private:
  Tbd& bd_;
};

}  // namespace taviron
