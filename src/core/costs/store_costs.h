// The store procedures behind Tappli_rowa_f and Tappli_quorum_f, written once
// with the protocol as a parameter. Only those two units include this header.
//
// Contract: these are the cost models as the tables define them — read the
// current item's holders and paths from distrib, write maj / majprov, the
// clients' Transfert and Maj, and Rep and Dest of interrog, statement by
// statement. No command calls them: the strategy runs and campaigns price in
// memory (cost_model, PathPricer), and tests/costs checks that both give the
// same figures on the same tables (RunPricingMatchesStoreProcedures). A change
// to a cost formula is made in both, or that test fails.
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
