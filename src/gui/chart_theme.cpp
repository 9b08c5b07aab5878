#include "gui/chart_theme.h"

#include <array>
#include <string_view>

namespace taviron::gui {

namespace {

// Okabe and Ito's palette less its vermillion and bluish green: no pair of
// them reads as red beside green to a red-green colour-blind reader.
struct ColumnColour {
  std::string_view column;
  QColor colour;
};
const std::array<ColumnColour, 6> kArticleColours = {{{"repanc", QColor(0, 114, 178)},
                                                      {"repcas", QColor(230, 159, 0)},
                                                      {"repcli", QColor(86, 180, 233)},
                                                      {"repper", QColor(204, 121, 167)},
                                                      {"repale", QColor(64, 64, 64)},
                                                      {"repale2", QColor(240, 228, 66)}}};
// For the columns the list above does not name.
const std::array<QColor, 2> kSpareColours = {QColor(153, 153, 153), QColor(0, 0, 0)};

bool same_column(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<ChartTheme> chart_theme(const QString& name) {
  if (name == QLatin1String("ecran") || name == QStringLiteral("écran")) return ChartTheme::Ecran;
  if (name == QLatin1String("article")) return ChartTheme::Article;
  return std::nullopt;
}

ChartLook chart_look(ChartTheme theme) {
  if (theme == ChartTheme::Article) return {Qt::white, Qt::white, Qt::black, false, 20, true, 16, 14, 15, 13};
  return {QColor(192, 192, 192), Qt::white, QColor(0, 0, 255), true, 13, false, 12, 11, 12, 11};
}

QFont chart_font(int pixels, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

const std::vector<QColor>& article_palette() {
  static const std::vector<QColor> all = [] {
    std::vector<QColor> v;
    for (const auto& c : kArticleColours) v.push_back(c.colour);
    v.insert(v.end(), kSpareColours.begin(), kSpareColours.end());
    return v;
  }();
  return all;
}

QColor series_colour(ChartTheme theme, const SeriesDef& series, int index) {
  if (theme == ChartTheme::Ecran) return QColor(series.colour.r, series.colour.g, series.colour.b);
  for (const auto& c : kArticleColours)
    if (same_column(c.column, series.column)) return c.colour;
  const auto& spare = kSpareColours;
  return spare[static_cast<std::size_t>(index) % spare.size()];
}

}  // namespace taviron::gui
