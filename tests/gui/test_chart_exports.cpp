// Whole figures out of the result charts: `--exporter` and the windows'
// exports on a 99-client tree with 40 scenario files — every bar group in the
// picture, in PNG, SVG and PDF with text of one size, group and value labels
// that never touch, the range and size options and their refusals, captions
// kept (wrapped) on empty charts down to 800 pixels, the article look.
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>
#include <cmath>
#include <map>
#include <set>

#include "gui/chart_theme.h"
#include "gui/exporter.h"
#include "gui/gui_port.h"
#include "gui/result_chart.h"
#include "gui_test_support.h"
#include "results/charts.h"
#include "store/database.h"
#include "store/value.h"

using namespace taviron;
using namespace taviron::gui;
namespace fs = std::filesystem;

namespace {

// Checks exported chart pictures by measuring the files themselves. initTestCase fills one home by
// running the command-line program, and the slots after it chart that store through run_export or
// through the chart widgets. The free helpers then parse the written SVG and PDF text to recover
// bar counts, text sizes and page heights, which are compared with counts taken from the store and
// with the sizes in chart_look. Bar counting works on plain fills, so the tests that count bars
// first choose the article look. Tests of charts without groups make their own empty home instead
// of touching the shared one.
constexpr int kScenarios = 40;
// The bars of "Meilleur ancêtre" in the article look, which draws plain bars:
// each bar is one rectangle of this colour.
const QColor kAncestorBlue(0, 114, 178);

// Runs the command-line program to its end, so whatever it writes to the home is there when this
// returns. QVERIFY2 returns from this helper alone: a failed command marks the test as failed, but
// the calling slot goes on to its next line.
void run_cli(const fs::path& home, const QStringList& words) {
  QProcess p;
  p.start(QStringLiteral(TAVIRON_CLI_PATH),
          QStringList{"--home", QString::fromStdString(home.string()), "--seed", "5"} + words);
  // False when the program does not start or takes longer than 60 seconds; the exit code is read
  // only after this has passed.
  QVERIFY2(p.waitForFinished(60000), qPrintable(words.join(' ')));
  QVERIFY2(p.exitCode() == 0, qPrintable(words.join(' ') + ": " + p.readAllStandardError()));
}

// Opens the store afresh and read-only for each query, so counting can neither change the fixture
// nor keep it open. The query has to yield a single whole number.
std::int64_t count(const fs::path& db, const std::string& sql) {
  auto d = Database::open(db, OpenMode::ReadOnly);
  return value_int(d->scalar(sql));
}

// A missing or unreadable file gives an empty array instead of an error. The parsers below then
// find nothing, svg_bars gives -1, and the caller's comparison fails.
QByteArray read_all(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bars of a plain-coloured SVG: rectangles under a group filled with
// `colour`, less the legend's marker of that colour.
int svg_bars(const QString& file, const QColor& colour) {
  const QString svg = QString::fromUtf8(read_all(file));
  const QString fill = QStringLiteral("fill=\"") + colour.name() + QStringLiteral("\"");
  int bars = 0;
  qsizetype at = 0;
  // Each hit of the fill opens a span that runs to the next closing group tag, and the rectangles
  // in that span are counted. The search resumes at the span's end so that no rectangle counts
  // twice. With 99 bars in one group and the legend marker in another, the sum is 100 and the
  // result 99.
  while ((at = svg.indexOf(fill, at)) >= 0) {
    const qsizetype end = svg.indexOf(QStringLiteral("</g>"), at);
    bars += static_cast<int>(svg.mid(at, end - at).count(QStringLiteral("<rect")));
    at = end;
  }
  return bars - 1;
}

// The text sizes of a picture against its height, rounded to 1/10000.
std::set<long> relative(const std::set<double>& sizes, double height) {
  // Dividing by the picture's height lets pixels and points be compared: 12-pixel text in a
  // 600-pixel picture gives 200, and so does 9-point text on a 450-point page. Sizes that round to
  // the same number merge into one entry.
  std::set<long> out;
  for (double s : sizes) out.insert(std::lround(s / height * 10000));
  return out;
}

std::set<double> svg_text_sizes(const QString& file, double* height) {
  // Without a matching viewBox the capture is empty and the height becomes 0, so a caller must
  // check the height before dividing by it.
  const QString svg = QString::fromUtf8(read_all(file));
  *height = QRegularExpression(QStringLiteral("viewBox=\"0 0 [\\d.]+ ([\\d.]+)\""))
                .match(svg)
                .captured(1)
                .toDouble();
  // A set, because the question is which sizes occur and not how often. The pattern stays inside
  // one opening text tag, so a font-size on an enclosing group is not picked up.
  std::set<double> sizes;
  auto it = QRegularExpression(QStringLiteral("<text[^>]*font-size=\"([\\d.]+)\"")).globalMatch(svg);
  while (it.hasNext()) sizes.insert(it.next().captured(1).toDouble());
  return sizes;
}

// The font sizes of the PDF's page content in points (Tf sizes times the
// page's device-to-point scale), and the page height in points.
std::set<double> pdf_text_sizes(const QString& file, double* height, int* pages) {
  // A page object is recognised by the character after "/Type /Page": newline, space or slash.
  // Searching for the bare words would also count the "/Type /Pages" tree node and report one page
  // too many.
  const QByteArray pdf = read_all(file);
  *pages = static_cast<int>(pdf.count("/Type /Page\n")) + static_cast<int>(pdf.count("/Type /Page ")) +
           static_cast<int>(pdf.count("/Type /Page/"));
  *height = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 [\\d.]+ ([\\d.]+)\\]"))
                .match(QString::fromLatin1(pdf))
                .captured(1)
                .toDouble();
  std::set<double> sizes;
  qsizetype at = 0;
  // Walks the streams by their keywords; 7 is the length of "stream\n". The same text also ends
  // "endstream\n", so the header check below has to turn away what follows such a hit as well as
  // streams that are not compressed.
  while ((at = pdf.indexOf("stream\n", at)) >= 0) {
    at += 7;
    const qsizetype end = pdf.indexOf("endstream", at);
    QByteArray zipped = pdf.mid(at, end - at);
    if (!zipped.startsWith('\x78')) continue;  // not a zlib stream
    // qUncompress wants the expected length first; it grows past a short guess.
    const quint32 guess = static_cast<quint32>(zipped.size()) * 8;
    // The length goes in front as four bytes, highest first. For 100 compressed bytes the guess is
    // 800, or 0x320, which gives the bytes 00 00 03 20.
    QByteArray framed(4, '\0');
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>((guess >> (24 - 8 * i)) & 0xff);
    const QString content = QString::fromLatin1(qUncompress(framed + zipped));
    // Looks for a line such as "0.75 0 0 -0.75 0 450 cm", the matrix that turns the drawing's
    // downward y axis into the page's upward one. Its first number converts drawing units to
    // points. A stream without that line is passed over, so numbers in other streams cannot be
    // taken for text sizes.
    const auto scale = QRegularExpression(QStringLiteral("^([\\d.]+) 0 0 -[\\d.]+ 0 [\\d.]+ cm"),
                                          QRegularExpression::MultilineOption)
                           .match(content);
    if (!scale.hasMatch()) continue;
    // A font set at size 16 under a scale of 0.75 is recorded as 12 points.
    auto it = QRegularExpression(QStringLiteral("([\\d.]+) Tf")).globalMatch(content);
    while (it.hasNext()) sizes.insert(it.next().captured(1).toDouble() * scale.captured(1).toDouble());
  }
  return sizes;
}

// The font pixel sizes of a look's chart texts.
std::set<double> look_sizes(ChartTheme theme) {
  // Returned as a set like the sizes read from files, so two kinds of text that share a size count
  // once on both sides of the comparison.
  const ChartLook l = chart_look(theme);
  return {double(l.title_pixels), double(l.axis_title_pixels), double(l.axis_label_pixels),
          double(l.legend_pixels), double(l.value_pixels)};
}

// Compares every pair once. Boxes that merely share an edge do not intersect and pass. An empty
// list passes too, so a caller that needs labels to be present must check that separately.
bool disjoint(const std::vector<QRectF>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      if (boxes[i].intersects(boxes[j])) return false;
  return true;
}

// Scene rectangles are used because they include an item's rotation and put all the items in one
// coordinate system; the local rectangle of an upright label would still describe it lying flat.
template <class Item>
std::vector<QRectF> boxes_of(const std::vector<Item*>& items) {
  std::vector<QRectF> out;
  for (auto* i : items) out.push_back(i->sceneBoundingRect());
  return out;
}

// A colour as a red-green colour-blind reader sees it (Viénot, Brettel and
// Mollon's deuteranope projection in linear RGB), in 0..255.
std::array<double, 3> deuteranope(const QColor& c) {
  // Undoes the sRGB curve, since the projection works on linear light: 128 becomes about 0.216,
  // not 0.5. The lower branch is the curve's straight part near black.
  auto lin = [](int v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double r = lin(c.red()), g = lin(c.green()), b = lin(c.blue());
  // The red and green weights add up to 1, and in the blue row they cancel, so greys come out
  // unchanged. Pure green gives about (180, 180, 6): the first two channels are equal, as red and
  // green are no longer told apart. The result stays in linear light and is not converted back to
  // sRGB.
  const double rr = 0.29275 * r + 0.70725 * g;
  const double bb = -0.02234 * r + 0.02234 * g + b;
  return {rr * 255, rr * 255, bb * 255};
}

}  // namespace

// The slots share one home and one output folder. Qt Test calls initTestCase before the other
// slots, which matters because store_, and with it clients() and requests(), is usable only once
// that slot has set it.
class ChartExportsTest : public QObject {
  Q_OBJECT

  guitest::Home home_;
  // Removed with its contents when the test object goes. All slots write here, so the names whose
  // absence is checked (r.png, r.jpg, all.gif) must not be used for a successful export.
  QTemporaryDir out_;
  fs::path store_;

  QString out(const QString& name) const { return out_.filePath(name); }
  // Takes the request by value and fills in kind and file on the copy, so a caller can reuse one
  // request for several exports. The result is run_export's message, which is empty on success.
  QString export_to(const QString& kind, const QString& file, ExportRequest r = {}) {
    r.kind = kind;
    r.file = out(file);
    return run_export(home_.path(), r);
  }
  std::int64_t clients() const { return count(store_, "select count(distinct Client) from interrog"); }
  std::int64_t requests() const { return count(store_, "select count(*) from interrog"); }

 private slots:
  // 99 clients under 12 sites, every strategy, a campaign into result
  // folder 1 grown to 40 scenario files.
  void initTestCase() {
    // The order counts: requests need the structure's clients, and the copies further down need
    // the interrog_0.db that the campaign leaves in folder 1. The last figure of --noeuds is the
    // number of clients that the final check expects.
    const fs::path h = home_.path();
    run_cli(h, {"structure", "--niveaux", "3", "--noeuds", "3,12,99", "--repliq", "0,1,2"});
    run_cli(h, {"requetes", "--moyenne", "12"});
    run_cli(h, {"parametres", "--seuil", "6"});
    for (const char* s : {"cascade", "client", "commun", "ancetre", "brute"}) run_cli(h, {"simuler", s});
    run_cli(h, {"campagne", "strategies", "--dossier", "1", "--max", "4"});
    store_ = h / "data" / "simul.db";
    const fs::path folder = h / "sauv" / "result" / "rowa" / "1";
    // Numbers 1 to 39 join interrog_0.db to make 40 files. Overwriting is allowed because
    // copy_file would otherwise throw if the campaign had already written one of these names.
    for (int n = 1; n < kScenarios; ++n) {
      const fs::path file = folder / ("interrog_" + std::to_string(n) + ".db");
      fs::copy_file(folder / "interrog_0.db", file, fs::copy_options::overwrite_existing);
      auto d = Database::open(file, OpenMode::Plain);
      // Gives each file its own averages, so the scenarios differ in the picture. For n = 10,
      // Repcas is multiplied by 1.2 and Repcli grows by 0.5. The decimal points keep the divisions
      // real; in whole numbers n / 50 would be 0 for every n used here.
      d->exec("update interrog set Repcas = Repcas * (1 + ? / 50.0), Repcli = Repcli + ? / 20.0",
              {std::int64_t{n}, std::int64_t{n}});
    }
    QVERIFY(clients() == 99);
  }

  void every_kind_exports_all_its_groups() {
    struct Case {
      const char* kind;
      std::int64_t groups;
    };
    // Client and request counts are read from the store rather than written down, so they follow
    // the fixture; the three scenario charts have one group per file.
    const Case cases[] = {{"clients", clients()},
                          {"scenarios", kScenarios},
                          {"potentiels", kScenarios},
                          {"nouveaux", kScenarios},
                          {"historique", requests()}};
    for (const Case& c : cases) {
      ExportRequest r;
      // svg_bars finds bars by a solid fill. The screen look paints them with gradients, which
      // would leave nothing to count.
      r.theme = "article";
      r.taille = "2400x900";
      const QString svg = QString(c.kind) + ".svg";
      QCOMPARE(export_to(c.kind, svg, r), QString());
      QVERIFY2(svg_bars(out(svg), kAncestorBlue) == c.groups,
               qPrintable(QString("%1: %2 bars of the first series, %3 groups")
                              .arg(c.kind)
                              .arg(svg_bars(out(svg), kAncestorBlue))
                              .arg(c.groups)));
      QCOMPARE(export_to(c.kind, QString(c.kind) + ".png", r), QString());
      QCOMPARE(QImage(out(QString(c.kind) + ".png")).size(), QSize(2400, 900));
      QCOMPARE(export_to(c.kind, QString(c.kind) + ".pdf", r), QString());
      double height = 0;
      int pages = 0;
      pdf_text_sizes(out(QString(c.kind) + ".pdf"), &height, &pages);
      // The PDF page is measured in points, 72 to the inch against 96 pixels, so 900 pixels become
      // 675 points.
      QCOMPARE(height, 900 * 0.75);
      QCOMPARE(pages, 1);
    }
    // A fresh request without a size, so these pictures come out at the exporter's default. They
    // are copied out for a person to look at.
    ExportRequest r;
    r.theme = "article";
    QCOMPARE(export_to("clients", "clients_1280.png", r), QString());
    QFile::copy(out("clients_1280.png"), guitest::save_screenshot_path("export_clients_99_article"));
    QCOMPARE(export_to("scenarios", "scenarios_1280.png"), QString());
    QFile::copy(out("scenarios_1280.png"), guitest::save_screenshot_path("export_scenarios_40"));
  }

  void a_range_of_groups_and_the_refusals() {
    ExportRequest r;
    // Groups are counted from 1 and both ends belong to the range: 12 - 7 + 1 = 6 bars.
    r.groupes = "7-12";
    r.theme = "article";
    QCOMPARE(export_to("clients", "range.svg", r), QString());
    QCOMPARE(svg_bars(out("range.svg"), kAncestorBlue), 6);
    // Matching the tag brackets as well keeps a 37 inside a coordinate from passing for the label.
    QVERIFY(QString::fromUtf8(read_all(out("range.svg"))).contains(">37<"));  // the 7th client

    struct Refusal {
      const char* name;
      const char* groupes;
      const char* taille;
      const char* theme;
      const char* file;
      const char* says;
    };
    const Refusal refusals[] = {
        {"first group 0", "0-3", nullptr, nullptr, "r.png", "--groupes"},
        {"reversed range", "5-2", nullptr, nullptr, "r.png", "--groupes"},
        {"not a range", "six", nullptr, nullptr, "r.png", "--groupes"},
        {"past the last group", "90-120", nullptr, nullptr, "r.png", "99 groupes"},
        {"too small", nullptr, "100x100", nullptr, "r.png", "--taille"},
        {"no height", nullptr, "1280", nullptr, "r.png", "--taille"},
        {"unknown theme", nullptr, nullptr, "sombre", "r.png", "--theme"},
        {"unknown format", nullptr, nullptr, nullptr, "r.jpg", ".pdf"},
    };
    // A null field leaves that part of the request at its default, so each row has one thing
    // wrong. The message must name the option at fault, the number of groups there are, or a
    // format that is accepted. A range running past the last group is refused, not cut to fit.
    for (const Refusal& f : refusals) {
      ExportRequest bad;
      if (f.groupes) bad.groupes = f.groupes;
      if (f.taille) bad.taille = f.taille;
      if (f.theme) bad.theme = f.theme;
      const QString message = export_to("clients", f.file, bad);
      QVERIFY2(message.contains(f.says), qPrintable(QString(f.name) + ": " + message));
      // A refusal has to come before the file is created, so that nothing half-made is left on
      // disk.
      QVERIFY2(!QFile::exists(out(f.file)), f.name);
    }
    QVERIFY(export_to("moyennes", "r.png").contains("balayage"));
  }

  void labels_never_overlap_on_many_groups() {
    struct Case {
      const char* name;
      int width;
      int groups;
      bool upright;
    };
    // Ignoring margins, a group gets about 213 pixels in the first case, 40 in the second, 13 in
    // the third and 8 in the last. The labels lie flat in the first two and are turned in the
    // others, which `upright` records.
    const Case cases[] = {{"six groups side by side", 1280, 6, false},
                          {"99 groups on a wide picture", 4000, 99, false},
                          {"99 groups thinned", 1280, 99, true},
                          {"99 groups on the narrowest window", 800, 99, true}};
    for (const Case& c : cases) {
      ResultChartView view;
      // The view goes through its normal showing and layout without appearing, so a width of 4000
      // pixels does not depend on the screen.
      view.setAttribute(Qt::WA_DontShowOnScreen);
      view.set_figures(chart_of_home());
      view.set_groups_in_view(c.groups);
      view.resize(c.width, 720);
      view.show();
      // Showing and resizing leave events in the queue, and handling those can post more. Several
      // passes let the layout settle before any position is read.
      for (int i = 0; i < 4; ++i) QApplication::processEvents();
      const auto groups = view.group_labels();
      QVERIFY2(!groups.empty(), c.name);
      QVERIFY2(disjoint(boxes_of(groups)), c.name);
      QVERIFY2(disjoint(boxes_of(view.value_labels())), c.name);
      QVERIFY2((groups.front()->rotation() != 0) == c.upright, c.name);
      const QRectF chart = view.chart()->rect();
      for (auto* g : groups) QVERIFY2(chart.contains(g->sceneBoundingRect()), c.name);
      // Thinned evenly from the first group to within one step of the last.
      const qreal step = groups.size() > 1 ? groups[1]->sceneBoundingRect().center().x() -
                                                 groups[0]->sceneBoundingRect().center().x()
                                           : 0;
      // Catches labels that stop too early. With 99 groups on a 990-pixel plot and every third one
      // labelled, the step is 30 and the last label sits at 965: 965 + 30.3 passes the limit of
      // 980. Had the labels stopped at 905, the sum of 935.3 would fail. The extra hundredth
      // absorbs rounding.
      QVERIFY2(groups.back()->sceneBoundingRect().center().x() + step * 1.01 >=
                   view.chart()->plotArea().right() - view.chart()->plotArea().width() / c.groups,
               c.name);
      QVERIFY2(view.caption_item()->sceneBoundingRect().top() >= groups.front()->sceneBoundingRect().bottom(),
               c.name);
    }
  }

  void text_has_one_size_in_png_svg_and_pdf() {
    for (const char* theme : {"ecran", "article"}) {
      ExportRequest r;
      r.theme = theme;
      // The fixed height is what the relative sizes are taken against, in pixels for the SVG and
      // in points for the PDF.
      r.taille = "1000x600";
      r.groupes = "1-6";  // every kind of text, values on the bars included
      QCOMPARE(export_to("scenarios", "size.svg", r), QString());
      QCOMPARE(export_to("scenarios", "size.pdf", r), QString());
      double svg_height = 0;
      const auto svg = svg_text_sizes(out("size.svg"), &svg_height);
      double pdf_height = 0;
      int pages = 0;
      const auto pdf = pdf_text_sizes(out("size.pdf"), &pdf_height, &pages);
      QCOMPARE(svg_height, 600.0);
      // The PNG is drawn one chart pixel to one image pixel: its sizes are the look's.
      const auto png = relative(look_sizes(*chart_theme(theme)), 600);
      // Whole sets are compared, so a size that is missing fails just as one too many does. A
      // 16-pixel text gives 267 here, and in the PDF 12 points of 450 give 267 again.
      QCOMPARE(relative(svg, svg_height), png);
      QCOMPARE(relative(pdf, pdf_height), png);
    }
  }

  void empty_charts_keep_their_captions_wrapped() {
    guitest::Home empty;
    ExportRequest r;
    r.kind = "clients";
    r.file = out("empty.svg");
    r.taille = "800x500";
    QCOMPARE(run_export(empty.path(), r), QString());
    const QString svg = QString::fromUtf8(read_all(out("empty.svg")));
    // The brackets around "Clients" require a text element holding that line alone; the other two
    // are matched by their opening words, whatever averages follow.
    for (const char* line :
         {">Clients<", "Moyenne générale (Clients Potentiels):", "Moyenne générale (Tous les clients):"})
      QVERIFY2(svg.contains(QString::fromUtf8(line)), line);
    r.file = out("empty.png");
    QCOMPARE(run_export(empty.path(), r), QString());
    QFile::copy(out("empty.png"), guitest::save_screenshot_path("export_graphique_vide_800"));

    // The longest caption (five averages on each line) at every width down to 800.
    for (const ChartFigures& figures : {ChartFigures{}, chart_of_home()}) {
      // Runs for a chart without rows and for the 99-client one, since the averages make the
      // caption's length depend on the data.
      for (int width : {800, 1024, 1280, 1920}) {
        ResultChartWindow w;
        // A maximised window would not take the width asked for below, so its state is cleared
        // before the resize.
        w.setWindowState(Qt::WindowNoState);
        w.view()->set_figures(figures);
        w.resize(width, 700);
        w.show();
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        QGraphicsTextItem* caption = w.view()->caption_item();
        const QRectF chart = w.view()->chart()->rect();
        const QString where = QString("%1 groups at %2 px").arg(figures.data.rows.size()).arg(width);
        QVERIFY2(chart.contains(caption->sceneBoundingRect()), qPrintable(where));
        QVERIFY2(caption->sceneBoundingRect().top() > w.view()->chart()->plotArea().bottom(),
                 qPrintable(where));
        // Every line is there, in order, and none is wider than the chart.
        const QString shown = caption->document()->toPlainText();
        for (const QString& line : w.view()->caption_lines())
          QVERIFY2(shown.contains(line.trimmed()), qPrintable(where + ": " + line));
        // The ideal width is that of the widest line after wrapping; it exceeds the chart when
        // some piece of text could not be broken.
        QVERIFY2(caption->document()->idealWidth() <= chart.width(), qPrintable(where));
        if (width == 800 && !figures.data.rows.empty()) {
          const qreal line = QFontMetricsF(caption->font()).lineSpacing();
          // The half line separates real wrapping from the document's own margin. For 5 caption
          // lines at a spacing of 20 pixels the bound is 110, which 5 unwrapped rows (100) miss
          // and 6 rows (120) pass.
          QVERIFY2(caption->boundingRect().height() >
                       (static_cast<double>(w.view()->caption_lines().size()) + 0.5) * line,
                   "wrapped at 800 px");
          guitest::save_screenshot(w, "chart_legende_800");
        }
      }
    }
  }

  // Every kind drawn with no bar group at all — an empty interrog, no
  // scenario file in the save folder — still shows its title, its left axis
  // title and its caption lines as the result windows build them.
  void every_kind_keeps_its_caption_without_groups() {
    guitest::Home empty;
    struct Case {
      const char* kind;
      ChartKind chart;
      QStringList lines;  // the caption's lines with text, trimmed
    };
    // The expected lines are spelled out here and checked against the figures first. After that
    // the same list serves for the exported file and for the window.
    const Case cases[] = {
        {"clients",
         ChartKind::Clients,
         {"Clients", "Moyenne générale (Clients Potentiels):", "Moyenne générale (Tous les clients):"}},
        {"scenarios", ChartKind::Scenarios, {"Sénarios (NB/E=0)", "Moyenne générale (Tous les sénarios):"}},
        {"potentiels", ChartKind::Potentiels, {"Sénarios (NB/E=0)", "Moyenne générale (Tous les sénarios):"}},
        {"nouveaux",
         ChartKind::Nouveaux,
         {"Sénarios (Taux/Chang=0)", "Moyenne générale (Tous les sénarios):"}},
        {"historique", ChartKind::Historique, {"Requêtes"}},
    };
    for (const Case& c : cases) {
      const ChartFigures figures = home_chart(empty.path(), c.chart);
      QVERIFY2(figures.data.rows.empty(), c.kind);
      // Lines holding nothing but spaces are dropped, because they could not be looked for in the
      // output.
      QStringList lines;
      for (const auto& l : taviron::caption_lines(figures.bottom_title))
        if (!QString::fromStdString(l).trimmed().isEmpty()) lines << QString::fromStdString(l).trimmed();
      QVERIFY2(lines == c.lines, qPrintable(QString(c.kind) + ": " + lines.join(" | ")));

      ExportRequest r;
      r.kind = c.kind;
      r.file = out(QString("vide_%1.svg").arg(c.kind));
      r.taille = "800x500";
      QCOMPARE(run_export(empty.path(), r), QString());
      // Accented letters may be written as numeric entities, "Requ&#xea;tes" for "Requêtes", so
      // the two that occur are turned back into letters before searching. Markup characters remain
      // escaped, which is why the search text is escaped as well.
      const QString svg = QString::fromUtf8(read_all(r.file)).replace("&#xe9;", "é").replace("&#xea;", "ê");
      for (const QString& text : lines + QStringList{QString::fromStdString(figures.title).trimmed(),
                                                     QString::fromUtf8(kLeftAxisTitle)})
        QVERIFY2(svg.contains(text.toHtmlEscaped()), qPrintable(QString(c.kind) + ": no " + text));

      // The window shows the same lines, whole, at 800 pixels.
      ResultChartWindow w;
      w.setWindowState(Qt::WindowNoState);
      w.view()->set_figures(figures);
      w.resize(800, 600);
      w.show();
      for (int i = 0; i < 4; ++i) QApplication::processEvents();
      QGraphicsTextItem* caption = w.view()->caption_item();
      QVERIFY2(w.view()->chart()->rect().contains(caption->sceneBoundingRect()), c.kind);
      const QString shown = caption->document()->toPlainText();
      for (const QString& line : lines)
        QVERIFY2(shown.contains(line), qPrintable(QString(c.kind) + ": " + line));
      if (c.chart == ChartKind::Scenarios) guitest::save_screenshot(w, "chart_scenarios_sans_fichier_800");
    }
  }

  void the_article_look() {
    ResultChartWindow w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    w.view()->set_figures(chart_of_home());
    // The window starts in the screen look; the action is a toggle, triggered once here and once
    // more at the end.
    QVERIFY(!w.view()->article_action()->isChecked());
    QVERIFY(w.tool_bar()->actions().contains(w.view()->article_action()));
    w.view()->article_action()->trigger();
    QCOMPARE(w.view()->theme(), ChartTheme::Article);
    QChart* chart = w.view()->chart();
    QCOMPARE(chart->backgroundBrush().color(), QColor(Qt::white));
    QVERIFY(chart->titleFont().pixelSize() > chart_look(ChartTheme::Ecran).title_pixels);
    auto* series = qobject_cast<QBarSeries*>(chart->series().at(0));
    std::vector<QColor> colours;
    for (QBarSet* set : series->barSets()) {
      // A solid brush has no gradient, so a null pointer here means plain bars.
      QVERIFY(!set->brush().gradient());
      colours.push_back(set->brush().color());
    }
    // Six series make 15 pairs to compare below. The count also keeps the pair loop from passing
    // on an empty list.
    QCOMPARE(static_cast<int>(colours.size()), 6);
    // Told apart by a red-green colour-blind reader too: every pair of series
    // colours stays well apart once seen as a deuteranope sees them.
    for (std::size_t i = 0; i < colours.size(); ++i)
      for (std::size_t j = i + 1; j < colours.size(); ++j) {
        const auto a = deuteranope(colours[i]);
        const auto b = deuteranope(colours[j]);
        const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        // Distance on the 0 to 255 scale of the projection. Colours seen as (100, 100, 50) and
        // (80, 80, 90) are hypot(20, 20, 40) = 49 apart and pass.
        QVERIFY2(d > 40,
                 qPrintable(QString("%1 and %2: %3").arg(colours[i].name(), colours[j].name()).arg(d)));
      }
    w.show();
    QApplication::processEvents();
    guitest::save_screenshot(w, "chart_article");
    // Back to the screen look. The series is fetched from the chart again afterwards, since a
    // change of theme may replace the one held above.
    w.view()->article_action()->trigger();
    QCOMPARE(chart->backgroundBrush().color(), QColor(192, 192, 192));
    QVERIFY(qobject_cast<QBarSeries*>(chart->series().at(0))->barSets().at(0)->brush().gradient());
  }

  void the_window_exports_the_groups_in_view_or_all() {
    ResultChartWindow w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    w.view()->set_figures(chart_of_home());
    w.view()->set_theme(ChartTheme::Article);
    w.show();
    QApplication::processEvents();
    // The save hook reads this variable when it is called, so each assignment below picks the file
    // for the next trigger.
    QString next;
    DialogHooks hooks;
    hooks.save_file = [&](const QString&, const QString& filter) -> std::optional<QString> {
      // A dialog offering neither PDF nor CSV is answered as if cancelled, so a wrong filter shows
      // up as a file that was not written.
      if (!filter.contains("*.pdf") && !filter.contains("*.csv")) return std::nullopt;
      return next;
    };
    QStringList messages;
    hooks.message = [&](const QString& m) { messages << m; };
    // The hooks hold references to locals of this slot. No check stands between here and the
    // reset, because a failing one would return early and leave them installed.
    set_dialog_hooks(hooks);
    next = out("in_view.svg");
    w.view()->image_action()->trigger();
    next = out("all.svg");
    w.view()->image_all_action()->trigger();
    next = out("all.pdf");
    w.view()->image_all_action()->trigger();
    next = out("all.gif");
    w.view()->image_all_action()->trigger();
    set_dialog_hooks({});
    // The first action exports the page on screen, the second all 99 groups, from the same window
    // and theme.
    QCOMPARE(svg_bars(out("in_view.svg"), kAncestorBlue), ResultChartView::kGroupsPerPage);
    QCOMPARE(svg_bars(out("all.svg"), kAncestorBlue), 99);
    QVERIFY(read_all(out("all.pdf")).startsWith("%PDF"));
    // Three of the four exports stay silent; the single message is the refusal of the .gif name.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(".png, .svg ou .pdf"));
    QVERIFY(!QFile::exists(out("all.gif")));
    QCOMPARE(w.view()->first_group(), 0);  // the window's own view is left as it was
    QCOMPARE(w.view()->groups_in_view(), ResultChartView::kGroupsPerPage);
  }

 private:
  // The per-client chart of the fixture, as the window builds it.
  ChartFigures chart_of_home() { return home_chart(home_.path(), ChartKind::Clients); }
};

// Supplies main() with a QApplication and runs the slots. The .moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ChartExportsTest)
#include "test_chart_exports.moc"
