// Writing a chart as a picture: PNG, SVG or PDF by the file's suffix, the
// whole chart at its own size. One pixel of the chart is one pixel of the
// PNG, one user unit of the SVG and 1/96 inch of the PDF page, and every
// chart font is sized in pixels, so text keeps the same size against the
// picture in the three formats. Used by the chart windows' exports and by
// `taviron --exporter`.
#pragma once

#include <QSize>
#include <QString>
#include <optional>

class QChart;

namespace taviron::gui {

enum class PictureFormat { Png, Svg, Pdf };

// The format of `file` by its suffix (any case); nullopt for another suffix.
std::optional<PictureFormat> picture_format(const QString& file);

// The file dialog's filter of the three formats.
QString picture_filter();

// Writes the chart as it is laid out now. Throws UserError naming the file
// when the suffix is not one of the three or the file cannot be written.
void write_picture(QChart& chart, const QString& file);

// "LxH" in pixels, each from 200 to 20000; throws UserError otherwise.
QSize picture_size(const QString& text);

}  // namespace taviron::gui
