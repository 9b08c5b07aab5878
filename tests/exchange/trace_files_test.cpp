// Request traces: the round trip through a CSV file, the forms of CSV a
// trace may take, and hostile traces each refused with its reason while
// every table stays as it was.
#include "exchange/trace_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "store/errors.h"
#include "support/fixtures.h"
#include "support/structures.h"
#include "workload/distrib_req_p.h"

namespace taviron::test {
namespace {

class TraceTest : public StoreTest {
 protected:
  // Binary mode keeps line ends and odd bytes exactly as the test gives them. The temporary stream
  // closes at the end of its statement, so the file is complete before an import opens it.
  std::filesystem::path file(const std::string& name, const std::string& text) {
    auto p = home_.path() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The tables a trace import writes, each in the order of its key: the
  // rows keep the file's order, which a generated workload does not have.
  std::vector<std::string> tables() {
    std::vector<std::string> all;
    for (const char* t : {"demande order by Debut, RW, Client", "interrog order by Debut, RW, Client",
                          "nb_donne order by Dt", "distrib order by Ordre"})
      for (auto& row : snapshot_of(t)) all.push_back(std::string(t) + ":" + row);
    return all;
  }
  std::vector<std::string> snapshot_of(const std::string& table_and_order) {
    Statement st = db().prepare("select * from " + table_and_order);
    return rows_as_text(st);
  }
};

TEST_F(TraceTest, ExportThenImportGivesTheSameTables) {
  generate_structure(bd(), {.levels = 5});
  Tdistrib_req_f form(bd());
  form.mean_text = "30";
  form.zipf_clients_text = "1";
  form.arrivals = Arrivals::poisson;
  form.distribuer();
  form.on_close();
  const auto before = tables();
  const auto trace = home_.path() / "trace.csv";
  // Five levels give 32 clients, and the mean of 30 fixes the total at 960 requests, even though
  // the Zipf weights share them out unevenly among the clients.
  EXPECT_EQ(export_trace(db(), trace), 32 * 30);
  // Another workload in between, so the import has something to replace.
  Tdistrib_req_f other(bd());
  other.distribuer();
  other.on_close();
  // If the second workload happened to equal the first, the final comparison would prove nothing
  // about the import.
  ASSERT_NE(tables(), before);
  EXPECT_EQ(import_trace(bd(), trace), 32 * 30);
  EXPECT_EQ(tables(), before);
}

TEST_F(TraceTest, ExportWritesTheRecordedUniformWorkloadByteForByte) {
  // The seed comes before the tree, so everything drawn from here on starts from 2024. Any change
  // in the number or order of the draws shows up as a difference from the recorded file.
  bd().random.set_seed(2024);
  generate_structure(bd(), {.levels = 4});
  Tdistrib_req_f form(bd());
  form.mean_text = "5";
  form.distribuer();
  const auto trace = home_.path() / "trace.csv";
  export_trace(db(), trace);
  EXPECT_EQ(read_text(trace), read_text(std::string(TAVIRON_TEST_DATA) + "/demande_uniforme_graine2024.csv"));
}

TEST_F(TraceTest, AcceptsColumnsInAnyOrderQuotesBlanksCrlfAndAByteOrderMark) {
  generate_structure(bd(), {.levels = 3});
  // The byte order mark is a literal of its own because a hex escape takes in every hex digit that
  // follows, and the c of client is one. The blank line at the end is accepted; one between two
  // rows is refused, as a hostile case below shows.
  auto f = file("trace.csv",
                "\xEF\xBB\xBF"
                "client, donnee ,rw,debut\r\n\"31\",2,0, 4\r\n 38 ,\"1\",1,0\r\n\r\n");
  EXPECT_EQ(import_trace(bd(), f), 2);
  EXPECT_EQ(snapshot_of("demande").size(), 2u);
  // Hr follows each client's request: 4 for 31, 0 for 38, and -1 for 32, which makes none.
  EXPECT_EQ(value_int(db().scalar("select Hr from distrib where Noeud='31'")), 4);
  EXPECT_EQ(value_int(db().scalar("select Hr from distrib where Noeud='38'")), 0);
  EXPECT_EQ(value_int(db().scalar("select Hr from distrib where Noeud='32'")), -1);
  // The replay starts one unit after the last request.
  EXPECT_EQ(value_int(db().scalar("select min(Debut) from interrog")), 5);
}

struct HostileTrace {
  const char* name;
  std::string text;
  std::string message;  // after "trace.csv"
  // GoogleTest finds this when it prints a parameter, and so shows the case's name instead of the
  // raw content, which may hold a NUL byte.
  friend void PrintTo(const HostileTrace& c, std::ostream* os) { *os << c.name; }
};

class HostileTraceTest : public TraceTest, public ::testing::WithParamInterface<HostileTrace> {};

TEST_P(HostileTraceTest, IsRefusedWithItsLineAndReasonAndChangesNothing) {
  generate_structure(bd(), {.levels = 3});
  Tdistrib_req_f form(bd());
  // A workload is stored first, so an import that emptied the tables before checking the file
  // would be caught.
  form.distribuer();
  form.on_close();
  const auto before = tables();
  const auto& c = GetParam();
  try {
    import_trace(bd(), file("trace.csv", c.text));
    // Reached only if the import returns. The expected UserError jumps to the handler, where the
    // message must match in full and names the file without its folder.
    ADD_FAILURE() << c.name << ": accepted";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()), "trace.csv" + c.message) << c.name;
  }
  EXPECT_EQ(tables(), before) << c.name;
}

const std::string kHeader = "debut,rw,client,donnee\n";

// The limit 16383 comes from the shifted replay: 16383 + 16383 + 1 = 32767 still fits, while 16384
// would give 32769. Three levels have clients 31 to 38, so 39 is just past the end. KeyTwice
// differs only in the item, which is not part of the key. NulByte passes its length of 10 because
// a plain C string would end at the NUL, and its literal is split so that the 1 does not join the
// octal escape.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileTraceTest,
    ::testing::Values(
        HostileTrace{"Empty", "", " : fichier vide, la ligne d'en-tête manque"},
        HostileTrace{
            "NoHeader", "0,0,31,1\n",
            ", ligne 1 : la colonne « 0 » n'est pas attendue (colonnes attendues : debut, rw, client, "
            "donnee)"},
        HostileTrace{
            "MissingColumn", "debut,rw,client\n0,0,31\n",
            ", ligne 1 : la colonne « donnee » manque (colonnes attendues : debut, rw, client, donnee)"},
        HostileTrace{"ColumnTwice", "debut,rw,client,donnee,rw\n",
                     ", ligne 1 : la colonne « rw » figure deux fois"},
        HostileTrace{"ShortLine", kHeader + "0,0,31,1\n1,0,31\n",
                     ", ligne 3 : 3 champs au lieu de 4 (debut, rw, client, donnee)"},
        HostileTrace{"StartNotWhole", kHeader + "1.5,0,31,1\n",
                     ", ligne 2 : le début « 1.5 » n'est pas un nombre entier"},
        HostileTrace{
            "StartNegative", kHeader + "-1,0,31,1\n",
            ", ligne 2 : le début -1 est hors de 0 à 16383 (les dates rejouées dépasseraient 32767)"},
        HostileTrace{
            "StartBeyondTheReplay", kHeader + "0,0,31,1\n16384,0,31,1\n",
            ", ligne 3 : le début 16384 est hors de 0 à 16383 (les dates rejouées dépasseraient 32767)"},
        HostileTrace{"KindTwo", kHeader + "0,2,31,1\n",
                     ", ligne 2 : le type rw « 2 » n'est ni 0 (lecture) ni 1 (écriture)"},
        HostileTrace{"IntermediateNode", kHeader + "0,0,21,1\n",
                     ", ligne 2 : le demandeur « 21 » n'est pas un client de l'arbre"},
        HostileTrace{"UnknownClient", kHeader + "0,0,39,1\n",
                     ", ligne 2 : le demandeur « 39 » n'est pas un client de l'arbre"},
        HostileTrace{"ItemFive", kHeader + "0,0,31,5\n",
                     ", ligne 2 : la donnée « 5 » n'est pas une donnée connue (1 à 4)"},
        HostileTrace{"KeyTwice", kHeader + "3,1,32,1\n4,1,32,2\n3,1,32,4\n",
                     ", ligne 4 : la requête (début 3, rw 1, client 32) figure déjà ligne 2"},
        HostileTrace{"BlankLineInside", kHeader + "0,0,31,1\n\n1,0,31,1\n", ", ligne 3 : ligne vide"},
        HostileTrace{"UnclosedQuote", kHeader + "0,0,\"31,1\n", ", ligne 2 : guillemet non fermé"},
        HostileTrace{"NulByte",
                     kHeader + std::string("0,0,3\0"
                                           "1,1\n",
                                           10),
                     " : ce fichier n'est pas un texte CSV"}),
    [](const ::testing::TestParamInfo<HostileTrace>& param_info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and each must be
      // unique.
      return std::string(param_info.param.name);
    });

TEST_F(TraceTest, AMissingFileIsRefused) {
  generate_structure(bd(), {.levels = 3});
  try {
    import_trace(bd(), home_.path() / "absente.csv");
    ADD_FAILURE() << "accepted";
  } catch (const UserError& e) {
    // The reason stands without a line number, since nothing could be read.
    EXPECT_STREQ(e.what(), "absente.csv : fichier illisible ou introuvable");
  }
}

}  // namespace
}  // namespace taviron::test
