#pragma once

#include <QByteArray>

// What an SVG icon from outside may hold before it is drawn. An icon is a few shapes at a few
// dozen pixels; a drawing cannot be stopped part-way, so a picture that holds more (a megabyte of
// text, thousands of shapes, a shape repeated by references to references) is refused before it
// is drawn, and the work of one decode stays within a fraction of a second.
namespace SvgIconBounds {

// Bytes, and elements, drawn: each <use> counted with what it repeats.
inline constexpr qint64 kMaxBytes = 256 * 1024;
inline constexpr int kMaxElements = 2000;
// Characters of text content (text, titles, style sheets), blanks aside.
inline constexpr qint64 kMaxTextCharacters = 8 * 1024;

// Whether `svg` is well-formed XML within those bounds, declaring no entities (they would grow
// the text after it was counted), with no embedded picture or foreign content (drawn without
// these bounds), no SVG font, no dash pattern (drawn dash by dash along outlines of any length)
// and no <use> of something that holds a <use>.
bool fits(const QByteArray &svg);

} // namespace SvgIconBounds
