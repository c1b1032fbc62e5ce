#pragma once

#include <QList>
#include <QString>

// One entry of a diff, with the operation codes diff-match-patch uses (and our stored files keep).
constexpr int DIFF_DELETE = -1;
constexpr int DIFF_EQUAL = 0;
constexpr int DIFF_INSERT = 1;

struct Diff
{
    int operation = DIFF_EQUAL;
    QString text;

    bool operator==(const Diff &other) const = default;
};

using Diffs = QList<Diff>;
