#include "send/PasteHandOver.h"

#include "common/LogCategories.h"
#include "page/ScriptTarget.h"
#include "send/ContentTexts.h"
#include "send/FolderContents.h"
#include "send/SendWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

namespace {
// Where the page keeps the pieces until the last one; the page script's world is the bridge's
// own, so the chat site cannot see it.
constexpr char kPieces[] = "globalThis.tavrelunePastePieces";
// A page that takes this long over one piece is taken to be gone.
constexpr int kPieceTimeoutMs = 120 * 1000;
} // namespace

struct PasteHandOver::Shared
{
    explicit Shared(ScriptTarget &target) : target(target) {}
    ScriptTarget &target;
    QMutex mutex;
    QWaitCondition settled;
    int inFlight = 0;
    bool gone = false;
    // UI thread only.
    bool pinned = false;
    int tabId = 0;
};

PasteHandOver::PasteHandOver(ScriptTarget &target, bool appendToEnd, qsizetype pieceBytes)
    : PasteHandOver(target, ContentTexts::pasteScriptOpening().toUtf8(),
                    ContentTexts::pasteScriptClosing(appendToEnd).toUtf8(), pieceBytes)
{
}

PasteHandOver::PasteHandOver(ScriptTarget &target, QByteArray opening, QByteArray closing, qsizetype pieceBytes)
    : m_shared(std::make_shared<Shared>(target)), m_opening(std::move(opening)), m_closing(std::move(closing)),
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

void PasteHandOver::abandon()
{
    if (!m_gone && m_started)
        hand(QByteArray(), Step::drop);
    m_held = QByteArray();
    m_holding = false;
    m_gone = true;
    SendWorker::release(QString());
}

bool PasteHandOver::hand(QByteArray literalPiece, Step step)
{
    QByteArray script;
    const QByteArray pieces(kPieces);
    const QByteArray &closing = m_closing; // starts with '"'
    switch (step) {
    case Step::only:
        script = m_opening + literalPiece + closing;
        break;
    case Step::first:
        script = pieces + " = [\"" + literalPiece + "\"];";
        break;
    case Step::middle:
        script = pieces + ".push(\"" + literalPiece + "\");";
        break;
    case Step::last:
        // The same call, its text the pieces joined; the page lets go of them as it pastes.
        script = pieces + ".push(\"" + literalPiece + "\");\n" + m_opening.chopped(1) + pieces +
                 ".splice(0).join(\"\")" + closing.sliced(1);
        break;
    case Step::drop:
        script = pieces + ".splice(0);";
        break;
    }
    literalPiece = QByteArray();
    QString text = QString::fromUtf8(script);
    script = QByteArray();

    const std::shared_ptr<Shared> shared = m_shared;
    QMutexLocker lock(&shared->mutex);
    if (shared->gone) {
        m_gone = true;
        return false;
    }
    ++shared->inFlight;
    lock.unlock();
    const bool first = step == Step::first;
    const bool only = step == Step::only;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, first, only, text = std::move(text)]() mutable {
            auto settle = [shared](bool taken) {
                QMutexLocker lock(&shared->mutex);
                --shared->inFlight;
                shared->gone = shared->gone || !taken;
                shared->settled.wakeAll();
            };
            ScriptTarget &target = shared->target;
            if (only) {
                // One call, as every small text goes.
                if (target.hasActiveWebView())
                    target.evaluateInActiveTab(text);
                else
                    qCDebug(lcSend).noquote() << QStringLiteral("543987 The state is null");
                settle(true);
                return;
            }
            if (first) {
                shared->pinned = target.hasActiveWebView();
                if (shared->pinned)
                    shared->tabId = target.activeTabId();
                else
                    qCDebug(lcSend).noquote() << QStringLiteral("543987 The state is null");
            }
            bool gone = !shared->pinned;
            {
                QMutexLocker lock(&shared->mutex);
                gone = gone || shared->gone;
            }
            if (gone) {
                settle(false);
                return;
            }
            const QString script = std::move(text);
            target.evaluateInTabThen(shared->tabId, script, settle);
        },
        Qt::QueuedConnection);

    // The next piece is built while this one is on its way; the last is waited for, so whatever
    // the sender does once the text is built comes after it.
    lock.relock();
    const QDeadlineTimer deadline(kPieceTimeoutMs);
    const bool lastOne = step == Step::last || step == Step::only || step == Step::drop;
    while (!shared->gone && shared->inFlight > (lastOne ? 0 : 1)) {
        if (!shared->settled.wait(&shared->mutex, deadline)) {
            qCWarning(lcSend).noquote() << QStringLiteral(
                "The page took too long over a piece of the text; the rest is not sent");
            shared->gone = true;
        }
    }
    m_gone = shared->gone;
    return !m_gone;
}

FileText::Stop PasteHandOver::pasteFolder(ScriptTarget &target, const QString &folder, const QString &label,
                                          bool appendToEnd, qsizetype pieceBytes)
{
    PasteHandOver handOver(target, appendToEnd, pieceBytes);
    const FileText::Stop stop =
        FolderContents::blocks(folder, label, true, handOver.pieceBytes(),
                               [&handOver](QByteArray part) { return handOver.add(std::move(part)); });
    if (stop)
        handOver.abandon();
    else
        handOver.finish();
    return stop;
}

bool PasteHandOver::pasteText(ScriptTarget &target, std::initializer_list<QStringView> parts, bool appendToEnd,
                              qsizetype pieceBytes)
{
    PasteHandOver handOver(target, appendToEnd, pieceBytes);
    return handOver.handText(parts);
}

bool PasteHandOver::callWithText(ScriptTarget &target, const QByteArray &opening, const QByteArray &closing,
                                 QStringView text, qsizetype pieceBytes)
{
    PasteHandOver handOver(target, opening, closing, pieceBytes);
    return handOver.handText({text});
}

bool PasteHandOver::handText(std::initializer_list<QStringView> parts)
{
    // Most characters take one to three bytes once escaped. A piece may end between the two halves
    // of a pair: each half is escaped on its own and the page joins them again.
    const qsizetype chars = std::max<qsizetype>(1, m_pieceBytes / 3);
    try {
        QString literal;
        for (const QStringView part : parts) {
            for (qsizetype at = 0; at < part.size();) {
                const qsizetype take = std::min(chars - literal.size(), part.size() - at);
                ContentTexts::appendJsonEscaped(literal, part.mid(at, take));
                at += take;
                if (literal.size() >= chars && !add(std::exchange(literal, QString()).toUtf8()))
                    return false;
            }
        }
        if ((!literal.isEmpty() || !m_holding) && !add(literal.toUtf8()))
            return false;
    } catch (const std::bad_alloc &) {
        abandon();
        throw;
    }
    finish();
    return !m_gone;
}
