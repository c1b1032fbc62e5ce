#include "account/UserProfile.h"

#include <QtTest>

class TestUserProfile : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("newUserSetup");
        const QByteArray base = R"("id":7,"username":"Ann","email":"a@x.org","created_at":"2024-01-01")";
        QTest::newRow("complete") << "{" + base + R"(,"tried_guidance":{"newUserSetup":true}})" << true << true;
        QTest::newRow("no tried_guidance") << "{" + base + "}" << true << false;
        QTest::newRow("null tried_guidance") << "{" + base + R"(,"tried_guidance":null})" << true << false;
        QTest::newRow("null newUserSetup")
            << "{" + base + R"(,"tried_guidance":{"newUserSetup":null}})" << true << false;
        QTest::newRow("unknown keys ignored") << "{" + base + R"(,"plan":"pro","tried_guidance":{}})" << true << false;
        QTest::newRow("tried_guidance not an object") << "{" + base + R"(,"tried_guidance":true})" << false << false;
        QTest::newRow("newUserSetup not a boolean")
            << "{" + base + R"(,"tried_guidance":{"newUserSetup":"yes"}})" << false << false;
        QTest::newRow("id fractional") << QByteArray(
                                              R"({"id":7.5,"username":"Ann","email":"a@x.org","created_at":"c"})")
                                       << false << false;
        QTest::newRow("id text") << QByteArray(R"({"id":"7","username":"Ann","email":"a@x.org","created_at":"c"})")
                                 << false << false;
        QTest::newRow("no created_at") << QByteArray(R"({"id":7,"username":"Ann","email":"a@x.org"})") << false
                                       << false;
        QTest::newRow("null email") << QByteArray(R"({"id":7,"username":"Ann","email":null,"created_at":"c"})") << false
                                    << false;
        QTest::newRow("not an object") << QByteArray(R"([7,"Ann"])") << false << false;
    }
    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(bool, newUserSetup);
        QString error;
        const std::optional<UserProfile> user = userProfileFromJson(JsonFile::parse(json), &error);
        QCOMPARE(user.has_value(), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (user)
            QCOMPARE(user->triedGuidance.newUserSetup, newUserSetup);
    }

    void writesFixedKeysInOrder()
    {
        const QByteArray reply =
            R"({"tried_guidance":{"newUserSetup":true,"tour":1},"plan":"pro","created_at":"2024-01-01T10:00:00Z",)"
            R"("email":"a@x.org","username":"Ann","id":9007199254740993})";
        const std::optional<UserProfile> user = userProfileFromJson(JsonFile::parse(reply));
        QVERIFY(user);
        const QByteArray expected = R"({"id":9007199254740993,"username":"Ann","email":"a@x.org",)"
                                    R"("created_at":"2024-01-01T10:00:00Z","tried_guidance":{"newUserSetup":true}})";
        QCOMPARE(JsonFile::dump(userProfileToJson(*user)), expected);
    }

    void copyWithChangesOnlyTheGuidance()
    {
        UserProfile user;
        user.id = 3;
        user.username = QStringLiteral("Ann");
        const UserProfile same = user.copyWith();
        QCOMPARE(same, user);
        const UserProfile done = user.copyWith(TriedGuidance{true});
        QVERIFY(done.triedGuidance.newUserSetup);
        QCOMPARE(done.username, user.username);
        QVERIFY(!user.triedGuidance.newUserSetup);
    }
};

QTEST_GUILESS_MAIN(TestUserProfile)
#include "tst_userprofile.moc"
