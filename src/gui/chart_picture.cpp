/*
 * Writes a chart that is already laid out to a picture file, and reads the two texts that steer
 * this: the file name's suffix and a width-by-height size. write_picture settles the format first,
 * sets up the matching paint device, then sends the chart's scene through the shared draw helper,
 * so the formats differ only in their device set-up. Refused input and failed writes leave as
 * UserError, with a text meant for the user.
 */
#include "gui/chart_picture.h"

#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTextDocumentFragment>

#include "store/errors.h"

namespace taviron::gui {

namespace {

// The resolution at which one chart pixel is one device unit of the SVG and
// PDF writers.
constexpr int kDotsPerInch = 96;
// Both bounds are accepted values; picture_size builds its refusal text from them, so the message
// follows a change here.
constexpr int kMinSide = 200;
constexpr int kMaxSide = 20000;

[[noreturn]] void cannot_write(const QString& file) {
  throw UserError("Impossible d'écrire le fichier " + file.toStdString());
}

// The painter must already be active. The source is the chart's own rectangle in the scene, so an
// offset of the chart there does not shift the picture.
void draw(QChart& chart, QPainter& painter, const QSize& size) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  chart.scene()->render(&painter, QRectF(QPointF(0, 0), size), chart.sceneBoundingRect());
}

}  // namespace

std::optional<PictureFormat> picture_format(const QString& file) {
  if (file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return PictureFormat::Png;
  if (file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return PictureFormat::Svg;
  if (file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return PictureFormat::Pdf;
  return std::nullopt;
}

QString picture_filter() {
  return QStringLiteral("Image PNG (*.png);;Image SVG (*.svg);;Document PDF (*.pdf)");
}

void write_picture(QChart& chart, const QString& file) {
  const auto format = picture_format(file);
  if (!format)
    throw UserError("Le fichier de l'image doit finir par .png, .svg ou .pdf : " + file.toStdString());
  const QSize size = chart.size().toSize();
  const QString title = QTextDocumentFragment::fromHtml(chart.title()).toPlainText().simplified();
  // The painter outlives the device declared inside each case, so each successful case ends it
  // before returning; a device must not be destroyed while it is being painted on.
  QPainter painter;
  switch (*format) {
    case PictureFormat::Png: {
      QImage image(size, QImage::Format_ARGB32_Premultiplied);
      image.setDotsPerMeterX(static_cast<int>(kDotsPerInch / 0.0254));
      image.setDotsPerMeterY(static_cast<int>(kDotsPerInch / 0.0254));
      // A new QImage holds uninitialised pixels, so it is filled before painting.
      image.fill(Qt::white);
      painter.begin(&image);
      draw(chart, painter, size);
      painter.end();
      if (!image.save(file, "PNG")) cannot_write(file);
      return;
    }
    case PictureFormat::Svg: {
      QSvgGenerator svg;
      svg.setFileName(file);
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      svg.setResolution(kDotsPerInch);
      svg.setTitle(title);
      if (!painter.begin(&svg)) cannot_write(file);
      draw(chart, painter, size);
      if (!painter.end()) cannot_write(file);
      return;
    }
    case PictureFormat::Pdf: {
      QPdfWriter pdf(file);
      pdf.setResolution(kDotsPerInch);
      // A point is 1/72 inch: a chart of 1280x720 pixels gives a page of 960x540 points.
      pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / kDotsPerInch, QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setTitle(title);
      pdf.setCreator(QStringLiteral("TAVIRON"));
      if (!painter.begin(&pdf)) cannot_write(file);
      draw(chart, painter, size);
      if (!painter.end()) cannot_write(file);
      return;
    }
  }
}

QSize picture_size(const QString& text) {
  // Five digits at most keep toInt from overflowing. Text that does not match leaves both sides 0
  // and so meets the same refusal as a size out of range; "800x600" gives 800 and 600, while
  // "99999x600" matches but exceeds kMaxSide.
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
  const auto m = pattern.match(text);
  const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
  const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
  if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide)
    throw UserError("--taille attend LARGEURxHAUTEUR en pixels, chacune de " + std::to_string(kMinSide) +
                    " à " + std::to_string(kMaxSide) + ", pas « " + text.toStdString() + " »");
  return {w, h};
}

}  // namespace taviron::gui
