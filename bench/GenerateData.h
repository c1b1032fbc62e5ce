#pragma once

#include "apply/ActionBlock.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <string>

// Source-like text for the data sets: the same seed gives the same bytes on every machine.
class TextGen
{
public:
    explicit TextGen(std::uint64_t seed) : m_rng(seed) {}

    // One line without its "\n"; now and then with non-ASCII in a comment or string.
    std::string line();
    // Lines up to about `bytes` (at least one line).
    std::string lines(std::size_t bytes);
    // A copy of `line` with one word changed, as an edit would.
    std::string edited(const std::string &line);
    std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(m_rng); }

private:
    const char *word();
    std::mt19937_64 m_rng;
};

struct TreeSpec
{
    qint64 files = 20000;
    qint64 bytes = 170LL * 1024 * 1024;
    std::uint64_t seed = 1;
};

struct DiffPairSpec
{
    qint64 lines = 200000;
    double changedShare = 0.01;
    // How many different lines the old file is drawn from; 0 makes every line different.
    qint64 distinct = 30000;
    std::uint64_t seed = 1;
};

struct Generated
{
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 changedLines = 0; // diff pairs only
    QString error;
};

Generated generateTree(const QString &folder, const TreeSpec &spec);
Generated generateDiffPair(const QString &oldPath, const QString &newPath, const DiffPairSpec &spec);

struct HistorySpec
{
    qint64 entries = 1000;
    int changesPerEntry = 2;
    int fileKb = 8;
    // Each entry's prompt holds this many KB (the whole text a send put in the chat); 0: a line.
    int promptKb = 0;
    std::uint64_t seed = 1;
};

// Entries as answers leave them: each change an updated file of about `fileKb` with a few lines
// edited, and the diff the program computed for it.
QList<ActionBlock> generateHistory(const HistorySpec &spec);
