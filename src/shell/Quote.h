#pragma once

#include <QString>

// One saying of the quotes panel with its author, in the current UI language.
struct Quote
{
    QString text;
    QString author;
    bool operator==(const Quote &) const = default;
};
