// What the store and the system say when they fail: a French sentence, the
// file, the engine's or the system's own text in parentheses.
#include <gtest/gtest.h>

#include <fstream>

#include "store/database.h"
#include "store/errors.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// Provokes failures in the store and compares the whole message shown to the user. failure_of()
// runs an action and returns the text of the StoreError it throws, or an empty string if it ends
// normally, so a missing failure shows up as a failed comparison; other exceptions pass through.
// The system errors at the end are built by hand and given straight to user_message.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const StoreError& e) {
    return e.what();
  }
  return "";
}

TEST(StoreErrors, EngineFailuresAreFrenchSentencesNamingTheFile) {
  TempHome home;
  const fs::path file = home.path() / "t.db";
  auto db = Database::open(file, OpenMode::Plain);
  db->exec("create table t (k integer primary key, v text not null)");
  db->exec("insert into t values (1, 'a')");
  struct Case {
    const char* sql;
    std::string french;
    const char* engine;
  };
  const Case cases[] = {
      {"insert into t values (1, 'b')",
       "Deux lignes auraient la même clé : ", "(UNIQUE constraint failed: t.k)"},
      {"insert into t values (2, null)",
       "Une valeur obligatoire manque : ", "(NOT NULL constraint failed: t.v)"},
      {"select * from absente", "Erreur de la base de données : ", "(no such table: absente)"},
  };
  for (const auto& c : cases) {
    std::string msg = failure_of([&] { db->exec(c.sql, {}); });
    EXPECT_EQ(msg, c.french + file.string() + " " + c.engine) << c.sql;
    // exec with a parameter list and exec without one are separate calls, and both must word the
    // same failure alike.
    EXPECT_EQ(failure_of([&] { db->exec(c.sql); }), msg) << c.sql;
  }
}

TEST(StoreErrors, ADamagedFileIsToldAsDamaged) {
  TempHome home;
  const fs::path file = home.path() / "t.db";
  {
    auto db = Database::open(file, OpenMode::Plain);
    db->exec("create table t (k integer primary key, v text)");
    // One transaction around the 2000 inserts avoids a commit to disk for each row.
    Transaction tx(*db);
    // The values alone come to 100,000 bytes, so the table reaches well past the part overwritten
    // below.
    for (int i = 0; i < 2000; ++i)
      db->exec("insert into t values (?, ?)", {std::int64_t{i}, std::string(50, 'v')});
    tx.commit();
  }
  {
    // Overwrite the pages after the schema with noise.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // Writing starts at byte 8192 and covers 16384 bytes. The file header stays intact, so SQLite
    // still takes the file for a database and reports damage instead.
    f.seekp(4096 * 2);
    std::string noise(4096 * 4, '\x5a');
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  auto db = Database::open(file, OpenMode::Plain);
  // Summing the lengths makes the engine read every row, and so run into the overwritten pages.
  std::string msg = failure_of([&] { db->scalar("select sum(length(v)) from t"); });
  // rfind with position 0 tests for a prefix; the engine's own words after the parenthesis are
  // left open.
  EXPECT_EQ(msg.rfind("La base de données est endommagée : " + file.string() + " (", 0), 0u) << msg;

  const fs::path not_db = home.path() / "n.db";
  std::ofstream(not_db) << std::string(2048, 'x');
  // Opening succeeds because SQLite does not read the content until the first statement, so the
  // failure is expected from the query.
  auto other = Database::open(not_db, OpenMode::Plain);
  EXPECT_EQ(failure_of([&] { other->scalar("select count(*) from sqlite_master"); }),
            "Le fichier n'est pas une base de données : " + not_db.string() + " (file is not a database)");
  // Here the open itself fails: the folder does not exist, and read-only mode creates no file.
  EXPECT_EQ(failure_of([&] { Database::open(home.path() / "absent" / "x.db", OpenMode::ReadOnly); }),
            "Impossible d'ouvrir le fichier de la base de données : " +
                (home.path() / "absent" / "x.db").string() + " (unable to open database file)");
}

TEST(StoreErrors, SystemFailuresAreFrenchWithTheirPath) {
  // No file is touched. The error is assembled from ENOENT, and the expected text takes
  // ec.message() because that wording depends on the system.
  std::error_code ec(ENOENT, std::generic_category());
  fs::filesystem_error fe("copy", fs::path("/a/b"), fs::path("/c"), ec);
  EXPECT_EQ(user_message(fe),
            "Opération impossible sur le fichier /a/b vers /c : fichier ou dossier introuvable (" +
                ec.message() + ")");
  // A UserError already carries a sentence for the user and passes unchanged, while an unknown
  // exception gets a general French opening around its text.
  EXPECT_EQ(user_message(UserError("répertoire invalide")), "répertoire invalide");
  EXPECT_EQ(user_message(std::runtime_error("boom")), "Erreur inattendue (boom)");
  EXPECT_EQ(french_errno(EACCES), "permission refusée");
  EXPECT_EQ(french_errno(ENOSPC), "plus de place sur le disque");
}

}  // namespace
}  // namespace taviron::test
