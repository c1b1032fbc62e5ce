#pragma once

#include <QString>
#include <optional>

// Finds a page's icon address in its HTML: the first <link rel="icon">, else the first
// <link rel="shortcut icon"> (rel compared as exact text), its href resolved against the page
// unless it already starts with "http".
std::optional<QString> findFaviconHref(const QString &html, const QString &pageUrl);
