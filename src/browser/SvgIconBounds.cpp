#include "browser/SvgIconBounds.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>

namespace SvgIconBounds {

namespace {
struct Open
{
    QString id;
    int firstElement = 0;   // the element count when it opened
    qint64 firstOffset = 0; // where its start tag began
    bool holdsUse = false;
};

// What drawing an element again costs: it with everything inside it.
struct Target
{
    int elements = 0;
    qint64 characters = 0;
    bool holdsUse = false;
};

// A dash pattern is drawn dash by dash along the whole outline, however far outside the icon it
// runs: a line a million units long in dashes of a ten-thousandth took 48 ms to draw.
bool namesDashes(QStringView text)
{
    return text.contains(u"dasharray", Qt::CaseInsensitive);
}

// Elements drawn with no bound of ours: a picture inside the picture, foreign content, and an SVG
// font's glyphs, each drawn again for every character that uses it (6.8 s for 8,000 of them).
bool isRefusedElement(QStringView name)
{
    return name == u"image" || name == u"foreignObject" || name == u"font" || name == u"glyph" ||
           name == u"missing-glyph";
}
} // namespace

bool fits(const QByteArray &svg)
{
    if (svg.size() > kMaxBytes)
        return false;
    const QString xlink = QStringLiteral("http://www.w3.org/1999/xlink");
    QXmlStreamReader reader(svg);
    int elements = 0;
    qint64 text = 0;
    QList<Open> open;
    QHash<QString, Target> targets;
    QStringList uses; // the ids each <use> repeats
    while (!reader.atEnd()) {
        const qint64 offset = reader.characterOffset();
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // The usual SVG 1.1 line is harmless; declared entities would grow the text unseen.
            if (!reader.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement: {
            if (++elements > kMaxElements)
                return false;
            const QStringView name = reader.name();
            if (isRefusedElement(name))
                return false;
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (namesDashes(attribute.name()) || namesDashes(attribute.value()))
                    return false;
            }
            const bool use = name == u"use";
            if (use) {
                QStringView href = attributes.value(xlink, QStringLiteral("href"));
                if (href.isEmpty())
                    href = attributes.value(QStringLiteral("href"));
                if (href.startsWith(u'#'))
                    uses.append(href.mid(1).toString());
                for (Open &outer : open)
                    outer.holdsUse = true;
            }
            // A <use> is itself a target that repeats.
            open.append({attributes.value(QStringLiteral("id")).toString(), elements, offset, use});
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (open.isEmpty())
                return false;
            const Open closed = open.takeLast();
            if (!closed.id.isEmpty() && !targets.contains(closed.id))
                targets.insert(closed.id, {elements - closed.firstElement + 1,
                                           reader.characterOffset() - closed.firstOffset, closed.holdsUse});
            break;
        }
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace()) {
                if (namesDashes(reader.text()))
                    return false;
                text += reader.text().size();
                if (text > kMaxTextCharacters)
                    return false;
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return false;
    // A <use> draws its target again: counted again, and never a target that repeats in turn.
    qint64 drawnElements = elements;
    qint64 drawnCharacters = svg.size();
    for (const QString &id : std::as_const(uses)) {
        const auto target = targets.constFind(id);
        if (target == targets.cend())
            continue;
        if (target->holdsUse)
            return false;
        drawnElements += target->elements;
        drawnCharacters += target->characters;
        if (drawnElements > kMaxElements || drawnCharacters > kMaxBytes)
            return false;
    }
    return true;
}

} // namespace SvgIconBounds
