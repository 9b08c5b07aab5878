// The store procedures behind Tappli_rowa_f and Tappli_quorum_f, written once
// with the protocol as a parameter. Only those two units include this header.
#pragma once

#include <string>

#include "costs/cost_model.h"

namespace taviron {

class Tbd;

double store_cout_chemin(Tbd& bd, const std::string& path, const std::string& start);
void store_chemin_repl_repl(Tbd& bd);
void store_transf_cout(Tbd& bd, Protocol protocol, Quorums q);
void store_propa_maj(Tbd& bd, Protocol protocol, Quorums q, const std::string& node);
void store_transf(Tbd& bd, Protocol protocol, Quorums q, const std::string& node);
int store_replica_count(Tbd& bd);

}  // namespace taviron
