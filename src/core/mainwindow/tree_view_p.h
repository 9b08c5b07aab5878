// What the structure view of the main window shows, read from the tables:
// one panel per node of distrib (place, colour, caption, hover hint, popup)
// and the lines from each node to its father, the replicas and writes being
// those of item 1 unless the view asks for another item. The desktop window
// draws these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taviron {

class Tbd;

inline constexpr int kPanelWidth = 33;
inline constexpr int kPanelHeight = 25;
// Offset of a father line's ends from the panel's top-left corner.
inline constexpr int kLineOffset = 8;
// The line break of a hint (character 13).
inline constexpr char kHintBreak = '\r';

// The items the view can draw the replicas of: 1 (what every drawing shows
// unless asked) to 4.
inline constexpr int kFirstDrawnItem = 1;
inline constexpr int kLastDrawnItem = 4;

// One node panel.
struct NodePanel {
  int ordre = 0;
  std::string name;     // "a" + Ordre
  std::string caption;  // Noeud
  int x = 0, y = 0;
  bool red = false;        // holds a replica of the item drawn (D1 >= 0 for item 1)
  std::string hint;        // bandwidth text, then for red nodes "\rData V" + writes of the item drawn
  bool has_popup = false;  // not a client
};

// One line from a node to its father (the root gets a zero-length line).
struct FatherLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TreePicture {
  std::vector<NodePanel> panels;  // Ordre order
  std::vector<FatherLine> lines;
};

// Bandwidth text of a node's hint: empty for the root "01", "N GB/S " when
// Bande div 1000 >= 1, else "N MB/S ".
std::string bandwidth_text(const std::string& noeud, int bande);
// The whole hint of a node.
std::string node_hint(const std::string& noeud, int bande, bool red, const std::string& writes);
// Writes of `item` in interrog, as text ("0" when none).
std::string write_count_text(Tbd& bd, int item = kFirstDrawnItem);

// dessiner: the panels of every distrib row in Ordre order, coloured and
// hinted for `item` (1 to 4; UserError otherwise), and the father lines.
// Throws StoreError.
TreePicture dessiner(Tbd& bd, int item = kFirstDrawnItem);
// The father lines alone (the paint handler's query).
std::vector<FatherLine> father_lines(Tbd& bd);

// The Ordre a panel name "a<Ordre>" stands for; -1 when the name is not one.
int ordre_of_panel(std::string_view name);

}  // namespace taviron
