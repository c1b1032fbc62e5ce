/*
 * Screenshot tests of the apply UI on a real display, each also checking the widgets it pictures.
 * The first writes two old files into a temporary folder, builds a window with a navigator and an
 * ActionHistoryPanel, and auto-applies an answer with two code blocks. It waits for the panel's
 * one card to expand with two rows, then clicks a row's Difference Checker button and pictures the
 * dialog pushed onto the navigator. The other two build a DiffCheckerDialog and history cards in
 * English and Arabic and check that code, paths and counts keep left-to-right order inside a
 * mirrored window. cleanup runs after each test and puts the language and layout direction back to
 * English, so an Arabic test leaves nothing behind.
 */
#include "../apply/ApplyTestSupport.h"
#include "ApplyUiTestSupport.h"
#include "Screenshots.h"
#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/ChangeRowList.h"
#include "apply/ui/DiffCheckerDialog.h"
#include "apply/ui/DiffScrollPane.h"
#include "apply/ui/ElidedTextButton.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/SlicedWork.h"
#include "apply/ui/WidgetApplyUi.h"
#include "send/SendActions.h"
#include "shell//ui/Theme.h"
#include "shell/ui/LiveAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>

using namespace ApplyUiTestSupport;

namespace {

// Old contents written to disk before the answer; kNewMain adds an include and calls greeting(),
// so main.cpp's change has both new and altered lines.
const QByteArray kOldMain = "#include <iostream>\n\nint main()\n{\n    std::cout << \"hello\" << std::endl;\n"
                            "    return 0;\n}\n";
const QString kNewMain = QStringLiteral("#include <iostream>\n#include \"greeting.h\"\n\nint main()\n{\n"
                                        "    std::cout << greeting() << std::endl;\n    return 0;\n}\n");
// The header's declaration changes its return type, so the second block also differs from what is
// on disk.
const QByteArray kOldGreeting = "#pragma once\n\nconst char *greeting();\n";
const QString kNewGreeting = QStringLiteral("#pragma once\n\n#include <string>\n\nstd::string greeting();\n");

} // namespace

// The road of an answer that changes two files, on a real display: the answer is applied, the
// history panel opens its entry, and the Difference Checker shows one of the two changes.
class TestDiffCheckerScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void twoFileAnswerInTheDifferenceChecker()
    {
        Theme::applyScaleAndThemes();
        WidgetApplyUi ui;
        // Both stores are reset so history entries and settings from an earlier test do not reach
        // this one; the load is then checked to have finished at once, before any permission is
        // chosen.
        ActionHistory::resetForTesting();
        InsertSettingsStore::resetForTesting();
        QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
        // The sign-in status is set for this run and put back to 0 at the end of the test.
        setSignInStatus(201);
        QTemporaryDir dir;
        const QString mainPath = dir.filePath(QStringLiteral("src/main.cpp"));
        const QString greetingPath = dir.filePath(QStringLiteral("src/greeting.h"));
        // Both files exist with their old content before the apply, which replaces them.
        QVERIFY(TestSupport::writeFile(mainPath, kOldMain));
        QVERIFY(TestSupport::writeFile(greetingPath, kOldGreeting));

        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        // The navigator gets a first page and is registered under the global key, so the page
        // opened from the history panel lands on this navigator, where the test later finds the
        // Difference Checker on top.
        auto *navigator = new Navigator;
        navigator->push(new QWidget);
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        SendActions send;
        // The panel takes the UI, the send actions and an empty third part; its fixed width leaves
        // the rest of the 1500-pixel window to the navigator, which gets stretch 1.
        auto *panel = new ActionHistoryPanel({ui, send, {}});
        panel->setFixedWidth(380);
        row->addWidget(navigator, 1);
        row->addWidget(panel);
        // Tab id 3 matches the AnswerTab below; its insert permission is set to AI Provided Path
        // before the answer arrives, and the apply then writes main.cpp, as the comparison after
        // it checks.
        InsertPermissionButton permission(3, {}); // the tab's, not shown here
        permission.selectInsertPermission(InsertSettings::aiProvidedPathId);
        appBackground(&window);
        window.resize(1500, 820);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QObject page;
        const AnswerTab tab{3, QStringLiteral("https://chat.example/c/7"),
                            QStringLiteral("Move the greeting into its own header"), &page};
        // An answered event with empty text and two code blocks, each naming an absolute path in
        // the temporary folder, its new content and the tab's URL.
        const AnswerEvent answer{AnsweringStatus::answered,
                                 QString(),
                                 {AnswerCodeBlock{mainPath, kNewMain, tab.currentUrl},
                                  AnswerCodeBlock{greetingPath, kNewGreeting, tab.currentUrl}}};
        // settle waits for the apply's result; only main.cpp is compared here, the header's change
        // being shown later as the card's second row.
        QVERIFY(settle(AnswerApplier::autoApplyAnsweredBlocks(ui, tab, answer)));
        QCOMPARE(TestSupport::readFile(mainPath), kNewMain.toUtf8());

        // The refresh after the answer opens its entry.
        QTRY_COMPARE(panel->cards().size(), 1);
        // The panel holds exactly one card, the entry for this answer.
        ActionHistoryCard *card = panel->cards().first();
        QTRY_VERIFY(card->isExpanded());
        // One row per changed file, so two.
        QCOMPARE(card->rows().size(), 2);
        // The picture once the card has grown to hold its rows.
        QTRY_VERIFY(card->rowList()->rowAt(1) &&
                    card->rect().contains(
                        QRect(card->rowList()->rowAt(1)->mapTo(card, QPoint()), card->rowList()->rowAt(1)->size())));
        // Taken only once the second row lies wholly inside the card, so the picture does not
        // catch the card while it grows.
        Screenshots::save(&window, QStringLiteral("applyui-history-two-files"));

        // The diffChecker button of the first changeRow, so the dialog shows the first of the two
        // changes.
        auto *diff =
            named(card->findChildren<QWidget *>(QStringLiteral("changeRow")).first(), QStringLiteral("diffChecker"));
        QVERIFY(diff);
        diff->click();
        // The dialog appears asynchronously, so the test polls until the navigator's top page is a
        // DiffCheckerDialog.
        QTRY_VERIFY(qobject_cast<DiffCheckerDialog *>(navigator->top()));
        auto *checker = qobject_cast<DiffCheckerDialog *>(navigator->top());
        // A fixed wait while the dialog's first jump settles; the row checks that follow then see
        // painted rows in both columns.
        QTest::qWait(400); // let the first jump settle before the picture
        QVERIFY(checker->leftColumn()->paintedRowCount() > 0);
        QVERIFY(checker->rightColumn()->paintedRowCount() > 0);
        // Screenshots::save returns the path of the saved image, whose existence shows the picture
        // was written.
        const QString shot = Screenshots::save(&window, QStringLiteral("applyui-difference-checker"));
        QVERIFY(QFile::exists(shot));
        // The dialog is dismissed and the sign-in status reset before the window and navigator are
        // destroyed at the end of scope.
        checker->dismiss();
        setSignInStatus(0);
    }

    // QtTest calls cleanup after every test function; restoring English and reapplying the layout
    // direction keeps an Arabic run from mirroring the next test.
    void cleanup()
    {
        UserPreferences::language = LocaleCode::en;
        LiveAppearance::applyLayoutDirection();
    }

    // In Arabic the window is mirrored, but code, file names, paths and counts read left to right:
    // a reader must never see "# My project" as "My project #" in the change they accept.
    void codePanesAndCountsPaintAsInEnglish()
    {
        // The texts differ only in their third line; the dialog's counts label is expected to read
        // "- 0 + 1" for this pair in either language.
        const QString oldText = QStringLiteral("# My project\n\nA tiny demo.\n");
        const QString newText = QStringLiteral("# My project\n\nA tiny demo, now with tests.\n");
        // Builds everything fresh for one language: sets the language, applies its direction and
        // themes, opens a DiffCheckerDialog in a 1200 by 600 Host, saves a picture named by the
        // locale, checks directions and counts, then grabs both code columns' viewports into
        // shots.
        const auto shoot = [&](LocaleCode language, QList<QImage> *shots) {
            UserPreferences::language = language;
            LiveAppearance::applyLayoutDirection();
            Theme::applyScaleAndThemes();
            Host host({1200, 600});
            // The dialog is built from the path, the current time, the diff of the two texts and a
            // title, then pushed onto the host's navigator.
            auto *checker = new DiffCheckerDialog(QStringLiteral("/w/myproj/README.md"), LocalTime::now(),
                                                  computeDiffInfo(oldText, newText), QStringLiteral("Update"));
            host.navigator->push(checker);
            QVERIFY(QTest::qWaitForWindowExposed(&host.window));
            // A short fixed wait so the columns have painted before the picture and the grabs.
            QTest::qWait(200);
            Screenshots::save(&host.window,
                              QStringLiteral("applyui-difference-checker-") + UserPreferences::localeName(language));
            // The dialog is right to left exactly when the language is not English.
            QCOMPARE_NE(checker->isRightToLeft(), language == LocaleCode::en);
            auto *counts = checker->findChild<QLabel *>(QStringLiteral("diffCounts"));
            auto *fileName = checker->findChild<ElidedTextButton *>(QStringLiteral("diffFileName"));
            // The file name keeps left-to-right order even in the mirrored dialog.
            QCOMPARE(fileName->lineDirection(fileName->shownText()), Qt::LeftToRight);
            QCOMPARE(counts->text(), QStringLiteral("- 0 + 1"));
            // The counts label has its own left-to-right direction, so in Arabic its minus and
            // plus do not swap sides.
            QCOMPARE(counts->layoutDirection(), Qt::LeftToRight);
            *shots = {checker->leftColumn()->viewport()->grab().toImage(),
                      checker->rightColumn()->viewport()->grab().toImage()};
        };
        // English first, then Arabic; each call makes its own Host, so the first dialog is gone
        // before the second is built.
        QList<QImage> english, arabic;
        shoot(LocaleCode::en, &english);
        shoot(LocaleCode::ar, &arabic);
        // Both viewports were grabbed in the Arabic run.
        QCOMPARE(arabic.size(), 2);
        // The header's Arabic title may make the code a pixel shorter: compare what both show.
        const auto same = [](const QImage &a, const QImage &b) {
            // The shared area starts at the top left and is as large as the smaller image: an 800
            // by 401 and an 800 by 400 grab compare their top 800 by 400 pixels, and an empty area
            // counts as different so a blank grab cannot pass.
            const QRect common(QPoint(0, 0), a.size().boundedTo(b.size()));
            return !common.isEmpty() && a.copy(common) == b.copy(common);
        };
        QVERIFY2(same(arabic[0], english[0]), "the old code reads differently in Arabic");
        QVERIFY2(same(arabic[1], english[1]), "the new code reads differently in Arabic");
    }

    // The card's prompt starts with a path in brackets: it keeps its order, the file label reads
    // left to right, and an Arabic prompt still reads right to left.
    void historyCardKeepsPathsInOrder()
    {
        // Arabic is set before any widget is built, so both cards are created mirrored.
        UserPreferences::language = LocaleCode::ar;
        LiveAppearance::applyLayoutDirection();
        Theme::applyScaleAndThemes();
        WidgetApplyUi ui;
        SendActions send;
        // One SlicedWork serves both cards.
        SlicedWork rows;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // The prompt opens with a bracketed path followed by English text.
        const QString prompt = QStringLiteral("[[/w/myproj/README.md]] is a file. Make the title shorter.");
        // The card is built directly from an entry with one change of README.md, outside any
        // panel, with a no-op callback.
        auto *card = new ActionHistoryCard(
            entry(prompt, LocalTime::now(), {change(QStringLiteral("/w/myproj/README.md"))}), true, [](bool) {},
            &window, {ui, send, {}}, {}, rows);
        column->addWidget(card);
        // A second card with an Arabic prompt and one change, checked to keep its right-to-left
        // reading.
        auto *arabicCard = new ActionHistoryCard(
            entry(QStringLiteral("اجعل العنوان أقصر"), LocalTime::now(), {change(QStringLiteral("/w/a.md"))}), true,
            [](bool) {}, &window, {ui, send, {}}, {}, rows);
        column->addWidget(arabicCard);
        appBackground(&window);
        window.resize(420, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Screenshots::save(&window, QStringLiteral("applyui-history-card-ar"));
        // The card itself is mirrored, so the checks below are about text inside a right-to-left
        // widget.
        QVERIFY(card->isRightToLeft());

        auto *promptButton = card->findChild<ElidedTextButton *>(QStringLiteral("promptButton"));
        // Only the first shown line is checked, since the shown text may hold several lines.
        const QString firstLine = promptButton->shownText().split(QLatin1Char('\n')).first();
        // The bracketed path stays at the start of the line; the full line goes into the failure
        // message.
        QVERIFY2(firstLine.startsWith(QStringLiteral("[[/w/myproj/")), qPrintable(firstLine));
        QCOMPARE(promptButton->lineDirection(firstLine), Qt::LeftToRight);
        auto *arabicPrompt = arabicCard->findChild<ElidedTextButton *>(QStringLiteral("promptButton"));
        QCOMPARE(arabicPrompt->lineDirection(arabicPrompt->shownText()), Qt::RightToLeft);

        // The file label shows only the file's base name.
        auto *file = named<ElidedTextButton>(card, QStringLiteral("fileLabel"));
        QVERIFY(file);
        QCOMPARE(file->shownText(), QStringLiteral("README.md"));
        QCOMPARE(file->lineDirection(file->shownText()), Qt::LeftToRight);
        // The loop keeps the last diffChecker button the card holds; that button carries the
        // counts text.
        ElidedTextButton *counts = nullptr;
        for (auto *button : card->findChildren<ElidedTextButton *>(QStringLiteral("diffChecker")))
            counts = button;
        QVERIFY(counts);
        // The change built for README.md is expected to count one removed and one added line, in
        // left-to-right order.
        QCOMPARE(counts->text(), QStringLiteral("- 1 + 1"));
        QCOMPARE(counts->lineDirection(counts->text()), Qt::LeftToRight);
    }
};

QTEST_MAIN(TestDiffCheckerScreenshot)
#include "tst_diffcheckerscreenshot.moc"
