#include "gui/chart_theme.h"

#include <array>
#include <cctype>
#include <string_view>

#include "store/strategy_table.h"

namespace taviron::gui {

namespace {

// Okabe and Ito's palette less its vermillion, a dark grey after its four
// first colours, its bluish green after its yellow, then black: no two of the
// first seven read alike to a red-green colour-blind reader. The result
// columns take them in the table's order.
const std::array<QColor, 8> kArticleColours = {
    QColor(230, 159, 0), QColor(86, 180, 233), QColor(204, 121, 167), QColor(0, 114, 178),
    QColor(64, 64, 64),  QColor(240, 228, 66), QColor(0, 158, 115),   QColor(0, 0, 0)};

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
  static const std::vector<QColor> all(kArticleColours.begin(), kArticleColours.end());
  return all;
}

QColor series_colour(ChartTheme theme, const SeriesDef& series, int index) {
  if (theme == ChartTheme::Ecran) return QColor(series.colour.r, series.colour.g, series.colour.b);
  const auto& columns = result_columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (same_column(columns[i], series.column)) return kArticleColours[i % kArticleColours.size()];
  return kArticleColours[static_cast<std::size_t>(index) % kArticleColours.size()];
}

}  // namespace taviron::gui
