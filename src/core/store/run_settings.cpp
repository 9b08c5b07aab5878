/*
 * Moves the run settings between the row of entete and RunSettings, with int as the common form
 * for numbers and flags. The declarations in settings_table() drive the defaults, the loading and
 * the storing, while kMembers finds the member behind each name. A field declared there without a
 * row in kMembers makes all three throw StoreError.
 */
#include "store/run_settings.h"

#include "store/database.h"
#include "store/errors.h"
#include "store/option_table.h"

namespace taviron {

namespace {

// The member that holds each field of entete.
struct Member {
  std::string_view field;
  int RunSettings::*number = nullptr;
  bool RunSettings::*flag = nullptr;
};

// Each row fills one of the two pointers. A flag's row passes nullptr for the number, and that
// null is what setting_value() and set_setting() test to choose the member.
const Member kMembers[] = {
    {"Seuil", &RunSettings::Seuil},
    {"Attente", nullptr, &RunSettings::Attente},
    {"Rowa", &RunSettings::Rowa},
    {"Pot", &RunSettings::Pot},
    {"Seuil_anc", nullptr, &RunSettings::Seuil_anc},
    {"Simul", &RunSettings::Simul},
    {"Prob", &RunSettings::Prob},
    {"Nb_ecr", &RunSettings::Nb_ecr},
};

const Member& member(std::string_view field) {
  for (const Member& m : kMembers)
    if (iequals(m.field, field)) return m;
  throw StoreError("Réglage inconnu : " + std::string(field));
}

std::string field_list(std::string_view separator, std::string_view suffix) {
  std::string out;
  for (const SettingDecl& s : settings_table()) {
    if (!out.empty()) out += separator;
    out += std::string(s.field) + std::string(suffix);
  }
  return out;
}

}  // namespace

int setting_value(const RunSettings& settings, std::string_view field) {
  const Member& m = member(field);
  return m.number ? settings.*m.number : static_cast<int>(settings.*m.flag);
}

void set_setting(RunSettings& settings, std::string_view field, int value) {
  const Member& m = member(field);
  if (m.number)
    settings.*m.number = value;
  else
    settings.*m.flag = value != 0;
}

RunSettings default_settings() {
  RunSettings s;
  for (const SettingDecl& d : settings_table()) set_setting(s, d.field, d.default_value);
  return s;
}

RunSettings load_settings(Database& db) {
  // The select list and the loop below both follow settings_table(), so result column i belongs to
  // declaration i.
  Statement st = db.prepare("select " + field_list(", ", "") + " from entete order by rowid limit 1");
  if (!st.step()) throw StoreError("La table entete est vide");
  RunSettings s;
  int i = 0;
  for (const SettingDecl& d : settings_table()) {
    const Value v = st.column(i++);
    set_setting(s, d.field,
                d.type == SettingType::Boolean ? int{value_bool(v)} : static_cast<int>(value_int(v)));
  }
  return s;
}

void store_settings(Database& db, const RunSettings& s) {
  // The count and the insert or update chosen from it share one transaction.
  Transaction tx(db);
  std::vector<Value> v;
  std::string marks;
  for (const SettingDecl& d : settings_table()) {
    v.emplace_back(std::int64_t{setting_value(s, d.field)});
    marks += marks.empty() ? "?" : ", ?";
  }
  if (value_int(db.scalar("select count(*) from entete")) == 0) {
    db.exec("insert into entete (" + field_list(", ", "") + ") values (" + marks + ")", v);
  } else {
    // For fields A and B the list reads "A=?, B=?", and its marks take the values of v in that
    // same order.
    db.exec("update entete set " + field_list(", ", "=?") + " where rowid=(select min(rowid) from entete)",
            v);
  }
  tx.commit();
}

}  // namespace taviron
