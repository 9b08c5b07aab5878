/*
 * Keeps the strategies as rows of one table, built on first use and constant afterwards, and
 * answers the program's questions about them by scanning it. Shown and CampaignColumn hold
 * pointers into that table, which stay valid because it does not change. Row order carries
 * meaning: it sets the order of the runner's words, of the result columns and of the strategies
 * within one campaign role, whereas the order inside a window comes from each appearance's place.
 */
#include "store/strategy_table.h"

#include <algorithm>

#include "store/value.h"

namespace taviron {

namespace {

using W = ResultWindow;
constexpr ResultFamily S = ResultFamily::Strategies;
constexpr ResultFamily P = ResultFamily::Placements;
constexpr CampaignPart kRepricedIn(CampaignKind k) { return {k, CampaignRole::Repriced}; }
constexpr CampaignPart kSearchedIn(CampaignKind k) { return {k, CampaignRole::Searched}; }

// The rows. Texts and places are those each window shows; a window or
// family a strategy is missing from does not show it.
std::vector<Strategy> make_strategies() {
  using enum CampaignKind;
  // The braces follow the member order of Strategy, then of Appearance: window, family, place,
  // text, colour, text after the value, lower-case flag. Captions pass {} for the colour to reach
  // the text after it, and some charts pass {} for that text to reach the flag. Texts are views of
  // string literals, so they last as long as the program; a view of a temporary string would
  // dangle.
  return {
      {"cascade",
       "Tombée en cascade",
       "Repcas",
       "_1",
       StrategyKind::Dynamic,
       {kRepricedIn(Strategies), kRepricedIn(Changement)},
       {{W::RequestGrid, S, 1, "Cascade"},
        {W::ClientChart, S, 2, "Cascade", kRed},
        {W::ClientCaption, S, 1, "Cascade", {}, ".  "},
        {W::ScenarioChart, S, 2, "Cascade", kRed},
        {W::ScenarioCaption, S, 1, "Cascade", {}, ".  "},
        {W::HistoryChart, S, 2, "Cascade", kRed}}},
      {"client",
       "Meilleur client",
       "Repcli",
       "_2",
       StrategyKind::Dynamic,
       {kRepricedIn(Strategies), kRepricedIn(Changement)},
       {{W::RequestGrid, S, 2, "Meilleur Client"},
        {W::ClientChart, S, 3, "Meilleur client", kLightYellow},
        {W::ClientCaption, S, 2, "Meilleur client", {}, ".  "},
        {W::ScenarioChart, S, 3, "Meilleur client", kLightYellow},
        {W::ScenarioCaption, S, 2, "Meilleur client", {}, ".  "},
        {W::HistoryChart, S, 3, "Meilleur client", kLightYellow}}},
      {"commun",
       "Père commun",
       "Repper",
       "_3",
       StrategyKind::Dynamic,
       {kRepricedIn(Strategies), kRepricedIn(Changement)},
       {{W::RequestGrid, S, 3, "Pere Commun"},
        {W::ClientChart, S, 4, "Pere commun", kGreen},
        {W::ClientCaption, S, 3, "Père commun", {}, ".  "},
        {W::ScenarioChart, S, 4, "Pere commun", kGreen},
        {W::ScenarioCaption, S, 3, "Père commun", {}, ".  "},
        {W::HistoryChart, S, 4, "Pere commun", kGreen}}},
      {"ancetre",
       "Meilleur Ancêtre",
       "Repanc",
       "_6",
       StrategyKind::Dynamic,
       {kSearchedIn(Strategies), kSearchedIn(Placements), kRepricedIn(Changement)},
       {{W::RequestGrid, S, 4, "Ancêtre"},
        {W::RequestGrid, P, 3, "Ancêtre"},
        {W::ClientChart, S, 1, "Meilleur ancêtre", kLightCyan},
        {W::ClientChart, P, 3, "Meilleur ancêtre", kLightCyan},
        {W::ClientCaption, S, 4, "Meilleur ancêtre", {}, ".  "},
        {W::ClientCaption, P, 3, "Meilleur ancêtre", {}, ".  "},
        {W::ScenarioChart, S, 1, "Meilleur ancêtre", kLightCyan},
        {W::ScenarioChart, P, 1, "Meilleur ancêtre", kLightCyan},
        {W::ScenarioCaption, S, 4, "Meilleur ancêtre", {}, ".  "},
        {W::ScenarioCaption, P, 3, "Meilleur ancêtre", {}, ".  "},
        {W::HistoryChart, S, 1, "Meilleur ancêtre", kLightCyan},
        {W::HistoryChart, P, 3, "Meilleur ancêtre", kLightCyan, {}, true}}},
      {"brute",
       "Simulation Brute de l'état actuel (statique)",
       "Repale",
       "",
       StrategyKind::Static,
       {},
       {{W::RequestGrid, S, 5, "Brute"},
        {W::ClientChart, S, 5, "Brute", kOrange},
        {W::ClientCaption, S, 5, "Brute", {}, "."}}},
      {"placement1",
       "Placement-1",
       "Repale",
       "_4",
       StrategyKind::Fixed,
       {kRepricedIn(Placements)},
       {{W::RequestGrid, P, 1, "Placement 1"},
        {W::ClientChart, P, 1, "placement1", kRed, {}, true},
        {W::ClientCaption, P, 1, "placement1", {}, "."},
        {W::ScenarioChart, P, 2, "Placement1", kRed},
        {W::ScenarioCaption, P, 1, "Placement1", {}, ".  "},
        {W::HistoryChart, P, 1, "Placement1", kRed, {}, true}}},
      {"placement2",
       "Placement-2",
       "Repale2",
       "_5",
       StrategyKind::Fixed,
       {kRepricedIn(Placements)},
       {{W::RequestGrid, P, 2, "Placement 2"},
        {W::ClientChart, P, 2, "placement2", kGreen, {}, true},
        {W::ClientCaption, P, 2, "placement2", {}, "."},
        {W::ScenarioChart, P, 3, "Placement2", kGreen},
        {W::ScenarioCaption, P, 2, "Placement2", {}, ".  "},
        {W::HistoryChart, P, 2, "Placement2", kGreen, {}, true}}},
      // The exact optimum of the model on small trees: the yardstick of the
      // others; campaigns do not run it again.
      {"optimum",
       "Optimum (petits arbres)",
       "Repopt",
       "",
       StrategyKind::Dynamic,
       {},
       {{W::RequestGrid, S, 6, "Optimum"},
        {W::RequestGrid, P, 4, "Optimum"},
        {W::ClientChart, S, 6, "Optimum", kPurple},
        {W::ClientChart, P, 4, "Optimum", kPurple},
        {W::ClientCaption, S, 6, "Optimum", {}, "."},
        {W::ClientCaption, P, 4, "Optimum", {}, "."}}},
  };
}

}  // namespace

// A Simul of 2 falls in the strategy variant along with 0.
ResultFamily result_family(int simul) {
  return simul == 1 ? ResultFamily::Placements : ResultFamily::Strategies;
}

std::string_view campaign_word(CampaignKind kind) {
  switch (kind) {
    case CampaignKind::Strategies:
      return "strategies";
    case CampaignKind::Placements:
      return "placements";
    case CampaignKind::Changement:
      return "changement";
  }
  return "";
}

// Compares with the output of campaign_word(), so the two directions cannot disagree. The match is
// exact: "placements" is found, "Placements" gives nullopt. A new kind must also be added to
// kCampaignKinds, or its word is not found here.
std::optional<CampaignKind> campaign_of(std::string_view word) {
  for (CampaignKind k : kCampaignKinds)
    if (campaign_word(k) == word) return k;
  return std::nullopt;
}

const std::vector<Strategy>& strategies() {
  static const std::vector<Strategy> rows = make_strategies();
  return rows;
}

// The match is case-sensitive and the first row wins, so each runner word must be unique in the
// table.
const Strategy* find_strategy(std::string_view runner) {
  for (const Strategy& s : strategies())
    if (s.runner == runner) return &s;
  return nullptr;
}

// The separator is chosen before each word but the first. For a, b, c, index 1 adds ", b" and
// index 2, the last, adds " ou c". A single word comes back alone, and an empty list gives an
// empty string.
std::string or_list(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += i + 1 == words.size() ? " ou " : ", ";
    out += words[i];
  }
  return out;
}

std::string strategy_words() {
  std::vector<std::string_view> words;
  for (const Strategy& s : strategies()) words.push_back(s.runner);
  return or_list(words);
}

std::string campaign_words() {
  std::vector<std::string_view> words;
  for (CampaignKind k : kCampaignKinds) words.push_back(campaign_word(k));
  return or_list(words);
}

// Two strategies may fill the same column: brute and placement1 both name Repale, so the eight
// rows give seven columns. The first occurrence fixes the position, and the schema declares its
// result columns in this order.
const std::vector<std::string>& result_columns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c;
    for (const Strategy& s : strategies())
      if (std::find(c.begin(), c.end(), s.column) == c.end()) c.emplace_back(s.column);
    return c;
  }();
  return columns;
}

std::string each_result_column(std::string_view pattern, std::string_view separator) {
  std::string out;
  for (const std::string& column : result_columns()) {
    if (!out.empty()) out += separator;
    std::string part(pattern);
    // Every occurrence of both marks is replaced, so "{low}={col}" becomes "repcas=Repcas" for the
    // first column. The search resumes after the inserted text, so a replacement is not scanned
    // again for the same mark.
    for (const auto& [mark, text] :
         {std::pair{std::string_view("{col}"), column}, {"{low}", to_lower(column)}})
      for (std::size_t at = part.find(mark); at != std::string::npos; at = part.find(mark, at + text.size()))
        part.replace(at, mark.size(), text);
    out += part;
  }
  return out;
}

// The spelling depends on the window, not only on the strategy: placement2 gives "repale2" in the
// history chart and "Repale2" in the scenario chart.
std::string Shown::column() const {
  return appearance->lower_case ? to_lower(strategy->column) : std::string(strategy->column);
}

// Collects matches in table order, then sorts them by place. In the client chart of the Strategies
// family, ancetre is the fourth row but has place 1, so it comes out ahead of cascade at 2 and
// client at 3. Strategies without an appearance there are left out, and a pair that nothing uses
// gives an empty list.
std::vector<Shown> shown_in(ResultWindow window, ResultFamily family) {
  std::vector<Shown> out;
  for (const Strategy& s : strategies())
    for (const Appearance& a : s.shown)
      if (a.window == window && a.family == family) out.push_back({&s, &a});
  // The stable sort keeps table order between equal places, so a shared place still gives the same
  // result on each call.
  std::stable_sort(out.begin(), out.end(),
                   [](const Shown& a, const Shown& b) { return a.appearance->place < b.appearance->place; });
  return out;
}

std::vector<CampaignColumn> campaign_columns(CampaignKind kind) {
  // Re-priced placements first, in row order, then the searches run again.
  std::vector<CampaignColumn> out;
  // The outer loop over roles does the grouping, with one pass over the table for each. For
  // Placements the first pass yields placement1 and placement2, and the second adds ancetre,
  // although its row stands before theirs. In Changement ancetre is re-priced, so it comes fourth,
  // after cascade, client and commun. brute and optimum list no campaigns and do not appear.
  for (CampaignRole role : {CampaignRole::Repriced, CampaignRole::Searched})
    for (const Strategy& s : strategies())
      for (const CampaignPart& p : s.campaigns)
        if (p.campaign == kind && p.role == role) out.push_back({&s, role});
  return out;
}

}  // namespace taviron
