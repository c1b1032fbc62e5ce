#pragma once

#include "common/JsonFile.h"
#include "common/StoreNotices.h"

#include <memory>

// The notices of the stored files a test's stores could not use: a StoreNotices handed to the
// stores' reader as the program hands its own, for as long as this lives.
struct ToldNotices
{
    std::unique_ptr<StoreNotices> notices = std::make_unique<StoreNotices>();

    ToldNotices() { JsonFile::tellNoticesTo(notices.get()); }
    ~ToldNotices() { JsonFile::tellNoticesTo(nullptr); }
    ToldNotices(const ToldNotices &) = delete;
    ToldNotices &operator=(const ToldNotices &) = delete;

    // A new run's notices: each file is told again.
    void reset()
    {
        JsonFile::tellNoticesTo(nullptr);
        notices = std::make_unique<StoreNotices>();
        JsonFile::tellNoticesTo(notices.get());
    }
    QList<StoreNotice> all() const { return notices->all(); }
};
