#include "browser/FaviconLinks.h"

#include <QList>
#include <QUrl>
#include <gumbo.h>

namespace {
// Document order, as a CSS selector would find it; template contents are not part of the document.
// Walked with our own stack: a page can nest deeper than the call stack allows.
const GumboNode *firstLinkWithRel(const GumboNode *root, const char *rel)
{
    QList<const GumboNode *> pending{root};
    while (!pending.isEmpty()) {
        const GumboNode *node = pending.takeLast();
        const GumboVector *children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT) {
            if (node->v.element.tag == GUMBO_TAG_LINK) {
                const GumboAttribute *attr = gumbo_get_attribute(&node->v.element.attributes, "rel");
                if (attr && qstrcmp(attr->value, rel) == 0)
                    return node;
            }
            children = &node->v.element.children;
        } else {
            continue;
        }
        for (unsigned i = children->length; i > 0; --i)
            pending.append(static_cast<const GumboNode *>(children->data[i - 1]));
    }
    return nullptr;
}
} // namespace

std::optional<QString> findFaviconHref(const QString &html, const QString &pageUrl)
{
    const QByteArray utf8 = html.toUtf8();
    // The parser's error list grows with the square of the nesting depth; it is of no use here.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    const GumboNode *link = firstLinkWithRel(output->document, "icon");
    if (!link)
        link = firstLinkWithRel(output->document, "shortcut icon");
    std::optional<QString> href;
    if (link) {
        if (const GumboAttribute *attr = gumbo_get_attribute(&link->v.element.attributes, "href"))
            href = QString::fromUtf8(attr->value);
    }
    gumbo_destroy_output(&options, output);
    if (!href || href->startsWith(QLatin1String("http")))
        return href;
    return QUrl(pageUrl).resolved(QUrl(*href)).toString();
}
