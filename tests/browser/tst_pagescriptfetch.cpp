/*
 * Tests PageScript::_fetchGenericJS against a FakeWebService. Replies are built by sealing an
 * inner JSON object with PayloadSealer under kKey, which init also sets as the payload key, so the
 * client can open them. Each test checks whether genericJS moves away from kOldScript, what the
 * fake received, and the exact log lines. init resets the crypto service, the session token, the
 * script and the log sink before every test; cleanup removes the sink and the request time limit.
 */
#include "FakeWebService.h"
#include "PayloadSealer.h"
#include "TestLog.h"
#include "account/CryptoService.h"
#include "account/SessionStore.h"
#include "browser/PageScript.h"
#include "common/WebServiceClient.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

// Used both to seal the replies and as the payload key override; the two must match for a reply to
// open.
const QString kKey = u"0123456789abcdef0123456789ABCDEF"_s;
const QString kToken = u"header.claims.signature"_s;
const QString kOldScript = u"var browserID = 0; // the old script"_s;
const QString kPath = u"/api/get-platform-js"_s;

// Wraps the sealed inner object as {"payload": ...}, the outer shape the fetch reads.
QByteArray reply(const OrderedJson &inner)
{
    OrderedJson outer = OrderedJson::object();
    outer["payload"] = stdstr(PayloadSealer::seal(inner, kKey.toUtf8()));
    return JsonFile::dump(outer);
}

// With std::nullopt the inner object has no "code" key; code is OrderedJson, so a row can send a
// text or a number.
QByteArray decrypted(const char *status, std::optional<OrderedJson> code)
{
    OrderedJson inner = OrderedJson::object();
    inner["status"] = status;
    if (code)
        inner["code"] = *code;
    return reply(inner);
}
} // namespace

class TestPageScriptFetch : public QObject
{
    Q_OBJECT

    // Runs one fetch to its end.
    void fetch()
    {
        // The context object lives until the callback has run, and the wait spins the event loop
        // so the fake's reply can arrive.
        bool done = false;
        QObject context;
        PageScript::_fetchGenericJS(&context, [&done] { done = true; });
        QTRY_VERIFY(done);
    }

private slots:
    void init()
    {
        AppConfig::setOverride(u"payloadKeyText"_s, kKey);
        CryptoService::resetForTesting();
        currentSession().jwt = kToken;
        PageScript::setGenericJSForTesting(kOldScript);
        s_log.clear();
        TestLog::setSink(captureLog);
    }
    void cleanup()
    {
        TestLog::setSink(nullptr);
        WebServiceClient::setTimeLimitForTesting(0);
    }

    // Every reply that delivers no script keeps the old one.
    void keepsTheOldScript_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("logLine"); // "" for none; a trailing "*" matches any ending
        // A 500 is refused even though its body would open.
        QTest::newRow("500") << 500 << decrypted("success", "x") << 0 << u"_fetchGenericJS: unexpected status 500"_s;
        QTest::newRow("no payload") << 200 << QByteArray(R"({"status":"success"})") << 0
                                    << u"_fetchGenericJS: missing payload"_s;
        QTest::newRow("null payload") << 200 << QByteArray(R"({"payload":null})") << 0
                                      << u"_fetchGenericJS: missing payload"_s;
        QTest::newRow("empty payload") << 200 << QByteArray(R"({"payload":""})") << 0
                                       << u"_fetchGenericJS: missing payload"_s;
        QTest::newRow("payload not text")
            << 200 << QByteArray(R"({"payload":5})") << 0 << u"_fetchGenericJS error: *"_s;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << 0 << u"_fetchGenericJS error: *"_s;
        QTest::newRow("undecryptable") << 200 << QByteArray(R"({"payload":"AAAA"})") << 0
                                       << u"_fetchGenericJS error: CryptoService: payload too short"_s;
        QTest::newRow("not success") << 200 << decrypted("error", "x") << 0
                                     << u"_fetchGenericJS: decrypted status not success"_s;
        QTest::newRow("code not text") << 200 << decrypted("success", 5) << 0 << u"_fetchGenericJS error: *"_s;
        // An empty or missing code keeps the old script and logs nothing at all.
        QTest::newRow("empty code") << 200 << decrypted("success", "") << 0 << QString();
        QTest::newRow("no code") << 200 << decrypted("success", std::nullopt) << 0 << QString();
        // The 2000 delay outruns the 200 limit set below, so the request times out.
        QTest::newRow("too slow") << 200 << decrypted("success", "x") << 2000
                                  << u"_fetchGenericJS error: Request timed out"_s;
    }
    void keepsTheOldScript()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, logLine);
        FakeWebService fake;
        fake.use();
        fake.on(kPath, status, body, delayMs);
        // The limit applies only to the delayed row; 0 elsewhere, which cleanup also restores.
        WebServiceClient::setTimeLimitForTesting(delayMs > 0 ? 200 : 0);
        fetch();
        QCOMPARE(PageScript::genericJS(), kOldScript);
        QCOMPARE(fake.calls().size(), 1);
        if (logLine.isEmpty()) {
            QCOMPARE(s_log, QStringList());
        } else if (logLine.endsWith(u'*')) {
            QCOMPARE(s_log.size(), 1);
            // QVERIFY2 prints the actual log line if its start does not match.
            QVERIFY2(s_log.constFirst().startsWith(logLine.chopped(1)), qPrintable(s_log.constFirst()));
        } else {
            QCOMPARE(s_log, QStringList{logLine});
        }
    }

    void takesANewScriptWithTheToken()
    {
        FakeWebService fake;
        fake.use();
        // The logged size counts QString characters: é is one character, so the length is 49,
        // while its UTF-8 form would be 50 bytes.
        const QString script = u"var browserID = 0; callHandler('ping-pong'); // é"_s;
        fake.on(kPath, 200, decrypted("success", stdstr(script)));
        fetch();
        QCOMPARE(PageScript::genericJS(), script);
        QCOMPARE(fake.calls().size(), 1);
        // The session token goes out as a Bearer authorization header.
        QCOMPARE(fake.calls().constFirst().authorization, "Bearer " + kToken.toUtf8());
        QCOMPARE(fake.calls().constFirst().contentType, QByteArray("application/json"));
        // The script and the token stay out of the log.
        QCOMPARE(s_log, QStringList{u"_fetchGenericJS: updated genericJS (49 chars)"_s});
    }

    void sendsNothingItShouldNot()
    {
        FakeWebService fake;
        fake.use();
        fake.on(kPath, 200, decrypted("success", "x"));

        // A reset token and an empty token are both treated as none; the emptiness check on
        // fake.calls below spans all three fetches, so neither sends a request.
        currentSession().jwt.reset();
        fetch();
        currentSession().jwt = QString();
        fetch();
        QCOMPARE(s_log, QStringList(2, u"_fetchGenericJS: no JWT, skipping"_s));

        // Plain http goes to this machine only.
        currentSession().jwt = kToken;
        s_log.clear();
        // A plain http address that is not this machine is refused before any request, and the old
        // script stays.
        AppConfig::setOverride(u"webServiceBaseUrl"_s, u"http://tavrelune.example"_s);
        fetch();
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(PageScript::genericJS(), kOldScript);
        QCOMPARE(s_log, QStringList{u"_fetchGenericJS error: The web service address must use https"_s});
    }

    void refreshesEverySixHours()
    {
        QObject owner;
        // The returned timer repeats every 21600 s, six hours, and is a child of owner.
        QTimer *first = PageScript::startJsRefreshTimer(&owner);
        QCOMPARE(first->interval(), 21600 * 1000);
        QVERIFY(first->isActive() && !first->isSingleShot());
        // Starting again replaces the timer.
        QPointer<QTimer> old = first;
        // Starting again deletes the earlier timer, so the QPointer goes null and owner keeps one
        // timer child.
        PageScript::startJsRefreshTimer(&owner);
        QVERIFY(!old);
        QCOMPARE(owner.findChildren<QTimer *>().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPageScriptFetch)
#include "tst_pagescriptfetch.moc"
