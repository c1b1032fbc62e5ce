#pragma once

#include <QString>

// Turns text the user typed into an address: http(s) addresses as written, anything with a dot
// behind "https://", everything else into a web search (the webSearchUrl setting + "?q=").
// Only typed text goes through here; addresses the browser itself produced are loaded as they are.
QString normalizeUrlInput(const QString &text);

// A URL query component in UTF-8: letters, digits and "-._~" kept, a space as "+", every other
// byte as %XX with upper-case digits.
QString encodeQueryComponent(const QString &text);
