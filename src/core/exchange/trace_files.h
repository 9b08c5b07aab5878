// Request traces: a workload as the CSV file "debut,rw,client,donnee" (one
// request per line after the header), loaded in place of demande with the
// checks of a loaded request table, and the current demande written in the
// same form. The runner's `requetes --importer / --exporter` and the request
// window call them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace taviron {

class Tbd;
class Database;

// The columns of a trace, in the order the program writes them.
inline constexpr const char* kTraceColumns[] = {"debut", "rw", "client", "donnee"};

// Reads the whole trace and checks every line: debut a whole number from 0
// to kMaxDemandeDebut (so the replayed times fit), rw "0" or "1", client a
// client of the store's tree, donnee "1" to "4", no request key (debut, rw,
// client) twice. A fault refuses the whole file with UserError
// "<file name>, ligne N : <reason>" and nothing changes. Otherwise, in one
// transaction: demande replaced by the trace, each client's Hr set to its
// last start time as a generation leaves it, interrog rebuilt (suite_req),
// nb_donne rebuilt. Returns the number of requests loaded.
std::int64_t import_trace(Tbd& bd, const std::filesystem::path& file);

// Writes demande into `file` (replaced whole, or left as it was on failure):
// the header, then one line per request in key order (Debut, RW, Client).
// Returns the number of requests written.
std::int64_t export_trace(Database& db, const std::filesystem::path& file);

}  // namespace taviron
