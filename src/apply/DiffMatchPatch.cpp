#include "apply/DiffMatchPatch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using View = QStringView;

// A long text keeps a little room before it: the clean-up moves the end of an edit onto the start
// of the equality after it, which would otherwise copy a file's unchanged megabytes whole, the
// old copy still held beside the new one.
Diff makeDiff(int operation, View text)
{
    constexpr qsizetype roomFrom = 1024 * 1024;
    constexpr qsizetype room = 4096;
    if (text.size() < roomFrom)
        return Diff{operation, text.toString()};
    QString held(room + text.size(), Qt::Uninitialized);
    std::memcpy(held.data() + room, text.data(), size_t(text.size()) * sizeof(char16_t));
    held.remove(0, room); // leaves the room free at the front: a prepend that fits is made in place
    return Diff{operation, std::move(held)};
}

bool startsWith(View text, View prefix)
{
    return prefix.size() <= text.size() && text.first(prefix.size()) == prefix;
}

bool endsWith(View text, View suffix)
{
    return suffix.size() <= text.size() && text.last(suffix.size()) == suffix;
}

bool isAsciiAlphaNumeric(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The white space of JavaScript regular expressions (\s), which the reference scores by.
bool isJsWhitespace(char16_t c)
{
    static constexpr char16_t others[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                                          0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    return (c >= 0x2000 && c <= 0x200A) || std::find(std::begin(others), std::end(others), c) != std::end(others);
}

bool endsWithBlankLine(View text) // /\n\r?\n$/
{
    const qsizetype n = text.size();
    if (n >= 2 && text[n - 1] == u'\n' && text[n - 2] == u'\n')
        return true;
    return n >= 3 && text[n - 1] == u'\n' && text[n - 2] == u'\r' && text[n - 3] == u'\n';
}

bool startsWithBlankLine(View text) // /^\r?\n\r?\n/
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'\r')
        ++i;
    if (i >= text.size() || text[i] != u'\n')
        return false;
    ++i;
    if (i < text.size() && text[i] == u'\r')
        ++i;
    return i < text.size() && text[i] == u'\n';
}

// How good a boundary between `one` and `two` is for a reader: 6 at an edge, down to 0 inside a word.
int semanticScore(View one, View two)
{
    if (one.isEmpty() || two.isEmpty())
        return 6;
    const char16_t char1 = one.back().unicode();
    const char16_t char2 = two.front().unicode();
    const bool nonAlphaNumeric1 = !isAsciiAlphaNumeric(char1);
    const bool nonAlphaNumeric2 = !isAsciiAlphaNumeric(char2);
    const bool whitespace1 = nonAlphaNumeric1 && isJsWhitespace(char1);
    const bool whitespace2 = nonAlphaNumeric2 && isJsWhitespace(char2);
    const bool lineBreak1 = whitespace1 && (char1 == u'\r' || char1 == u'\n');
    const bool lineBreak2 = whitespace2 && (char2 == u'\r' || char2 == u'\n');
    const bool blankLine1 = lineBreak1 && endsWithBlankLine(one);
    const bool blankLine2 = lineBreak2 && startsWithBlankLine(two);
    if (blankLine1 || blankLine2)
        return 5;
    if (lineBreak1 || lineBreak2)
        return 4;
    if (nonAlphaNumeric1 && !whitespace1 && whitespace2)
        return 3;
    if (whitespace1 || whitespace2)
        return 2;
    if (nonAlphaNumeric1 || nonAlphaNumeric2)
        return 1;
    return 0;
}

// A stack indexed like the reference's array with its own length counter, which can run below
// zero after eliminations; entries at negative indexes are still read back as the stack's top.
class EqualityStack
{
public:
    void push(int node)
    {
        set(m_length, node);
        ++m_length;
    }
    int top() const { return get(m_length - 1); }
    qsizetype length() const { return m_length; }
    void drop() { --m_length; }

private:
    void set(qsizetype i, int value)
    {
        std::vector<int> &store = i >= 0 ? m_positive : m_negative;
        const size_t at = size_t(i >= 0 ? i : -i - 1);
        if (store.size() <= at)
            store.resize(at + 1, -1);
        store[at] = value;
    }
    int get(qsizetype i) const
    {
        const std::vector<int> &store = i >= 0 ? m_positive : m_negative;
        const size_t at = size_t(i >= 0 ? i : -i - 1);
        return at < store.size() ? store[at] : -1;
    }

    std::vector<int> m_positive, m_negative;
    qsizetype m_length = 0;
};

qsizetype lineCount(View text)
{
    return std::count(text.utf16(), text.utf16() + text.size(), u'\n') + 1;
}

// Distinct lines of the line mode and their numbers, with index 0 kept empty as the reference
// does. Open addressing over views into the two texts: no line is copied.
class LineTable
{
public:
    explicit LineTable(qsizetype expectedLines)
    {
        size_t capacity = 64;
        while (capacity < size_t(std::min<qsizetype>(expectedLines, 70000)) * 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
        m_lines.append(View());
        m_hashes.push_back(0);
    }

    int size() const { return int(m_lines.size()); }
    const QList<View> &lines() const { return m_lines; }

    int find(View line) const
    {
        const size_t hash = hashOf(line);
        for (size_t slot = hash & (m_slots.size() - 1);; slot = (slot + 1) & (m_slots.size() - 1)) {
            const int index = m_slots[slot];
            if (index < 0)
                return -1;
            const View candidate = m_lines[index];
            if (m_hashes[size_t(index)] == hash && candidate.size() == line.size() &&
                std::memcmp(candidate.utf16(), line.utf16(), size_t(line.size()) * sizeof(char16_t)) == 0)
                return index;
        }
    }

    // A line that is already present keeps its slot; the new number is found by later lookups
    // only for new lines, which is all the reference ever adds.
    int add(View line)
    {
        const size_t hash = hashOf(line);
        const int index = int(m_lines.size());
        m_lines.append(line);
        m_hashes.push_back(hash);
        size_t slot = hash & (m_slots.size() - 1);
        while (m_slots[slot] >= 0) {
            const int other = m_slots[slot];
            if (m_hashes[size_t(other)] == hash && m_lines[other] == line) {
                m_slots[slot] = index; // the reference's table then maps the text to the new number
                return index;
            }
            slot = (slot + 1) & (m_slots.size() - 1);
        }
        m_slots[slot] = index;
        return index;
    }

private:
    static size_t hashOf(View text)
    {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(text.size());
        const char16_t *p = text.utf16();
        qsizetype n = text.size();
        while (n >= 4) {
            uint64_t chunk;
            std::memcpy(&chunk, p, sizeof chunk);
            h = (h ^ chunk) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 29;
            p += 4;
            n -= 4;
        }
        while (n-- > 0)
            h = (h ^ *p++) * 0x94D049BB133111EBull;
        h ^= h >> 32;
        return size_t(h);
    }

    std::vector<int> m_slots;
    QList<View> m_lines;
    std::vector<size_t> m_hashes;
};

} // namespace

Diffs DiffMatchPatch::diff_main(const QString &text1, const QString &text2, bool checklines) const
{
    m_deadlineReached = false;
    Deadline deadline = noDeadline;
    if (m_diffTimeout > 0)
        deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_diffTimeout));
    return diff_main(View(text1), View(text2), checklines, deadline);
}

Diffs DiffMatchPatch::diff_main(View text1, View text2, bool checklines, Deadline deadline) const
{
    if (text1 == text2) {
        if (!text1.isEmpty())
            return {makeDiff(DIFF_EQUAL, text1)};
        return {};
    }

    const qsizetype prefixLength = diff_commonPrefix(text1, text2);
    const View commonPrefix = text1.first(prefixLength);
    text1 = text1.sliced(prefixLength);
    text2 = text2.sliced(prefixLength);

    const qsizetype suffixLength = diff_commonSuffix(text1, text2);
    const View commonSuffix = text1.last(suffixLength);
    text1.chop(suffixLength);
    text2.chop(suffixLength);

    Diffs diffs = diff_compute(text1, text2, checklines, deadline);

    if (!commonPrefix.isEmpty())
        diffs.prepend(makeDiff(DIFF_EQUAL, commonPrefix));
    if (!commonSuffix.isEmpty())
        diffs.append(makeDiff(DIFF_EQUAL, commonSuffix));
    diff_cleanupMerge(diffs);
    return diffs;
}

Diffs DiffMatchPatch::diff_compute(View text1, View text2, bool checklines, Deadline deadline) const
{
    if (text1.isEmpty())
        return {makeDiff(DIFF_INSERT, text2)};
    if (text2.isEmpty())
        return {makeDiff(DIFF_DELETE, text1)};

    const bool firstLonger = text1.size() > text2.size();
    const View longText = firstLonger ? text1 : text2;
    const View shortText = firstLonger ? text2 : text1;
    const qsizetype i = longText.indexOf(shortText);
    if (i != -1) {
        // The shorter text lies inside the longer one.
        const int op = firstLonger ? DIFF_DELETE : DIFF_INSERT;
        return {makeDiff(op, longText.first(i)), makeDiff(DIFF_EQUAL, shortText),
                makeDiff(op, longText.sliced(i + shortText.size()))};
    }

    if (shortText.size() == 1) {
        // A single character that is not in the other text.
        return {makeDiff(DIFF_DELETE, text1), makeDiff(DIFF_INSERT, text2)};
    }

    if (const std::optional<HalfMatch> hm = diff_halfMatch(text1, text2)) {
        Diffs diffs = diff_main(hm->text1A, hm->text2A, checklines, deadline);
        const Diffs diffsB = diff_main(hm->text1B, hm->text2B, checklines, deadline);
        diffs.reserve(diffs.size() + 1 + diffsB.size());
        diffs.append(makeDiff(DIFF_EQUAL, hm->midCommon));
        diffs.append(diffsB);
        return diffs;
    }

    if (checklines && text1.size() > 100 && text2.size() > 100)
        return diff_lineMode(text1, text2, deadline);

    return diff_bisect(text1, text2, deadline);
}

Diffs DiffMatchPatch::diff_lineMode(View text1, View text2, Deadline deadline) const
{
    // Each distinct line becomes one character. Like the reference, the first text may use 40000
    // distinct lines and both together 65535; the rest of a text past that is one "line".
    LineTable lines(lineCount(text1) + lineCount(text2));
    auto linesToChars = [&lines](View text, int maxLines) {
        QString chars;
        chars.reserve(std::min<qsizetype>(text.size(), 65536));
        qsizetype lineStart = 0;
        qsizetype lineEnd = -1;
        while (lineEnd < text.size() - 1) {
            lineEnd = text.indexOf(u'\n', lineStart);
            if (lineEnd == -1)
                lineEnd = text.size() - 1;
            View line = text.sliced(lineStart, lineEnd + 1 - lineStart);
            int index = lines.find(line);
            if (index < 0) {
                if (lines.size() == maxLines) {
                    line = text.sliced(lineStart);
                    lineEnd = text.size();
                }
                index = lines.add(line);
            }
            chars += QChar(char16_t(index));
            lineStart = lineEnd + 1;
        }
        return chars;
    };
    const QString chars1 = linesToChars(text1, 40000);
    const QString chars2 = linesToChars(text2, 65535);
    const QList<View> &lineArray = lines.lines();

    Diffs diffs = diff_main(View(chars1), View(chars2), false, deadline);

    for (Diff &diff : diffs) {
        qsizetype length = 0;
        for (const QChar c : std::as_const(diff.text))
            length += lineArray[c.unicode()].size();
        QString text;
        text.reserve(length);
        for (const QChar c : std::as_const(diff.text))
            text += lineArray[c.unicode()];
        diff.text = std::move(text);
    }
    diff_cleanupSemantic(diffs);

    // Diff each replaced block again, character by character.
    Diffs out;
    out.reserve(diffs.size());
    int countDelete = 0;
    int countInsert = 0;
    QString textDelete;
    QString textInsert;
    qsizetype runStart = 0;
    for (qsizetype pointer = 0; pointer <= diffs.size(); ++pointer) {
        const bool atEnd = pointer == diffs.size();
        const int op = atEnd ? DIFF_EQUAL : diffs[pointer].operation;
        if (op == DIFF_INSERT) {
            ++countInsert;
            textInsert += diffs[pointer].text;
            out.append(std::move(diffs[pointer]));
        } else if (op == DIFF_DELETE) {
            ++countDelete;
            textDelete += diffs[pointer].text;
            out.append(std::move(diffs[pointer]));
        } else {
            if (countDelete >= 1 && countInsert >= 1) {
                out.resize(runStart);
                out.append(diff_main(View(textDelete), View(textInsert), false, deadline));
            }
            if (!atEnd)
                out.append(std::move(diffs[pointer]));
            runStart = out.size();
            countDelete = 0;
            countInsert = 0;
            textDelete.clear();
            textInsert.clear();
        }
    }
    return out;
}

Diffs DiffMatchPatch::diff_bisect(View text1, View text2, Deadline deadline) const
{
    // Past the deadline the search below would give up before its first step; saying so now spares
    // filling two arrays the size of both texts, for every stretch left.
    if (deadline != noDeadline && Clock::now() > deadline) {
        m_deadlineReached = true;
        return {makeDiff(DIFF_DELETE, text1), makeDiff(DIFF_INSERT, text2)};
    }
    const qsizetype length1 = text1.size();
    const qsizetype length2 = text2.size();
    const qsizetype maxD = (length1 + length2 + 1) / 2;
    const qsizetype vOffset = maxD;
    const qsizetype vLength = 2 * maxD;
    // Texts stay far below 2^31 units; int halves the memory the two paths touch.
    std::vector<int> v1(size_t(vLength + 2), -1);
    std::vector<int> v2(size_t(vLength + 2), -1);
    v1[size_t(vOffset + 1)] = 0;
    v2[size_t(vOffset + 1)] = 0;
    const qsizetype delta = length1 - length2;
    // With an odd total the front path meets the reverse path, otherwise the reverse meets the front.
    const bool front = delta % 2 != 0;
    qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0;
    const char16_t *s1 = text1.utf16();
    const char16_t *s2 = text2.utf16();
    const bool timed = deadline != noDeadline;

    for (qsizetype d = 0; d < maxD; ++d) {
        if (timed && Clock::now() > deadline) {
            m_deadlineReached = true;
            break;
        }

        for (qsizetype k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
            const qsizetype k1Offset = vOffset + k1;
            qsizetype x1;
            if (k1 == -d || (k1 != d && v1[size_t(k1Offset - 1)] < v1[size_t(k1Offset + 1)]))
                x1 = v1[size_t(k1Offset + 1)];
            else
                x1 = v1[size_t(k1Offset - 1)] + 1;
            qsizetype y1 = x1 - k1;
            while (x1 < length1 && y1 < length2 && s1[x1] == s2[y1]) {
                ++x1;
                ++y1;
            }
            v1[size_t(k1Offset)] = int(x1);
            if (x1 > length1) {
                k1end += 2; // ran off the right of the graph
            } else if (y1 > length2) {
                k1start += 2; // ran off the bottom
            } else if (front) {
                const qsizetype k2Offset = vOffset + delta - k1;
                if (k2Offset >= 0 && k2Offset < vLength && v2[size_t(k2Offset)] != -1) {
                    const qsizetype x2 = length1 - v2[size_t(k2Offset)];
                    if (x1 >= x2)
                        return diff_bisectSplit(text1, text2, x1, y1, deadline);
                }
            }
        }

        for (qsizetype k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
            const qsizetype k2Offset = vOffset + k2;
            qsizetype x2;
            if (k2 == -d || (k2 != d && v2[size_t(k2Offset - 1)] < v2[size_t(k2Offset + 1)]))
                x2 = v2[size_t(k2Offset + 1)];
            else
                x2 = v2[size_t(k2Offset - 1)] + 1;
            qsizetype y2 = x2 - k2;
            while (x2 < length1 && y2 < length2 && s1[length1 - x2 - 1] == s2[length2 - y2 - 1]) {
                ++x2;
                ++y2;
            }
            v2[size_t(k2Offset)] = int(x2);
            if (x2 > length1) {
                k2end += 2; // ran off the left
            } else if (y2 > length2) {
                k2start += 2; // ran off the top
            } else if (!front) {
                const qsizetype k1Offset = vOffset + delta - k2;
                if (k1Offset >= 0 && k1Offset < vLength && v1[size_t(k1Offset)] != -1) {
                    const qsizetype x1 = v1[size_t(k1Offset)];
                    const qsizetype y1 = vOffset + x1 - k1Offset;
                    if (x1 >= length1 - x2)
                        return diff_bisectSplit(text1, text2, x1, y1, deadline);
                }
            }
        }
    }
    // Out of time, or nothing in common.
    return {makeDiff(DIFF_DELETE, text1), makeDiff(DIFF_INSERT, text2)};
}

Diffs DiffMatchPatch::diff_bisectSplit(View text1, View text2, qsizetype x, qsizetype y, Deadline deadline) const
{
    Diffs diffs = diff_main(text1.first(x), text2.first(y), false, deadline);
    diffs.append(diff_main(text1.sliced(x), text2.sliced(y), false, deadline));
    return diffs;
}

std::optional<DiffMatchPatch::HalfMatch> DiffMatchPatch::diff_halfMatch(View text1, View text2) const
{
    // Without a time limit a half-match could make the diff needlessly long.
    if (m_diffTimeout <= 0)
        return std::nullopt;
    const View longText = text1.size() > text2.size() ? text1 : text2;
    const View shortText = text1.size() > text2.size() ? text2 : text1;
    if (longText.size() < 4 || shortText.size() * 2 < longText.size())
        return std::nullopt;

    // Seeds a quarter of the long text long, at position i; the best common run around a seed
    // match wins when it covers at least half of the long text.
    auto halfMatchAt = [&](qsizetype i) -> std::optional<HalfMatch> {
        const View seed = longText.sliced(i, std::min(longText.size() / 4, longText.size() - i));
        qsizetype j = -1;
        qsizetype bestLength = 0;
        HalfMatch best;
        while ((j = shortText.indexOf(seed, j + 1)) != -1) {
            const qsizetype prefixLength = diff_commonPrefix(longText.sliced(i), shortText.sliced(j));
            const qsizetype suffixLength = diff_commonSuffix(longText.first(i), shortText.first(j));
            if (bestLength < suffixLength + prefixLength) {
                bestLength = suffixLength + prefixLength;
                best.midCommon = shortText.sliced(j - suffixLength, suffixLength + prefixLength);
                best.text1A = longText.first(i - suffixLength);
                best.text1B = longText.sliced(i + prefixLength);
                best.text2A = shortText.first(j - suffixLength);
                best.text2B = shortText.sliced(j + prefixLength);
            }
        }
        if (bestLength * 2 >= longText.size())
            return best;
        return std::nullopt;
    };

    const std::optional<HalfMatch> hm1 = halfMatchAt((longText.size() + 3) / 4);
    const std::optional<HalfMatch> hm2 = halfMatchAt((longText.size() + 1) / 2);
    HalfMatch hm;
    if (!hm1 && !hm2)
        return std::nullopt;
    if (!hm2)
        hm = *hm1;
    else if (!hm1)
        hm = *hm2;
    else
        hm = hm1->midCommon.size() > hm2->midCommon.size() ? *hm1 : *hm2;

    if (text1.size() > text2.size())
        return hm;
    // The "1" fields belong to the long text: swap them back into text1 / text2 order.
    return HalfMatch{hm.text2A, hm.text2B, hm.text1A, hm.text1B, hm.midCommon};
}

qsizetype DiffMatchPatch::diff_commonPrefix(View text1, View text2)
{
    const qsizetype n = std::min(text1.size(), text2.size());
    const char16_t *a = text1.utf16();
    const char16_t *b = text2.utf16();
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

qsizetype DiffMatchPatch::diff_commonSuffix(View text1, View text2)
{
    const qsizetype n = std::min(text1.size(), text2.size());
    const char16_t *a = text1.utf16() + text1.size();
    const char16_t *b = text2.utf16() + text2.size();
    qsizetype i = 0;
    while (i < n && a[-1 - i] == b[-1 - i])
        ++i;
    return i;
}

qsizetype DiffMatchPatch::diff_commonOverlap(View text1, View text2)
{
    // The reference finds the longest overlap by repeated searching; a prefix function over
    // text2 gives the same length in linear time.
    const qsizetype n = std::min(text1.size(), text2.size());
    if (n == 0)
        return 0;
    const View a = text1.last(n);
    const View b = text2.first(n);
    std::vector<qsizetype> fail(size_t(n), 0);
    for (qsizetype i = 1, k = 0; i < n; ++i) {
        while (k > 0 && b[i] != b[k])
            k = fail[size_t(k - 1)];
        if (b[i] == b[k])
            ++k;
        fail[size_t(i)] = k;
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        while (k > 0 && (k == n || a[i] != b[k]))
            k = fail[size_t(k - 1)];
        if (a[i] == b[k])
            ++k;
    }
    return k;
}

void DiffMatchPatch::diff_cleanupMerge(Diffs &diffs) const
{
    for (;;) {
        // First pass: merge runs of edits between equalities, factoring out their common ends.
        Diffs out;
        out.reserve(diffs.size() + 2);
        Diffs run;
        int countDelete = 0;
        int countInsert = 0;
        QString textDelete;
        QString textInsert;
        const qsizetype n = diffs.size();
        for (qsizetype pointer = 0; pointer <= n; ++pointer) {
            // A dummy empty equality closes the last run.
            Diff current = pointer < n ? std::move(diffs[pointer]) : Diff{DIFF_EQUAL, QString()};
            if (current.operation == DIFF_INSERT) {
                ++countInsert;
                textInsert += current.text;
                run.append(std::move(current));
                continue;
            }
            if (current.operation == DIFF_DELETE) {
                ++countDelete;
                textDelete += current.text;
                run.append(std::move(current));
                continue;
            }
            if (countDelete + countInsert > 1) {
                if (countDelete != 0 && countInsert != 0) {
                    qsizetype common = diff_commonPrefix(textInsert, textDelete);
                    if (common != 0) {
                        if (!out.isEmpty() && out.last().operation == DIFF_EQUAL)
                            out.last().text += View(textInsert).first(common);
                        else
                            out.prepend(makeDiff(DIFF_EQUAL, View(textInsert).first(common)));
                        textInsert.remove(0, common);
                        textDelete.remove(0, common);
                    }
                    common = diff_commonSuffix(textInsert, textDelete);
                    if (common != 0) {
                        current.text.prepend(View(textInsert).last(common));
                        textInsert.chop(common);
                        textDelete.chop(common);
                    }
                }
                if (!textDelete.isEmpty())
                    out.append(Diff{DIFF_DELETE, textDelete});
                if (!textInsert.isEmpty())
                    out.append(Diff{DIFF_INSERT, textInsert});
                out.append(std::move(current));
            } else if (run.isEmpty() && !out.isEmpty() && out.last().operation == DIFF_EQUAL) {
                out.last().text += current.text;
            } else {
                for (Diff &edit : run)
                    out.append(std::move(edit));
                out.append(std::move(current));
            }
            run.clear();
            countInsert = 0;
            countDelete = 0;
            textDelete.clear();
            textInsert.clear();
        }
        if (!out.isEmpty() && out.last().text.isEmpty())
            out.removeLast();

        // Second pass: a single edit between two equalities that can slide over one of them
        // removes that equality, e.g. A<ins>BA</ins>C -> <ins>AB</ins>AC.
        bool changes = false;
        if (out.size() >= 3) {
            Diffs result;
            result.reserve(out.size());
            result.append(std::move(out[0]));
            qsizetype r = 1;
            while (r + 1 < out.size()) {
                Diff &previous = result.last();
                Diff &current = out[r];
                Diff &next = out[r + 1];
                if (previous.operation == DIFF_EQUAL && next.operation == DIFF_EQUAL) {
                    if (endsWith(current.text, previous.text)) {
                        QString shifted = previous.text;
                        shifted += View(current.text).first(current.text.size() - previous.text.size());
                        current.text = std::move(shifted);
                        next.text.prepend(previous.text);
                        result.removeLast();
                        result.append(std::move(current));
                        result.append(std::move(next));
                        r += 2;
                        changes = true;
                        continue;
                    }
                    if (startsWith(current.text, next.text)) {
                        previous.text += next.text;
                        QString shifted = View(current.text).sliced(next.text.size()).toString();
                        shifted += next.text;
                        current.text = std::move(shifted);
                        result.append(std::move(current));
                        r += 2;
                        changes = true;
                        continue;
                    }
                }
                result.append(std::move(current));
                ++r;
            }
            for (; r < out.size(); ++r)
                result.append(std::move(out[r]));
            out = std::move(result);
        }
        diffs = std::move(out);
        if (!changes)
            return;
    }
}

void DiffMatchPatch::diff_cleanupSemantic(Diffs &diffs) const
{
    // The elimination pass inserts entries and steps back to earlier equalities, so it runs on a
    // singly linked list (node 0 is the head) instead of shifting an array on every change.
    struct Node
    {
        Diff diff;
        int next;
    };
    std::vector<Node> nodes;
    nodes.reserve(size_t(diffs.size()) * 2 + 1);
    nodes.push_back(Node{Diff{}, diffs.isEmpty() ? -1 : 1});
    for (qsizetype i = 0; i < diffs.size(); ++i)
        nodes.push_back(Node{std::move(diffs[i]), i + 1 < diffs.size() ? int(i + 2) : -1});

    bool changes = false;
    EqualityStack equalities;
    int lastEquality = -1; // node of the last equality, -1 for none
    qsizetype lengthInsertions1 = 0, lengthDeletions1 = 0;
    qsizetype lengthInsertions2 = 0, lengthDeletions2 = 0;
    int pointer = nodes[0].next;
    while (pointer != -1) {
        const Diff &diff = nodes[size_t(pointer)].diff;
        if (diff.operation == DIFF_EQUAL) {
            equalities.push(pointer);
            lengthInsertions1 = lengthInsertions2;
            lengthDeletions1 = lengthDeletions2;
            lengthInsertions2 = 0;
            lengthDeletions2 = 0;
            lastEquality = pointer;
        } else {
            if (diff.operation == DIFF_INSERT)
                lengthInsertions2 += diff.text.size();
            else
                lengthDeletions2 += diff.text.size();
            const qsizetype equalityLength = lastEquality == -1 ? 0 : nodes[size_t(lastEquality)].diff.text.size();
            // An equality no longer than the edits on both sides of it becomes a delete and an insert.
            if (equalityLength > 0 && equalityLength <= std::max(lengthInsertions1, lengthDeletions1) &&
                equalityLength <= std::max(lengthInsertions2, lengthDeletions2)) {
                const int at = equalities.top();
                Node insertion{Diff{DIFF_INSERT, nodes[size_t(at)].diff.text}, nodes[size_t(at)].next};
                nodes[size_t(at)].diff.operation = DIFF_DELETE;
                nodes.push_back(std::move(insertion));
                nodes[size_t(at)].next = int(nodes.size() - 1);
                equalities.drop(); // the equality just removed
                equalities.drop(); // the one before it must be looked at again
                pointer = equalities.length() > 0 ? equalities.top() : 0;
                lengthInsertions1 = 0;
                lengthDeletions1 = 0;
                lengthInsertions2 = 0;
                lengthDeletions2 = 0;
                lastEquality = -1;
                changes = true;
            }
        }
        pointer = nodes[size_t(pointer)].next;
    }

    Diffs flat;
    flat.reserve(qsizetype(nodes.size()));
    for (int p = nodes[0].next; p != -1; p = nodes[size_t(p)].next)
        flat.append(std::move(nodes[size_t(p)].diff));
    diffs = std::move(flat);

    if (changes)
        diff_cleanupMerge(diffs);
    diff_cleanupSemanticLossless(diffs);

    // Overlaps between a deletion and the insertion after it become equalities when the overlap
    // is at least half of either edit: <del>abcxxx</del><ins>xxxdef</ins> -> <del>abc</del>xxx<ins>def</ins>,
    // <del>xxxabc</del><ins>defxxx</ins> -> <ins>def</ins>xxx<del>abc</del>.
    if (diffs.size() < 2)
        return;
    Diffs out;
    out.reserve(diffs.size() + diffs.size() / 2);
    out.append(std::move(diffs[0]));
    for (qsizetype r = 1; r < diffs.size(); ++r) {
        Diff &previous = out.last();
        Diff &current = diffs[r];
        if (previous.operation == DIFF_DELETE && current.operation == DIFF_INSERT) {
            const QString deletion = previous.text;
            const QString insertion = current.text;
            const qsizetype overlap1 = diff_commonOverlap(deletion, insertion);
            const qsizetype overlap2 = diff_commonOverlap(insertion, deletion);
            if (overlap1 >= overlap2) {
                if (2 * overlap1 >= deletion.size() || 2 * overlap1 >= insertion.size()) {
                    previous.text = deletion.first(deletion.size() - overlap1);
                    current.text = insertion.sliced(overlap1);
                    out.append(Diff{DIFF_EQUAL, insertion.first(overlap1)});
                }
            } else if (2 * overlap2 >= deletion.size() || 2 * overlap2 >= insertion.size()) {
                previous.operation = DIFF_INSERT;
                previous.text = insertion.first(insertion.size() - overlap2);
                current.operation = DIFF_DELETE;
                current.text = deletion.sliced(overlap2);
                out.append(Diff{DIFF_EQUAL, deletion.first(overlap2)});
            }
            // Like the reference, the entry after the pair is not paired with the pair's second half.
            out.append(std::move(current));
            if (r + 1 < diffs.size())
                out.append(std::move(diffs[++r]));
            continue;
        }
        out.append(std::move(current));
    }
    diffs = std::move(out);
}

void DiffMatchPatch::diff_cleanupSemanticLossless(Diffs &diffs) const
{
    // Slides each single edit between two equalities to the best-scoring boundary (line breaks
    // and blank lines first, then word ends). Works on the joined text with a moving window.
    const qsizetype n = diffs.size();
    if (n < 3)
        return;
    Diffs out;
    out.reserve(n);
    out.append(std::move(diffs[0]));
    qsizetype r = 1;
    while (r + 1 < n) {
        Diff &current = diffs[r];
        Diff &next = diffs[r + 1];
        if (out.isEmpty() || out.last().operation != DIFF_EQUAL || next.operation != DIFF_EQUAL) {
            out.append(std::move(current));
            ++r;
            continue;
        }
        Diff &previous = out.last();
        const qsizetype editLength = current.text.size();
        const qsizetype shift = diff_commonSuffix(previous.text, current.text);
        const QString joined = previous.text + current.text + next.text;
        const View s(joined);
        // The edit is s[i, i + editLength); equality1 before it, equality2 after it.
        qsizetype i = previous.text.size() - shift;
        auto score = [&](qsizetype at) {
            return semanticScore(s.first(at), s.sliced(at, editLength)) +
                   semanticScore(s.sliced(at, editLength), s.sliced(at + editLength));
        };
        qsizetype bestAt = i;
        int bestScore = score(i);
        while (editLength > 0 && i + editLength < s.size() && s[i] == s[i + editLength]) {
            ++i;
            const int value = score(i);
            // >= prefers trailing rather than leading white space on edits.
            if (value >= bestScore) {
                bestScore = value;
                bestAt = i;
            }
        }

        if (bestAt == previous.text.size()) {
            out.append(std::move(current));
            ++r;
            continue;
        }
        const bool keepPrevious = bestAt > 0;
        const bool keepNext = bestAt + editLength < s.size();
        current.text = s.sliced(bestAt, editLength).toString();
        if (keepPrevious)
            previous.text = s.first(bestAt).toString();
        else
            out.removeLast();
        if (keepNext) {
            next.text = s.sliced(bestAt + editLength).toString();
            out.append(std::move(current));
        } else {
            // The following equality is gone: look at the edit again with what comes after it.
            next = std::move(current);
        }
        ++r;
    }
    for (; r < n; ++r)
        out.append(std::move(diffs[r]));
    diffs = std::move(out);
}
