#pragma once

#include <QUrl>

class QWebEnginePage;

// The address of the page's current history entry: where it really went. An address the page
// only asked for, and that may yet be refused, is not there. Empty before the first one.
QUrl committedUrl(QWebEnginePage *page);
