// Tappli_quorum_f: the majority-vote cost model as store procedures on the
// current item, holding the quorum sizes between calls. Same shape as
// Tappli_rowa_f; majprov keeps the costs of the last node priced by propa_Maj.
#pragma once

#include <string>

#include "costs/cost_model.h"

namespace taviron {

class Tbd;

class Tappli_quorum_f {
 public:
  // Borrows the data module.
  explicit Tappli_quorum_f(Tbd& bd) : bd_(bd) {}
  // Counts the holders of the current item and sets both quorum sizes.
  void quorum();
  double cout_chemin(const std::string& path, const std::string& start);
  // The same pair table as under ROWA.
  void chemin_repl_repl();
  // Transfert = read time, Maj = whole write time of every client; Rep of a
  // write is Maj, of a read Transfert; Dest of every interrog row.
  void transf_cout();
  // Refills majprov from the node's Dest and writes its write time into Maj.
  void propa_Maj(const std::string& node);
  // Transfert of the node: its Chemin plus the read_quorum - 1 cheapest rows
  // of majprov.
  void transf(const std::string& node);

  int write_quorum = 0;
  int read_quorum = 0;
  Quorums quorums() const { return Quorums{write_quorum, read_quorum}; }

 private:
  Tbd& bd_;
};

}  // namespace taviron
