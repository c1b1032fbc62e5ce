#include "TestSupport.h"
#include "page/ScriptTarget.h"
#include "send/ContentTexts.h"
#include "send/FolderContents.h"
#include "send/PasteHandOver.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

namespace {
// A page that answers each evaluation on a later turn of the event loop, as a real one does.
class AnsweringTarget : public ScriptTarget
{
public:
    bool hasActiveWebView() const override { return active; }
    void evaluateInActiveTab(const QString &script) override { calls.append({activeTab, script}); }
    int activeTabId() const override { return activeTab; }
    void evaluateInTabThen(int tabId, const QString &script, std::function<void(bool taken)> taken) override
    {
        calls.append({tabId, script});
        ++outstanding;
        mostOutstanding = std::max(mostOutstanding, outstanding);
        // The user moves to another tab while the text is on its way.
        activeTab = 9;
        const bool take = calls.size() != refuseCall;
        QTimer::singleShot(0, [this, take, taken = std::move(taken)] {
            --outstanding;
            taken(take);
        });
    }

    bool active = true;
    int activeTab = 3;
    qsizetype refuseCall = -1; // the evaluation (counted from 1) whose tab is gone
    int outstanding = 0;
    int mostOutstanding = 0;
    QList<std::pair<int, QString>> calls;
};

const QString kPieces = QStringLiteral("globalThis.tavrelunePastePieces");

// A piece's one string literal as it stands in the script, escapes and all.
QString rawLiteralIn(const QString &script, const QString &before)
{
    const qsizetype start = script.indexOf(before);
    if (start < 0)
        return QStringLiteral("<no literal>");
    qsizetype i = start + before.size();
    while (i < script.size() && script[i] != QLatin1Char('"'))
        i += script[i] == QLatin1Char('\\') ? 2 : 1;
    return script.mid(start + before.size(), i - start - before.size());
}

// A literal read as the page reads it.
QString decoded(const QString &rawLiteral)
{
    const QByteArray json = "[\"" + rawLiteral.toUtf8() + "\"]";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError ? doc.array().at(0).toString() : QStringLiteral("<bad literal>");
}

// The text a piece's script hands over.
QString literalIn(const QString &script, const QString &before)
{
    return decoded(rawLiteralIn(script, before));
}
} // namespace

class TestPasteHandOver : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    AnsweringTarget m_target;

    QString folder() const { return m_tmp.filePath(QStringLiteral("p")); }
    void send(qsizetype pieceBytes)
    {
        m_target.calls.clear();
        QFuture<void> sent = QtConcurrent::run([this, pieceBytes] {
            PasteHandOver::pasteFolder(m_target, folder(), QStringLiteral("LBL"), false, pieceBytes);
        });
        QTRY_VERIFY(sent.isFinished());
        QCoreApplication::processEvents(); // the last call, when it was not waited for
    }

private slots:
    void initTestCase()
    {
        for (int i = 0; i < 30; ++i) {
            QByteArray body;
            for (int line = 0; line < 20; ++line)
                body += "line " + QByteArray::number(line) + " \"q\" \\ \xe2\x80\xa8 \xf0\x9f\x98\x80 \xc3\xa9\n";
            QVERIFY(TestSupport::writeFile(folder() + "/d" + QString::number(i % 4) + "/f" + QString::number(i), body));
        }
    }

    void aTextThatFitsGoesAsTheOneCall()
    {
        send(PasteHandOver::defaultPieceBytes);
        const QString text = FolderContents::text(folder(), QStringLiteral("LBL"));
        QCOMPARE(m_target.calls.size(), 1);
        // The call, run only while the program still waits for it, ending in true when it was.
        const QRegularExpressionMatch call =
            QRegularExpression(QStringLiteral("^if \\(Date\\.now\\(\\) <= (\\d+)\\) \\{\\n(.*)\\ntrue\\} else false$"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(m_target.calls[0].second);
        QVERIFY(call.hasMatch());
        QCOMPARE(call.captured(2), ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(text), false));
        const qint64 by = call.captured(1).toLongLong() - QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(by > 60000 && by <= PasteHandOver::defaultPieceTimeoutMs, qPrintable(QString::number(by)));
    }

    void aBigTextGoesInPiecesToTheTabThatTookTheFirst()
    {
        m_target.activeTab = 3;
        send(1000);
        const QList<std::pair<int, QString>> calls = m_target.calls;
        QVERIFY(calls.size() > 10);
        QString joined;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls[i].first, 3);
            const QString &script = calls[i].second;
            QVERIFY2(script.toUtf8().size() < 2 * 1000 + 400, qPrintable(QString::number(script.size())));
            if (i == 0) {
                QVERIFY(script.startsWith(kPieces + QStringLiteral(" = [\"")));
                joined += literalIn(script, kPieces + QStringLiteral(" = [\""));
            } else {
                QVERIFY(script.startsWith(kPieces + QStringLiteral(".push(\"")));
                joined += literalIn(script, kPieces + QStringLiteral(".push(\""));
            }
        }
        // The pieces are taken out of the page's keeping before the call, which may fail.
        QVERIFY(calls.constLast().second.contains(QStringLiteral("\");\nif (Date.now() <= ")));
        QVERIFY(calls.constLast().second.endsWith(QStringLiteral(") {\nconst joined = ") + kPieces +
                                                  QStringLiteral(".splice(0).join(\"\");\npasteContentIntoTextarea({ "
                                                                 "text:joined, appendToEnd: false})\ntrue} else {") +
                                                  kPieces + QStringLiteral(" = []; false}")));
        QCOMPARE(joined, FolderContents::text(folder(), QStringLiteral("LBL")));
        // One piece on its way while the next is built: never more.
        QVERIFY(m_target.mostOutstanding <= 2);
    }

    // One big text (a file, a structure) goes in pieces too, each escaped on its own: a piece may
    // end inside a pair of halves, and the page still joins the text exactly.
    void aBigTextGoesInPiecesWholeAcrossPairs()
    {
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("a\"\\\n\u2028\u00e9") + QString::fromUtf8("\xf0\x9f\x98\x80") + QString::number(i);
        for (const qsizetype pieceBytes : {qsizetype(4), qsizetype(7), qsizetype(100)}) {
            m_target.calls.clear();
            m_target.activeTab = 3;
            QFuture<PasteHandOver::Outcome> sent = QtConcurrent::run([this, &text, pieceBytes] {
                return PasteHandOver::pasteText(m_target, {QStringView(text).left(5), QStringView(text).mid(5)}, true,
                                                pieceBytes);
            });
            QTRY_VERIFY(sent.isFinished());
            QCOMPARE(sent.result(), PasteHandOver::Outcome::delivered);
            QVERIFY(m_target.calls.size() > 10);
            QString raw;
            for (const auto &[tab, script] : std::as_const(m_target.calls)) {
                QCOMPARE(tab, 3);
                QVERIFY2(script.toUtf8().size() < 6 * pieceBytes + 400, qPrintable(script));
                raw += rawLiteralIn(script, script.startsWith(kPieces + QStringLiteral(" = [\""))
                                                ? kPieces + QStringLiteral(" = [\"")
                                                : kPieces + QStringLiteral(".push(\""));
            }
            QVERIFY(m_target.calls.constLast().second.contains(QStringLiteral("appendToEnd: true})\ntrue} else {")));
            QCOMPARE(decoded(raw), text);
        }
    }

    // A file's bytes escaped straight into the pieces arrive exact whatever a piece ends on:
    // multi-byte characters and pairs, NULs, CR and CRLF, a byte-order mark, line separators.
    void aFilesBytesArriveExactInPieces()
    {
        QByteArray bytes = "\xef\xbb\xbf";
        for (int i = 0; i < 40; ++i)
            bytes += QByteArray("a\r\nb\rc\0d\"\\\t\xe2\x80\xa8\xc3\xa9\xf0\x9f\x98\x80\xe4\xb8\x80", 23) +
                     QByteArray::number(i);
        QVERIFY(QByteArrayView(bytes).isValidUtf8());
        const QString head = QStringLiteral("head \"\U0001F600\n"), tail = QStringLiteral("\ntail");
        for (const qsizetype pieceBytes : {qsizetype(4), qsizetype(5), qsizetype(6), qsizetype(7), qsizetype(100)}) {
            m_target.calls.clear();
            m_target.activeTab = 3;
            QFuture<PasteHandOver::Outcome> sent = QtConcurrent::run(
                [&] { return PasteHandOver::pasteUtf8(m_target, {head}, bytes, {tail}, true, pieceBytes); });
            QTRY_VERIFY(sent.isFinished());
            QCOMPARE(sent.result(), PasteHandOver::Outcome::delivered);
            QVERIFY(m_target.calls.size() > 10);
            QString raw;
            for (const auto &[tab, script] : std::as_const(m_target.calls))
                raw += rawLiteralIn(script, script.startsWith(kPieces + QStringLiteral(" = [\""))
                                                ? kPieces + QStringLiteral(" = [\"")
                                                : kPieces + QStringLiteral(".push(\""));
            QCOMPARE(decoded(raw), head + FileText::decodeUtf8(bytes).value_or(QString()) + tail); // the mark stays
        }
    }

    void aPageThatGoesAwayEndsTheSend()
    {
        m_target.activeTab = 3;
        m_target.refuseCall = 2;
        send(1000);
        m_target.refuseCall = -1;
        // At most the piece already on its way follows; the text is never pasted.
        QVERIFY(m_target.calls.size() == 2 || m_target.calls.size() == 3);
        QVERIFY(!m_target.calls.constLast().second.contains(QStringLiteral("pasteContentIntoTextarea")));

        m_target.active = false;
        send(1000);
        m_target.active = true;
        QCOMPARE(m_target.calls.size(), 0);
    }

    // A send bound to its tab goes there whichever tab is active; no page there is no page at all.
    void aTextGoesToTheTabItWasStartedFor()
    {
        m_target.calls.clear();
        m_target.activeTab = 3;
        const QString text(5000, QLatin1Char('t'));
        const auto pasteInto = [this, &text](std::optional<int> tab) {
            QFuture<PasteHandOver::Outcome> sent = QtConcurrent::run([this, &text, tab] {
                return PasteHandOver::pasteText(PasteHandOver::Destination(m_target, tab), {text}, true, 1000);
            });
            [&] { QTRY_VERIFY(sent.isFinished()); }();
            return sent.result();
        };
        QCOMPARE(pasteInto(7), PasteHandOver::Outcome::delivered);
        QVERIFY(m_target.calls.size() > 3);
        for (const auto &[tab, script] : std::as_const(m_target.calls))
            QCOMPARE(tab, 7);
        m_target.calls.clear();
        QCOMPARE(pasteInto(std::nullopt), PasteHandOver::Outcome::noPage);
        QCOMPARE(m_target.calls.size(), 0);
    }

    // A page that stops answering ends the hand-over at its limit, and the pieces it was handed
    // are let go of once it wakes.
    void aStuckPageEndsTheHandOver()
    {
        class StuckTab : public ScriptTarget
        {
        public:
            bool evaluateInTab(int tabId, const QString &script) override
            {
                dropped.append({tabId, script});
                return true;
            }
            void evaluateInTabThen(int, const QString &, std::function<void(bool)> taken) override
            {
                held.append(std::move(taken));
            }
            QList<std::function<void(bool)>> held;
            QList<std::pair<int, QString>> dropped;
        } stuck;
        PasteHandOver::setPieceTimeoutForTesting(300);
        const QString text(5000, QLatin1Char('t'));
        QFuture<PasteHandOver::Outcome> sent = QtConcurrent::run([&stuck, &text] {
            return PasteHandOver::pasteText(PasteHandOver::Destination(stuck, 4), {text}, true, 1000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 30000);
        PasteHandOver::setPieceTimeoutForTesting(0);
        QCOMPARE(sent.result(), PasteHandOver::Outcome::notTaken);
        QCOMPARE(stuck.held.size(), 2); // one on its way while the next waited
        QTRY_COMPARE(stuck.dropped.size(), 1);
        QCOMPARE(stuck.dropped.at(0), (std::pair<int, QString>{4, kPieces + QStringLiteral(" = [];\ntrue")}));
        for (const auto &taken : std::as_const(stuck.held))
            taken(true); // the page wakes: nothing waits any more
    }
};

QTEST_GUILESS_MAIN(TestPasteHandOver)
#include "tst_pastehandover.moc"
