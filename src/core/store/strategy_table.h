// The strategies of the simulator, one row each: the runner's word, the
// caption of its run, the result column it fills, the suffix its placement
// is saved under, its family, the campaigns it takes part in, and the place,
// text and colour it has in each result window. The schema's result columns,
// `simuler`, the sweep plan and manifest, the result grids, charts and
// captions and the campaigns' columns are all read from here; a new strategy
// is one row of strategy_table.cpp plus its algorithm (strategies/
// strategy_commands.cpp) and, for a new column, a migration step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours of the result charts.
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kLightCyan{128, 255, 255};
inline constexpr Rgb kLightYellow{255, 255, 128};
inline constexpr Rgb kOrange{255, 128, 0};
inline constexpr Rgb kPurple{128, 0, 128};

// The simulation family (Simul) chooses the variant of every result window:
// the placement variant for Simul = 1, the strategy variant otherwise.
enum class ResultFamily { Strategies, Placements };
ResultFamily result_family(int simul);

// How a strategy places its replicas: a search over the workload, the
// placement as it stands, or a placement saved beside the store.
enum class StrategyKind { Dynamic, Static, Fixed };

// The automatic campaigns, as the runner names them.
enum class CampaignKind { Strategies, Placements, Changement };
inline constexpr CampaignKind kCampaignKinds[] = {CampaignKind::Strategies, CampaignKind::Placements,
                                                  CampaignKind::Changement};
std::string_view campaign_word(CampaignKind kind);
std::optional<CampaignKind> campaign_of(std::string_view word);
// The campaigns' words joined by ", " with " ou " before the last.
std::string campaign_words();
// Words joined by ", " with " ou " before the last: "a, b ou c".
std::string or_list(const std::vector<std::string_view>& words);

// The result windows that show strategies, each in the two families.
enum class ResultWindow {
  RequestGrid,      // "Requêtes": the column title
  ClientChart,      // "moyenne par client": the bar series
  ClientCaption,    // its bottom title: the term of the averages
  ScenarioChart,    // "moyenne par sénario": the bar series
  ScenarioCaption,  // its bottom title
  HistoryChart,     // "Historique des requêtes": the bar series
};

// Where a strategy shows in one window of one family: its place from the
// left, its text (column title, legend or caption label), the colour of its
// bars, the text after its value in a caption.
struct Appearance {
  ResultWindow window;
  ResultFamily family;
  int place;
  std::string_view text;
  Rgb colour = {};
  std::string_view after = {};
  // The spelling of the column where the window names it in lower case.
  bool lower_case = false;
};

// How a strategy takes part in a campaign: re-priced on its saved placement,
// or its search run again on the changed workload.
enum class CampaignRole { Repriced, Searched };
struct CampaignPart {
  CampaignKind campaign;
  CampaignRole role;
};

struct Strategy {
  std::string_view runner;   // `simuler` word, plan and manifest name
  std::string_view caption;  // the run's name as the command reports it
  std::string_view column;   // result column of demande, interrog (and reponse)
  std::string_view suffix;   // its saved placement ("_1"), empty when it has none
  StrategyKind kind;
  std::vector<CampaignPart> campaigns;  // in the order a scenario runs them; empty: none
  std::vector<Appearance> shown;
};

// Every strategy, in the order the runner lists them.
const std::vector<Strategy>& strategies();
// The strategy named by the runner's word; nullptr for any other word.
const Strategy* find_strategy(std::string_view runner);
// The runner's words joined by ", " with " ou " before the last.
std::string strategy_words();

// The distinct result columns, in the order of the rows that fill them.
const std::vector<std::string>& result_columns();
// SQL text over every result column: `pattern` once per column, "{col}"
// replaced by its declared spelling and "{low}" by its lower case, joined by
// `separator` ("{col}=0", ", " gives "Repcas=0, Repcli=0, ...").
std::string each_result_column(std::string_view pattern, std::string_view separator);

// One strategy as a window shows it.
struct Shown {
  const Strategy* strategy;
  const Appearance* appearance;
  // The column as that window spells it.
  std::string column() const;
};
// The strategies a window shows in a family, by place.
std::vector<Shown> shown_in(ResultWindow window, ResultFamily family);

// The strategies of a campaign in the order its scenarios run them.
struct CampaignColumn {
  const Strategy* strategy;
  CampaignRole role;
};
std::vector<CampaignColumn> campaign_columns(CampaignKind kind);

}  // namespace taviron
