#pragma once

#include "page/AnsweringStatus.h"

#include <QString>
#include <optional>

// What a tab header shows and what may change after the tab was created.
struct TabHeaderState
{
    AnsweringStatus answeringStatus = AnsweringStatus::idle;
    // The page's own title; none until the page reports one (the header shows "New Tab" in the
    // current language until then).
    QString title;
    std::optional<QString> faviconUrl = QString();
    QString url;
    std::optional<QString> loadedFaviconUrl; // the favicon address last loaded
    bool isLoadingFavicon = false;
    bool isActive = false;
    bool pinned = false;
    QString label;
};
