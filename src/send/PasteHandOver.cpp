#include "send/PasteHandOver.h"

#include "common/LogCategories.h"
#include "common/Utf8Json.h"
#include "page/ScriptTarget.h"
#include "send/ContentTexts.h"
#include "send/FolderContents.h"
#include "send/PageTextLimit.h"
#include "send/SendWorker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <atomic>

namespace {
// Where the page keeps the pieces until the last one; the page script's world is the bridge's
// own, so the chat site cannot see it.
constexpr char kPieces[] = "globalThis.tavrelunePastePieces";
std::atomic<int> s_pieceTimeoutMs{PasteHandOver::defaultPieceTimeoutMs};

QString dropScript()
{
    return QString::fromLatin1(kPieces) + QStringLiteral(" = [];\ntrue");
}
} // namespace

struct PasteHandOver::Shared
{
    explicit Shared(Destination destination) : destination(destination) {}
    Destination destination;
    QMutex mutex;
    QWaitCondition settled;
    int inFlight = 0;
    bool gone = false;
    bool noPage = false;
    // UI thread only.
    bool pinned = false;
    int tabId = 0;
};

PasteHandOver::PasteHandOver(Destination destination, bool appendToEnd, qsizetype pieceBytes)
    : PasteHandOver(destination, ContentTexts::pasteScriptOpening().toUtf8(),
                    ContentTexts::pasteScriptClosing(appendToEnd).toUtf8(), pieceBytes)
{
}

PasteHandOver::PasteHandOver(Destination destination, QByteArray opening, QByteArray closing, qsizetype pieceBytes)
    : m_shared(std::make_shared<Shared>(destination)), m_opening(std::move(opening)), m_closing(std::move(closing)),
      m_pieceBytes(std::max<qsizetype>(pieceBytes, 1))
{
}

PasteHandOver::~PasteHandOver() = default;

bool PasteHandOver::add(QByteArray literalPiece)
{
    if (m_gone)
        return false;
    if (m_holding) {
        // A second piece: the text goes in pieces.
        if (!hand(std::exchange(m_held, QByteArray()), m_started ? Step::middle : Step::first))
            return false;
        m_started = true;
    }
    m_held = std::move(literalPiece);
    m_holding = true;
    return true;
}

void PasteHandOver::finish()
{
    if (!m_gone)
        hand(std::exchange(m_held, QByteArray()), m_started ? Step::last : Step::only);
    m_holding = false;
    // The pieces were freed as they went; give their memory back to the system.
    SendWorker::release(QString());
}

PasteHandOver::Outcome PasteHandOver::outcome() const
{
    if (!m_gone)
        return Outcome::delivered;
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->noPage ? Outcome::noPage : Outcome::notTaken;
}

void PasteHandOver::abandon()
{
    if (!m_gone && m_started)
        hand(QByteArray(), Step::drop);
    m_held = QByteArray();
    m_holding = false;
    m_gone = true;
    SendWorker::release(QString());
}

void PasteHandOver::setPieceTimeoutForTesting(int ms)
{
    s_pieceTimeoutMs.store(ms > 0 ? ms : defaultPieceTimeoutMs);
}

void PasteHandOver::dropLater()
{
    // The pieces already handed run once the page wakes; they must not stay in its memory.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared = m_shared] {
            if (shared->pinned)
                shared->destination.target->evaluateInTab(shared->tabId, dropScript());
        },
        Qt::QueuedConnection);
}

bool PasteHandOver::hand(QByteArray literalPiece, Step step)
{
    const std::shared_ptr<Shared> shared = m_shared;
    if (shared->destination.nowhere) {
        qCDebug(lcSend).noquote() << QStringLiteral("543987 The state is null");
        QMutexLocker lock(&shared->mutex);
        shared->noPage = true;
        shared->gone = true;
        m_gone = true;
        return false;
    }
    QByteArray script;
    const QByteArray pieces(kPieces);
    // Each evaluation ends in true once the page has run it whole: what the program counts as
    // taken. The call that pastes runs only while the program still waits for it: a page that
    // wakes after the program gave up (and told the user) pastes nothing.
    const int timeoutMs = s_pieceTimeoutMs.load();
    const qint64 pasteBy = QDateTime::currentMSecsSinceEpoch() + timeoutMs - std::min(5000, timeoutMs / 4);
    const QByteArray guard = "if (Date.now() <= " + QByteArray::number(pasteBy) + ") {\n";
    const QByteArray &closing = m_closing; // starts with '"'
    switch (step) {
    case Step::only:
        script = guard + m_opening + literalPiece + closing + "\ntrue} else false";
        break;
    case Step::first:
        script = pieces + " = [\"" + literalPiece + "\"];\ntrue";
        break;
    case Step::middle:
        script = pieces + ".push(\"" + literalPiece + "\");\ntrue";
        break;
    case Step::last:
        // The same call, its text the pieces joined. They are taken out before the call, so the
        // page lets go of them even when the call fails.
        script = pieces + ".push(\"" + literalPiece + "\");\n" + guard + "const joined = " + pieces +
                 ".splice(0).join(\"\");\n" + m_opening.chopped(1) + "joined" + closing.sliced(1) + "\ntrue} else {" +
                 pieces + " = []; false}";
        break;
    case Step::drop:
        script = dropScript().toLatin1();
        break;
    }
    literalPiece = QByteArray();
    QString text = QString::fromUtf8(script);
    script = QByteArray();

    QMutexLocker lock(&shared->mutex);
    if (shared->gone) {
        m_gone = true;
        return false;
    }
    ++shared->inFlight;
    lock.unlock();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, text = std::move(text)]() mutable {
            auto settle = [shared](bool taken, bool noPage = false) {
                QMutexLocker lock(&shared->mutex);
                --shared->inFlight;
                shared->noPage = shared->noPage || noPage;
                shared->gone = shared->gone || !taken;
                shared->settled.wakeAll();
            };
            ScriptTarget &target = *shared->destination.target;
            if (!shared->pinned) {
                // Every evaluation of one call goes to the same page.
                if (shared->destination.fixed) {
                    shared->tabId = shared->destination.tabId;
                } else if (target.hasActiveWebView()) {
                    shared->tabId = target.activeTabId();
                } else {
                    qCDebug(lcSend).noquote() << QStringLiteral("543987 The state is null");
                    settle(false, true);
                    return;
                }
                shared->pinned = true;
            }
            {
                QMutexLocker lock(&shared->mutex);
                if (shared->gone) {
                    lock.unlock();
                    settle(false);
                    return;
                }
            }
            const QString script = std::move(text);
            target.evaluateInTabThen(shared->tabId, script, [settle](bool taken) { settle(taken); });
        },
        Qt::QueuedConnection);

    // The next piece is built while this one is on its way; the last is waited for, so whatever
    // the sender does once the text is built comes after it.
    lock.relock();
    const QDeadlineTimer deadline(timeoutMs);
    const bool lastOne = step == Step::last || step == Step::only || step == Step::drop;
    bool stuck = false;
    while (!shared->gone && shared->inFlight > (lastOne ? 0 : 1)) {
        if (!shared->settled.wait(&shared->mutex, deadline)) {
            qCWarning(lcSend).noquote() << QStringLiteral(
                "The page took too long over a piece of the text; the rest is not sent");
            shared->gone = true;
            stuck = true;
        }
    }
    m_gone = shared->gone;
    lock.unlock();
    if (stuck && (step == Step::first || step == Step::middle))
        dropLater();
    return !m_gone;
}

PasteHandOver::FolderOutcome PasteHandOver::pasteFolder(Destination destination, const QString &folder,
                                                        const QString &label, bool appendToEnd, qsizetype pieceBytes)
{
    FolderOutcome result;
    bool ok = false;
    const QList<QByteArray> files = FolderContents::nativeRegularFilesUnder(folder, &ok);
    // A text no page can hold is refused before a file is read.
    result.tooBigBytes = PageTextLimit::refusedBytes(files, ContentTexts::fileBlock({}, {}, label).size());
    if (result.tooBigBytes >= 0)
        return result;
    PasteHandOver handOver(destination, appendToEnd, pieceBytes);
    result.stop = FolderContents::blocks(files, label, true, handOver.pieceBytes(),
                                         [&handOver](QByteArray part) { return handOver.add(std::move(part)); });
    if (result.stop)
        handOver.abandon();
    else
        handOver.finish();
    result.outcome = handOver.outcome();
    return result;
}

PasteHandOver::Outcome PasteHandOver::pasteText(Destination destination, std::initializer_list<QStringView> parts,
                                                bool appendToEnd, qsizetype pieceBytes)
{
    PasteHandOver handOver(destination, appendToEnd, pieceBytes);
    handOver.handText(parts);
    return handOver.outcome();
}

bool PasteHandOver::callWithText(Destination destination, const QByteArray &opening, const QByteArray &closing,
                                 QStringView text, qsizetype pieceBytes)
{
    PasteHandOver handOver(destination, opening, closing, pieceBytes);
    return handOver.handText({text});
}

bool PasteHandOver::handText(std::initializer_list<QStringView> parts)
{
    try {
        if (!addText(parts))
            return false;
    } catch (const std::bad_alloc &) {
        abandon();
        throw;
    }
    return endText();
}

bool PasteHandOver::addText(std::initializer_list<QStringView> parts)
{
    // Most characters take one to three bytes once escaped. A piece may end between the two halves
    // of a pair: each half is escaped on its own and the page joins them again.
    const qsizetype chars = std::max<qsizetype>(1, m_pieceBytes / 3);
    for (const QStringView part : parts) {
        for (qsizetype at = 0; at < part.size();) {
            // What came before may have left more than a piece's worth waiting.
            if (m_literal.size() >= chars && !add(std::exchange(m_literal, QString()).toUtf8()))
                return false;
            const qsizetype take = std::min(chars - m_literal.size(), part.size() - at);
            ContentTexts::appendJsonEscaped(m_literal, part.mid(at, take));
            at += take;
            if (m_literal.size() >= chars && !add(std::exchange(m_literal, QString()).toUtf8()))
                return false;
        }
    }
    return true;
}

bool PasteHandOver::addUtf8(QByteArrayView utf8)
{
    QByteArray piece = std::exchange(m_literal, QString()).toUtf8();
    const qsizetype chunk = std::max<qsizetype>(4, m_pieceBytes / 3);
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end) {
        // Cut between characters: a piece never ends inside one.
        const char *cut = end - p > chunk ? p + chunk : end;
        for (int back = 0; back < 3 && cut < end && cut > p && (uchar(*cut) & 0xc0) == 0x80; ++back)
            --cut;
        if (!Utf8Json::appendEscaped(piece, QByteArrayView(p, cut - p), Utf8Json::LineSeparators::escaped))
            return false;
        p = cut;
        if (piece.size() >= m_pieceBytes && !add(std::exchange(piece, QByteArray())))
            return false;
    }
    m_literal = QString::fromUtf8(piece);
    return true;
}

bool PasteHandOver::endText()
{
    if ((!m_literal.isEmpty() || !m_holding) && !add(std::exchange(m_literal, QString()).toUtf8()))
        return false;
    finish();
    return !m_gone;
}

PasteHandOver::Outcome PasteHandOver::pasteUtf8(Destination destination, std::initializer_list<QStringView> before,
                                                QByteArrayView utf8, std::initializer_list<QStringView> after,
                                                bool appendToEnd, qsizetype pieceBytes)
{
    PasteHandOver handOver(destination, appendToEnd, pieceBytes);
    try {
        if (!handOver.addText(before) || !handOver.addUtf8(utf8) || !handOver.addText(after)) {
            if (!handOver.m_gone)
                handOver.abandon(); // not UTF-8 after all: nothing is pasted
            return handOver.outcome();
        }
    } catch (const std::bad_alloc &) {
        handOver.abandon();
        throw;
    }
    handOver.endText();
    return handOver.outcome();
}
