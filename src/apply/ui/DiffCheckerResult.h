#pragma once

#include <QString>

// What a confirmed Difference Checker closes with: the file text rebuilt from the user's choices.
struct DiffCheckerResult
{
    QString text;
};
