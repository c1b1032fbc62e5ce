#include "shell/ui/PathListEditor.h"
#include "shell/ui/PathPickers.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {
PathListEditor::Options options(bool foldersAsPicked, int *saves)
{
    PathListEditor::Options o;
    o.backButton = [](QWidget *) { return UiKit::closeButton(nullptr, QStringLiteral("arrow_back")); };
    o.onSave = [saves] { ++*saves; };
    o.deleteIcon = QStringLiteral("delete");
    o.foldersAsPicked = foldersAsPicked;
    return o;
}

void press(QWidget *parent, const QString &name)
{
    auto *button = parent->findChild<QToolButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

class TestPathListEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }

    // Each answer of the pickers goes through the header's buttons; a path already listed is not
    // added again, blanks never are.
    void picksAddRemoveAndIgnoreDuplicates_data()
    {
        QTest::addColumn<bool>("foldersAsPicked");
        QTest::addColumn<QStringList>("pickedFolders");
        QTest::addColumn<QStringList>("pickedFiles");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        const QStringList files{"/w/a//b.txt", "/w/a/./b.txt", "", "/w/c.txt"};
        const QStringList normalisedFiles{"/w/a/b.txt", "/w/c.txt"};
        QTest::newRow("folders normalised") << false << QStringList{"/w//x/./y/", "/w/x/y", "/w/z"} << files
                                            << QStringList{"/w/x/y", "/w/z"} << normalisedFiles;
        QTest::newRow("folders as picked") << true << QStringList{"/w/proj", "/w/proj", "/w/proj/"} << files
                                           << QStringList{"/w/proj", "/w/proj/"} << normalisedFiles;
        QTest::newRow("duplicates once normalised")
            << false << QStringList{"/w/x", "/w//x"} << QStringList{"/w/f", "/w/./f"} << QStringList{"/w/x"}
            << QStringList{"/w/f"};
    }
    void picksAddRemoveAndIgnoreDuplicates()
    {
        QFETCH(bool, foldersAsPicked);
        QFETCH(QStringList, pickedFolders);
        QFETCH(QStringList, pickedFiles);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);

        QList<QWidget *> parents;
        QString filesTitle;
        PathPickers fake;
        fake.pickFolder = [&](QWidget *parent, PathPickers::FolderPicked picked) {
            parents.append(parent);
            picked(pickedFolders.takeFirst());
        };
        fake.pickFiles = [&](QWidget *parent, const QString &title, PathPickers::FilesPicked picked) {
            parents.append(parent);
            filesTitle = title;
            picked(pickedFiles);
        };
        int saves = 0;
        PathListEditor editor(options(foldersAsPicked, &saves), fake);
        editor.resize(400, 600);
        editor.show();

        QVERIFY(editor.findChild<QLabel *>(QStringLiteral("noPaths")));
        for (int i = pickedFolders.size(); i > 0; --i)
            press(&editor, QStringLiteral("addFolder"));
        press(&editor, QStringLiteral("addFile"));
        QCOMPARE(editor.folders(), folders);
        QCOMPARE(editor.files(), files);
        QCOMPARE(filesTitle, QStringLiteral("Select Files"));
        QVERIFY(parents.size() > 1 && parents.count(&editor) == parents.size());

        // Paths alone do not make it saveable: the title must not be blank.
        QVERIFY(!editor.canSave() && !editor.saveButton()->isEnabled());
        editor.titleField()->setText(QStringLiteral("  "));
        QVERIFY(!editor.saveButton()->isEnabled());
        editor.titleField()->setText(QStringLiteral("Mine"));
        QVERIFY(editor.saveButton()->isEnabled());
        press(&editor, QStringLiteral("saveChanges"));
        QCOMPARE(saves, 1);
        QCOMPARE(editor.folders(), folders); // the owner decides what a save does

        // Every row's delete removes its path; with none left the page cannot be saved.
        for (int left = folders.size() + files.size(); left > 0; --left) {
            QTRY_COMPARE(editor.findChildren<QToolButton *>(QStringLiteral("removePath")).size(), left);
            QTest::mouseClick(editor.findChildren<QToolButton *>(QStringLiteral("removePath")).constFirst(),
                              Qt::LeftButton);
        }
        QVERIFY(editor.folders().isEmpty() && editor.files().isEmpty());
        QVERIFY(!editor.saveButton()->isEnabled());
        QTRY_VERIFY(editor.findChild<QLabel *>(QStringLiteral("noPaths")));
    }

    // A picker that answers after its page has closed adds nothing anywhere.
    void anAnswerAfterThePageClosedIsDropped()
    {
        PathPickers::FolderPicked later;
        PathPickers fake;
        fake.pickFolder = [&](QWidget *, PathPickers::FolderPicked picked) { later = std::move(picked); };
        int saves = 0;
        auto *editor = new PathListEditor(options(false, &saves), fake);
        editor->pickFolder();
        QVERIFY(later);
        delete editor;
        later(QStringLiteral("/w/x"));
    }
};

QTEST_MAIN(TestPathListEditor)
#include "tst_pathlisteditor.moc"
