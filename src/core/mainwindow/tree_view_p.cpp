/*
 * Builds the picture of the structure tree from the store: one panel per distrib row, then the
 * lines to the fathers. The item number is checked first, since it selects the replica column that
 * decides which panels are red. The write count is read once and shared by the hints of all red
 * panels.
 */
#include "mainwindow/tree_view_p.h"

#include "store/bd_p.h"
#include "store/errors.h"
#include "store/named_queries.h"
#include "store/value.h"

namespace taviron {

std::string bandwidth_text(const std::string& noeud, int bande) {
  if (noeud == "01") return {};
  // Integer division drops the remainder: 2500 gives "2 GB/S " and 999 gives "999 MB/S ".
  if (bande / 1000 >= 1) return std::to_string(bande / 1000) + " GB/S ";
  return std::to_string(bande) + " MB/S ";
}

std::string node_hint(const std::string& noeud, int bande, bool red, const std::string& writes) {
  std::string hint = bandwidth_text(noeud, bande);
  if (red) hint += std::string(1, kHintBreak) + "Data V" + writes;
  return hint;
}

namespace {

// The replica column of a drawn item, from the known columns only.
const char* item_column(int item) {
  // The name is concatenated into SQL text, so it comes from this fixed list and an item outside
  // the range throws.
  static constexpr const char* kColumns[] = {"D1", "D2", "D3", "D4"};
  if (item < kFirstDrawnItem || item > kLastDrawnItem)
    throw UserError("La vue de la structure montre les répliques des données " +
                    std::to_string(kFirstDrawnItem) + " à " + std::to_string(kLastDrawnItem) + ", pas " +
                    std::to_string(item));
  return kColumns[item - kFirstDrawnItem];
}

}  // namespace

std::string write_count_text(Tbd& bd, int item) {
  // Called for its range check alone; the result is dropped.
  item_column(item);
  Query q = bd.query();
  q.add("select count(*) DD from interrog ").add("where dt=:d and rw='1'").param("d", std::to_string(item));
  Cursor c = q.open();
  c.first();
  if (c.eof() || c.null("DD")) return "0";
  return c.text("DD");
}

TreePicture dessiner(Tbd& bd, int item) {
  TreePicture pic;
  const std::string column = item_column(item);
  std::string writes = write_count_text(bd, item);
  int client_level = bd.client_level();
  Statement st =
      bd.db().prepare("select Ordre, Noeud, X, Y, " + column + ", Bande from distrib order by Ordre");
  while (st.step()) {
    NodePanel p;
    p.ordre = static_cast<int>(st.column_int(0));
    // ordre_of_panel reads the Ordre back from this form of name.
    p.name = "a" + std::to_string(p.ordre);
    p.caption = st.column_text(1);
    p.x = static_cast<int>(st.column_int(2));
    p.y = static_cast<int>(st.column_int(3));
    // 0 already counts as a replica; only a negative value means none.
    p.red = st.column_int(4) >= 0;
    p.hint = node_hint(p.caption, static_cast<int>(st.column_int(5)), p.red, writes);
    // The caption's first character is the level: "23" is level 2, and an empty caption gives -1.
    int level = p.caption.empty() ? -1 : p.caption[0] - '0';
    p.has_popup = level != client_level;
    pic.panels.push_back(std::move(p));
  }
  pic.lines = father_lines(bd);
  return pic;
}

std::vector<FatherLine> father_lines(Tbd& bd) {
  std::vector<FatherLine> lines;
  Query q = named_query(bd, NamedQuery::Query1);
  Cursor c = q.open();
  for (c.first(); !c.eof(); c.next()) {
    lines.push_back({static_cast<int>(c.integer("X")) + kLineOffset,
                     static_cast<int>(c.integer("Y")) + kLineOffset,
                     static_cast<int>(c.integer("perex")) + kLineOffset,
                     static_cast<int>(c.integer("perey")) + kLineOffset});
  }
  return lines;
}

// "a12" gives 12; "a" alone or another first letter gives -1.
int ordre_of_panel(std::string_view name) {
  if (name.size() < 2 || name[0] != 'a') return -1;
  auto n = parse_int(name.substr(1));
  return n ? *n : -1;
}

}  // namespace taviron
