/*
 * Moves the simulation settings between the window's text boxes and RunSettings, and on apply
 * reworks demande, interrog and client_pot to match. Field checks go through checked_whole and
 * checked_in_range, which set the focus before they throw, so the caller finds the bad box already
 * selected. appliquer reads every box before it opens its transaction, stores the settings, then
 * takes one of two paths to rebuild and mark the replayed requests. change_proba serves the first
 * path and leaves its counts in last_change.
 */
#include "workload/param_repl_p.h"

#include <cmath>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/strategy_table.h"
#include "store/value.h"
#include "workload/requests_p.h"

namespace taviron {

namespace {

// A strategy not run since is empty, not a zero time. Rows already cleared
// are not written again.
std::string clear_demande() {
  return "update demande set " + each_result_column("{col}=null", ", ") + " where " +
         each_result_column("{col} is not null", " or ");
}

}  // namespace

void Tparam_repl_f::on_create() {
  radio3 = 0;
  radio2 = 0;
  edit2 = "1";
  edit3.clear();
  edit2_enabled = true;
  radio2_enabled = true;
  edit3_enabled = false;
}

void Tparam_repl_f::on_show() {
  show_controls();
  by_item_kind_client = count_by_item_kind_client(bd_.db());
  by_item_client = count_by_item_client(bd_.db());
}

// The order matters: visible is set first because choose_family stops early on a hidden window,
// and edit3 and edit2 are filled last because choose_family overwrites them with its defaults.
void Tparam_repl_f::show_controls() {
  visible = true;
  const RunSettings& s = bd_.settings;
  edit1 = std::to_string(s.Seuil);
  checkbox1 = s.Attente;
  // A stored value outside 0..1 shows as -1, no button selected.
  radio1 = s.Rowa >= 0 && s.Rowa <= 1 ? s.Rowa : -1;
  radio2 = s.Pot >= 0 && s.Pot <= 1 ? s.Pot : -1;
  const int family = s.Simul >= 0 && s.Simul <= 2 ? s.Simul : -1;
  if (family != radio3) choose_family(family);
  checkbox2 = s.Seuil_anc;
  edit3 = std::to_string(s.Prob);
  edit2 = std::to_string(s.Nb_ecr);
  const auto seed = bd_.random.seed();
  graine = seed ? std::to_string(*seed) : std::string();
}

void Tparam_repl_f::on_close() { visible = false; }

// An index other than 0, 1 or 2, such as the -1 that show_controls passes for an unknown family,
// changes the selection and nothing else.
void Tparam_repl_f::choose_family(int index) {
  radio3 = index;
  if (!visible) return;
  if (index == 2) {
    edit2 = "1";
    edit3 = std::to_string(bd_.settings.Prob);
    radio2 = -1;
    edit2_enabled = false;
    edit3_enabled = true;
    radio2_enabled = false;
    focus = Focus::edit3;
  } else if (index == 0 || index == 1) {
    edit2 = "1";
    edit3 = "0";
    radio2 = bd_.settings.Pot;
    edit2_enabled = true;
    edit3_enabled = false;
    radio2_enabled = true;
    focus = Focus::edit2;
  }
}

std::string Tparam_repl_f::checked_whole(const std::string& text, Focus box) {
  auto n = parse_int(text);
  if (!n) {
    focus = box;
    throw UserError(kMsgInvalidNumber);
  }
  return std::to_string(*n);
}

std::string Tparam_repl_f::checked_in_range(const std::string& text, Focus box, const char* option) {
  std::string whole = checked_whole(text, box);
  // The result is dereferenced unchecked, so option must be a name declared under "parametres".
  const OptionDecl& decl = *find_option("parametres", option);
  const int n = std::stoi(whole);
  if (n < decl.min || n > decl.max) {
    focus = box;
    throw UserError(std::string(decl.refusal));
  }
  return whole;
}

void Tparam_repl_f::leave_edit1(const std::string& text) {
  // The raw text is kept first, so a refused entry stays in the box for correction; the second
  // assignment happens only when the check passes.
  edit1 = text;
  edit1 = checked_in_range(text, Focus::edit1, "seuil");
}

void Tparam_repl_f::leave_edit2(const std::string& text) {
  edit2 = text;
  edit2 = checked_in_range(text, Focus::edit2, "nb-ecr");
}

void Tparam_repl_f::leave_edit3(const std::string& text) {
  edit3 = text;
  edit3 = checked_in_range(text, Focus::edit3, "taux");
}

bool Tparam_repl_f::appliquer() {
  // Refused before anything is stored: a box that does not hold a whole number.
  const int seuil = std::stoi(checked_in_range(edit1, Focus::edit1, "seuil"));
  const int nb_ecr = std::stoi(checked_in_range(edit2, Focus::edit2, "nb-ecr"));
  // Only a whole number is required here, since choose_family puts "0" in edit3 for families 0 and
  // 1, below the 1..100 that leave_edit3 accepts.
  const int prob = std::stoi(checked_whole(edit3, Focus::edit3));
  std::optional<std::uint64_t> seed;
  if (!graine.empty()) {
    seed = seed_from_text(graine);
    if (!seed) {
      focus = Focus::graine;
      throw UserError(kMsgGraineInvalide);
    }
  }
  // Applying again with an unchanged seed does not set it again; two empty seeds also compare
  // equal.
  if (seed != bd_.random.seed()) bd_.random.set_seed(seed);

  Database& db = bd_.db();
  Transaction tx(db);
  RunSettings& s = bd_.settings;
  s.Seuil = seuil;
  s.Nb_ecr = nb_ecr;
  s.Attente = checkbox1;
  s.Rowa = radio1;
  s.Pot = radio2;
  s.Seuil_anc = checkbox2;
  s.Simul = radio3;
  s.Prob = prob;
  bd_.store_settings();

  db.exec(clear_demande());
  // The change family at rate 0 takes the other branch, like the families that move no request.
  if (radio3 == 2 && s.Prob > 0) {
    suite_req(bd_);
    if (!change_proba()) {
      // Stopping here still commits, which keeps the stored settings and the cleared demande.
      tx.commit();
      return false;
    }
    // client_pot comes from demande alone: interrog's response columns are
    // cleared in the same pass that marks its potential requests.
    select_potentiels(bd_, PotSource::demande);
    marquer_potentiels(bd_, true);
  } else {
    // The same end, the replayed rows written once: cleared and marked as
    // they are inserted.
    select_potentiels(bd_, PotSource::demande);
    // client_pot must be filled before this call, because the insert computes Pot by looking each
    // row up in it.
    suite_req(bd_, true);
  }
  tx.commit();
  return true;
}

bool Tparam_repl_f::change_proba() {
  last_change = {};
  Transaction tx(bd_.db());
  // Starts from a fresh copy of demande, so requests moved by an earlier change step do not carry
  // over.
  suite_req(bd_);
  ChangeStep& step = last_change;
  step.pot_count = static_cast<int>(select_potentiels(bd_, PotSource::interrog));
  // Truncated, not rounded: 25 potential requests at 10 % give 2.5, so 2 draws.
  step.change_count = static_cast<std::int64_t>(std::trunc(step.pot_count * (bd_.settings.Prob / 100.0)));
  // With 7 requests at 10 %, 0.7 truncates to 0; the box then proposes 14 + 1 = 15, and 7 * 0.15 =
  // 1.05 gives one draw.
  if (step.change_count < 1) {
    bd_.ui().message(kMsgAucuneRequete);
    // No rate helps when there is no potential request: the box keeps its rate.
    if (step.pot_count > 0) edit3 = std::to_string(static_cast<int>(std::trunc(100.0 / step.pot_count)) + 1);
    focus = Focus::edit3;
    tx.commit();
    return false;
  }
  step.proba = proba(bd_, step.change_count);
  tx.commit();
  return true;
}

}  // namespace taviron
