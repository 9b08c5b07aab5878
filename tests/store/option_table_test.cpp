// The settings and options hold together: each option that sets a field of
// entete stays within what the field may hold, each Choice word's code is a
// value of its field, the defaults are those of a fresh RunSettings, and a
// refusal names the value it refuses.
#include "store/option_table.h"

#include <gtest/gtest.h>

#include "store/errors.h"
#include "store/run_settings.h"
#include "store/schema.h"

namespace taviron {
namespace {

TEST(OptionTable, OptionsSettingAFieldStayWithinWhatItHolds) {
  for (const OptionDecl& o : option_table()) {
    const SettingDecl* field = find_setting(o.field);
    if (!field) continue;
    const std::string key = std::string(o.command) + " --" + std::string(o.name);
    if (o.type == OptionType::Integer) {
      EXPECT_GE(o.min, field->min) << key;
      EXPECT_LE(o.max, field->max) << key;
    }
    for (const OptionWord& w : o.words) {
      EXPECT_GE(w.code, field->min) << key << " " << w.word;
      EXPECT_LE(w.code, field->max) << key << " " << w.word;
    }
    EXPECT_EQ(field->option, o.name) << key << " sets " << field->field << ", which names another option";
  }
}

TEST(OptionTable, SettingsAreTheFieldsOfEnteteInOrder) {
  const TableDef& entete = table_def("entete");
  ASSERT_EQ(entete.columns.size(), settings_table().size());
  for (std::size_t i = 0; i < entete.columns.size(); ++i)
    EXPECT_EQ(entete.columns[i].name, settings_table()[i].field) << "column " << i;
}

TEST(OptionTable, DeclaredDefaultsAreThoseOfAFreshRunSettings) {
  EXPECT_EQ(default_settings(), RunSettings{});
}

TEST(OptionTable, RefusalsSayWhatIsRefused) {
  const OptionDecl& coherence = *find_option("parametres", "coherence");
  try {
    checked_word(coherence, "quorum");
    FAIL() << "quorum accepted";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "--coherence attend rowa ou vote : quorum");
  }
  const OptionDecl& seuil = *find_option("parametres", "seuil");
  EXPECT_THROW(checked_integer(seuil, "32768"), UserError);
  EXPECT_THROW(checked_integer(seuil, "-1"), UserError);
  EXPECT_EQ(checked_integer(seuil, "32767"), 32767);
  try {
    checked_integer(seuil, "6x");
    FAIL() << "6x accepted";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Nombre invalide");
  }
}

TEST(OptionTable, EachOptionIsDeclaredOncePerCommand) {
  for (const OptionDecl& o : option_table())
    EXPECT_EQ(find_option(o.command, o.name), &o) << o.command << " --" << o.name << " declared twice";
}

}  // namespace
}  // namespace taviron
