#include "TestSupport.h"
#include "common/FileText.h"
#include "send/ContentTexts.h"
#include "send/FolderContents.h"
#include "send/FolderStructure.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
const QString F = QStringLiteral("\u251c\u2500\u2500 ");          // folder line
const QString L = QStringLiteral("\u2502   \u251c\u2500\u2500 "); // file line
// I, six spaces, is the indent for one level of depth.
const QString I = QStringLiteral("      ");

// Takes from the calling thread (capabilities are per thread) the rights that let root read and
// list any file, so a folder's permission bits bind it as they bind every other user.
bool dropFileAccessOverrides()
{
    // Version 3 with pid 0 addresses the calling thread. Version 3 spreads the capability sets
    // over two 32-bit words, hence the array.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Both bits are below 32, so they lie in the first word. Only the effective set is cleared,
    // and the result is false if either call fails.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Uses the label "LBL" that every FolderContents call here passes, so the expected blocks match.
QString block(const QString &path, const QString &content)
{
    return ContentTexts::fileBlock(path, content, QStringLiteral("LBL"));
}
} // namespace

class TestFolderTexts : public QObject
{
    Q_OBJECT
private slots:
    // The node fields are name, an is-file flag and children. buildTreeString keeps the children
    // in the order given and does not sort them.
    void treeLinesFollowTheListingOrder()
    {
        // A folder whose listing gave a file, a subfolder and another file.
        const DirectoryTreeNode root{QStringLiteral("R"),
                                     false,
                                     {{QStringLiteral("a.txt"), true, {}},
                                      {QStringLiteral("S"), false, {{QStringLiteral("b.txt"), true, {}}}},
                                      {QStringLiteral("c.txt"), true, {}}}};
        const QString expected = F + "R\n" + L + "a.txt\n" + I + F + "S\n" + I + L + "b.txt\n" + L + "c.txt\n";
        QCOMPARE(FolderStructure::buildTreeString(root, 0), expected);
    }

    // The expected order puts S after c.txt and .hidden first: names are sorted ignoring case,
    // with files and folders mixed. Hidden files and empty folders are listed too.
    void treeFromDiskIsSortedAndStable()
    {
        QTemporaryDir tmp;
        const QString p = tmp.filePath(QStringLiteral("p"));
        for (const char *f : {"p/a.txt", "p/S/b.txt", "p/c.txt", "p/.hidden"})
            QVERIFY(TestSupport::writeFile(tmp.filePath(QString::fromLatin1(f)), "x"));
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("p/S/empty"))));
        const QString expected = F + "p\n" + L + ".hidden\n" + L + "a.txt\n" + L + "c.txt\n" + I + F + "S\n" + I + L +
                                 "b.txt\n" + I + I + F + "empty\n";
        // value_or turns a missing result into a plain mismatch instead of an error.
        QCOMPARE(FolderStructure::recursivelyGetDirectoryTreeView(p).value_or(QStringLiteral("none")), expected);
    }

    void emptyFolderText()
    {
        QTemporaryDir tmp;
        const QString q = tmp.filePath(QStringLiteral("p/q"));
        QVERIFY(QDir().mkpath(q));
        // The closing wording is taken from folderStructure itself by cutting off its opening
        // part, so this test does not restate it.
        const QString closing = ContentTexts::folderStructure(QString(), QString(), QString(), QStringLiteral("LBL"))
                                    .mid(QStringLiteral("\n[[]] is a folder and its structure is \n").size());
        // The path goes in the brackets as given, the parent folder follows "structure is", and
        // then come q's tree and the closing. For q = tmp/p/q the parent is tmp/p.
        QCOMPARE(FolderStructure::text(q, QStringLiteral("LBL")).value_or(QString()),
                 QStringLiteral("\n[[") + q + "]] is a folder and its structure is " + tmp.filePath("p") + "\n" + F +
                     "q\n" + closing);
        // A trailing "/" stays inside the brackets only.
        QVERIFY(FolderStructure::text(q + "/", QStringLiteral("LBL"))
                    ->startsWith(QStringLiteral("\n[[") + q + "/]] is a folder and its structure is " +
                                 tmp.filePath("p") + "\n" + F + "q\n"));
        // An empty path, a missing folder and a path ending in the missing x all give no value at
        // all, not an empty text.
        QVERIFY(!FolderStructure::text(QString(), QStringLiteral("LBL")));
        QVERIFY(!FolderStructure::text(tmp.filePath(QStringLiteral("missing")), QStringLiteral("LBL")));
        QVERIFY(!FolderStructure::text(tmp.filePath(QStringLiteral("p/q/../q/x")), QStringLiteral("LBL")));
    }

    // Trailing and doubled slashes are dropped. "/" is its own name and parent, a bare name's
    // parent is ".", and a backslash is just a character in the name.
    void nameAndParent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::newRow("nested") << "/home/u/p"
                                << "p"
                                << "/home/u";
        QTest::newRow("trailing slashes") << "/home/u/p//"
                                          << "p"
                                          << "/home/u";
        QTest::newRow("top level") << "/p"
                                   << "p"
                                   << "/";
        QTest::newRow("root") << "/"
                              << "/"
                              << "/";
        QTest::newRow("bare name") << "p"
                                   << "p"
                                   << ".";
        QTest::newRow("doubled separator") << "/a//b"
                                           << "b"
                                           << "/a";
        QTest::newRow("backslash is a character") << "/a/b\\c"
                                                  << "b\\c"
                                                  << "/a";
    }
    void nameAndParent()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QCOMPARE(FolderStructure::directoryName(path), name);
        QCOMPARE(FolderStructure::parentFolder(path), parent);
    }

    // The folder with mode 0 can be neither listed nor entered by a user without the file-access
    // override rights.
    void unreadableSubfolderShowsError()
    {
        QTemporaryDir tmp;
        QVERIFY(TestSupport::writeFile(tmp.filePath(QStringLiteral("p/locked/x")), "x"));
        QVERIFY(TestSupport::writeFile(tmp.filePath(QStringLiteral("p/z.txt")), "x"));
        const QString locked = tmp.filePath(QStringLiteral("p/locked"));
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
        std::optional<QString> tree;
        bool dropped = false;
        // The walk runs on a thread of its own that permissions bind even when the tests run as root.
        std::thread walk([&] {
            // The rights are dropped only on this thread, so the main thread can still restore the
            // mode and let QTemporaryDir clean up.
            dropped = dropFileAccessOverrides();
            tree = FolderStructure::recursivelyGetDirectoryTreeView(tmp.filePath(QStringLiteral("p")));
        });
        // The walk's results are read only after the join. The mode is restored before any check,
        // so the folder can be removed even when a check below returns early.
        walk.join();
        ::chmod(QFile::encodeName(locked).constData(), 0700);
        QVERIFY(dropped);
        // The unreadable folder is shown as a folder line "Error" in its sorted place, and the
        // walk goes on to z.txt.
        QCOMPARE(tree.value_or(QString()), F + "p\n" + I + F + "Error\n" + L + "z.txt\n");
    }

    void linksBackIntoTheWalkDoNotLoop()
    {
        QTemporaryDir tmp;
        const QString p = tmp.filePath(QStringLiteral("p"));
        QVERIFY(TestSupport::writeFile(p + "/a.txt", "A"));
        QVERIFY(TestSupport::writeFile(p + "/sub/b.txt", "B"));
        // up leads back to p, a-link.txt leads to a file, and dangling leads to a path that does
        // not exist.
        QVERIFY(QFile::link(p, p + "/sub/up"));
        QVERIFY(QFile::link(p + "/a.txt", p + "/sub/a-link.txt"));
        QVERIFY(QFile::link(p + "/gone", p + "/dangling"));

        // up is named but not entered, dangling appears nowhere, and the file link is shown as a
        // file.
        QCOMPARE(FolderStructure::recursivelyGetDirectoryTreeView(p).value_or(QString()),
                 F + "p\n" + L + "a.txt\n" + I + F + "sub\n" + I + L + "a-link.txt\n" + I + L + "b.txt\n" + I + I + F +
                     "up\n");
        bool ok = false;
        // A file reached through a link is listed under the link's path, in the same sorted order
        // as the tree.
        QCOMPARE(FolderContents::regularFilesUnder(p, &ok),
                 QStringList({p + "/a.txt", p + "/sub/a-link.txt", p + "/sub/b.txt"}));
        QVERIFY(ok);
    }

    // Links are followed, but every real folder is entered once: a link to a folder that holds the
    // project, or a second way to one already walked, is named and not walked again.
    void everyRealFolderIsWalkedOnce_data()
    {
        // Fixture items are separated by spaces. "name>target" makes a link at proj/name,
        // "branchN" builds the chain of linked levels, and any other item is a file path under
        // proj. files counts every regular file listed, a.txt included.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("tree"); // the structure, "$" for the project's name
        QTest::addColumn<int>("files");
        // A link to the root of the file system is named but not entered, so only a.txt is listed.
        QTest::newRow("link to the root") << "r>/" << QString(F + "$\n" + L + "a.txt\n" + I + F + "r\n") << 1;
        QTest::newRow("link to the folder above")
            << "up>.." << QString(F + "$\n" + L + "a.txt\n" + I + F + "up\n") << 1;
        QTest::newRow("second way to a folder")
            << "x/b.txt y>x" << QString(F + "$\n" + L + "a.txt\n" + I + F + "x\n" + I + L + "b.txt\n" + I + F + "y\n")
            << 2;
        // Levels 0 through 16 each hold one f.txt, so with a.txt that makes 18 files. The 2^16
        // ways down would list far more if each way were walked.
        QTest::newRow("branching links, 16 levels") << "branch16" << QString() << 18;
        QTest::newRow("branching links, 20 levels") << "branch20" << QString() << 22;
        // -1 leaves the count unchecked, because what /proc holds depends on the machine.
        QTest::newRow("link to /proc") << "p>/proc" << QString() << -1;
    }
    void everyRealFolderIsWalkedOnce()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, tree);
        QFETCH(int, files);
        QTemporaryDir tmp;
        const QString p = tmp.filePath(QStringLiteral("proj"));
        QVERIFY(TestSupport::writeFile(p + "/a.txt", "A"));
        for (const QString &item : fixture.split(QLatin1Char(' '))) {
            if (item.startsWith(QLatin1String("branch"))) {
                // dK/a and dK/b both lead to d(K+1): every level doubles the ways down.
                const int levels = item.mid(6).toInt();
                // Each level dK gets f.txt and two links, a and b, to d(K+1). The last level's
                // links lead to a folder that is never made.
                for (int k = 0; k <= levels; ++k) {
                    const QString d = p + "/d" + QString::number(k);
                    QVERIFY(TestSupport::writeFile(d + "/f.txt", "F"));
                    // The relative target "../dK+1" is resolved from the folder that holds the
                    // link.
                    QVERIFY(QFile::link("../d" + QString::number(k + 1), d + "/a"));
                    QVERIFY(QFile::link("../d" + QString::number(k + 1), d + "/b"));
                }
            } else if (item.contains(QLatin1Char('>'))) {
                const QStringList link = item.split(QLatin1Char('>'));
                QVERIFY(QFile::link(link[1], p + "/" + link[0]));
            } else {
                QVERIFY(TestSupport::writeFile(p + "/" + item, "B"));
            }
        }

        bool ok = false;
        // By their own bytes: two names that are no UTF-8 may show alike.
        const QList<QByteArray> listed = FolderContents::nativeRegularFilesUnder(p, &ok);
        QVERIFY(ok);
        if (files >= 0)
            QCOMPARE(listed.size(), files);
        // The set of byte paths is as large as the list, so no file is listed twice.
        QCOMPARE(QSet<QByteArray>(listed.cbegin(), listed.cend()).size(), listed.size());
        const QString built = FolderStructure::recursivelyGetDirectoryTreeView(p).value_or(QString());
        // A row with a tree is compared exactly. For branch rows, the f.txt lines must equal files
        // minus a.txt, so each level is shown once.
        if (!tree.isEmpty())
            QCOMPARE(built, QString(tree).replace(QLatin1Char('$'), QStringLiteral("proj")));
        else if (files >= 0)
            QCOMPARE(built.count(QStringLiteral("f.txt\n")), files - 1);
        else // the walk ended, and the link back to the root inside it was not taken
            QVERIFY(built.contains(I + I + F + "self\n") || built.contains(F + "root\n"));
    }

    // Names are shown as they are: one line each, controls and bidi marks escaped, bytes that are
    // no UTF-8 read by their own bytes and shown with replacement characters.
    void namesAreShownAsTheyAre()
    {
        QTemporaryDir tmp;
        const QByteArray p = QFile::encodeName(tmp.filePath(QStringLiteral("p")));
        // The file is written under a plain name and then renamed with rename(), because the name
        // bytes may be no valid UTF-8 and so cannot pass through a QString.
        const auto make = [&p](const QByteArray &name, const QByteArray &body) {
            return TestSupport::writeFile(QString::fromUtf8(p) + "/x", body) &&
                   ::rename(QByteArray(p + "/x").constData(), QByteArray(p + "/" + name).constData()) == 0;
        };
        QVERIFY(::mkdir(p.constData(), 0700) == 0);
        QVERIFY(make("new\nline.txt", "n"));
        QVERIFY(make("\x1b[31mred", "r"));
        QVERIFY(make("\xe2\x80\xae"
                     "txt.exe",
                     "e"));
        QVERIFY(make("\xff\xfeinvalid.txt", "hello"));
        // The newline is followed by the same characters that start a folder line. Escaped as \n,
        // the name stays on one line and cannot pass for a line of the tree.
        QVERIFY(::mkdir(QByteArray(p + "/dir\n\xe2\x94\x9c\xe2\x94\x80\xe2\x94\x80 fake").constData(), 0700) == 0);
        QVERIFY(::mkdir(QByteArray(p + "/bad\xff"
                                       "dir")
                            .constData(),
                        0700) == 0);
        QVERIFY(make("bad\xff"
                     "dir/in.txt",
                     "inside"));

        const QString bad = QString(QChar::ReplacementCharacter);
        QCOMPARE(FolderStructure::recursivelyGetDirectoryTreeView(QString::fromUtf8(p)).value_or(QString()),
                 F + "p\n" + L + "\\x1b[31mred\n" + I + F + "bad" + bad + "dir\n" + I + L + "in.txt\n" + I + F +
                     "dir\\n\u251c\u2500\u2500 fake\n" + L + "new\\nline.txt\n" + L + "\\u202etxt.exe\n" + L + bad +
                     bad + "invalid.txt\n");
        // Names may be invalid, but a file is read by its real bytes, so invalid.txt and in.txt
        // still show their content.
        const QString text = FolderContents::text(QString::fromUtf8(p), QStringLiteral("LBL"));
        QVERIFY(text.contains(block(QString::fromUtf8(p) + "/" + bad + bad + "invalid.txt", "hello")));
        QVERIFY(text.contains(block(QString::fromUtf8(p) + "/bad" + bad + "dir/in.txt", "inside")));
        // Each block's heading stays one line and reads as the tree shows its name.
        const QString folder = QString::fromUtf8(p);
        QVERIFY(text.contains(block(folder + "/new\\nline.txt", "n")));
        QVERIFY(text.contains(block(folder + "/\\x1b[31mred", "r")));
        QVERIFY(text.contains(block(folder + "/\\u202etxt.exe", "e")));
        QVERIFY(!text.contains(QChar(0x1b)) && !text.contains(QChar(0x202e)) && !text.contains("new\nline"));
        // Five blocks: the three escaped names, the invalid-named file and in.txt.
        QCOMPARE(text.count(QStringLiteral(" is a file.")), 5);
    }

    void aPipeIsNoRegularFile()
    {
        QTemporaryDir tmp;
        const QString pipe = tmp.filePath(QStringLiteral("pipe"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // A fifo is refused before it is read, with the notRegular failure, no text and an error
        // that names the path.
        const FileText::ReadResult read = FileText::readFile(pipe);
        QVERIFY(!read.text);
        QCOMPARE(read.failure, FileText::Failure::notRegular);
        QCOMPARE(read.error, "Not a regular file: " + pipe);
        QCOMPARE(FileText::readFile(tmp.filePath(QStringLiteral("gone"))).error,
                 "File not found: " + tmp.filePath(QStringLiteral("gone")));
    }

    // The blocks follow listing order: A.txt, b.txt, then d/empty.txt. bad.bin is left out because
    // its content is not valid UTF-8, and the empty file still gets a block.
    void folderContents()
    {
        QTemporaryDir tmp;
        const QString p = tmp.filePath(QStringLiteral("p"));
        QVERIFY(TestSupport::writeFile(p + "/b.txt", "second"));
        QVERIFY(TestSupport::writeFile(p + "/A.txt", "first"));
        QVERIFY(TestSupport::writeFile(p + "/bad.bin", "ok\xff"));
        QVERIFY(TestSupport::writeFile(p + "/d/empty.txt", ""));
        // A pipe is no regular file: reading it would never end.
        QVERIFY(::mkfifo(QFile::encodeName(p + "/pipe").constData(), 0600) == 0);

        QCOMPARE(FolderContents::text(p, QStringLiteral("LBL")),
                 block(p + "/A.txt", "first") + block(p + "/b.txt", "second") + block(p + "/d/empty.txt", ""));

        // Both an empty folder and a missing one give an empty text.
        QVERIFY(QDir().mkpath(p + "/e"));
        QCOMPARE(FolderContents::text(p + "/e", QStringLiteral("LBL")), QString());
        QCOMPARE(FolderContents::text(p + "/missing", QStringLiteral("LBL")), QString());
    }

    // The page call is built straight from the files, many read at once: it must still be the
    // call for the folder's text, in listing order, across every batch of reads.
    void folderPasteScriptIsTheCallForTheText()
    {
        QTemporaryDir tmp;
        // The space and quotes in the folder's name put the paths themselves through JSON
        // escaping.
        const QString p = tmp.filePath(QStringLiteral("p \"q\""));
        for (int i = 0; i < 150; ++i) {
            const QByteArray body =
                "line " + QByteArray::number(i) + "\n\t\"quoted\" \\ \xe2\x80\xa8 \xf0\x9f\x98\x80\n";
            // i % 7 spreads the 150 files over seven subfolders. Each body holds a quote, a
            // backslash, a line separator and a four-byte character.
            QVERIFY(TestSupport::writeFile(p + "/d" + QString::number(i % 7) + "/f" + QString::number(i), body));
        }
        QVERIFY(TestSupport::writeFile(p + "/d3/bad", "\xc3"));
        QVERIFY(TestSupport::writeFile(p + "/d5/empty", ""));
        QVERIFY(TestSupport::writeFile(tmp.filePath(QStringLiteral("out/o")), "o"));
        // A link from inside the project to a folder outside it is walked, and its file is listed
        // under the link's path.
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("out")), p + "/d2/to-out"));

        const QString text = FolderContents::text(p, QStringLiteral("LBL"));
        QVERIFY(text.contains(p + "/d2/f149]]") && text.contains(p + "/d2/to-out/o]]"));
        // A file whose content is no valid UTF-8 gets no block, while the empty file does.
        QVERIFY(!text.contains(p + "/d3/bad]]") && text.contains(p + "/d5/empty]]"));
        QCOMPARE(FolderContents::pasteScript(p, QStringLiteral("LBL"), false),
                 ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(text), false));
        // A missing folder still gives a paste call, with an empty literal.
        QCOMPARE(FolderContents::pasteScript(p + "/missing", QStringLiteral("LBL"), true),
                 ContentTexts::pasteScript(QStringLiteral("\"\""), true));
    }

    // The text goes to the page in parts; a part may end inside a big file, but only between two
    // characters, so each part means on its own what it means within the whole.
    void partsEndBetweenCharacters_data()
    {
        // When escaped is true, each part is the inside of a JSON string without its quotes;
        // otherwise it is raw UTF-8. The odd part sizes make the byte limit fall inside multi-byte
        // characters and escapes.
        QTest::addColumn<bool>("escaped");
        QTest::addColumn<int>("partBytes");
        QTest::newRow("literal, small parts") << true << 97;
        QTest::newRow("literal, one part per few files") << true << 3000;
        QTest::newRow("text, small parts") << false << 101;
    }
    void partsEndBetweenCharacters()
    {
        QFETCH(bool, escaped);
        QFETCH(int, partBytes);
        QTemporaryDir tmp;
        const QString p = tmp.filePath(QStringLiteral("p"));
        QByteArray big;
        // The big file is 400 repeats of multi-byte characters and characters that need escapes,
        // much larger than any part size, so it spans many parts.
        for (int i = 0; i < 400; ++i)
            big += "\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\xa8\"q\\\n\x01" + QByteArray::number(i);
        QVERIFY(TestSupport::writeFile(p + "/big.txt", big));
        for (int i = 0; i < 20; ++i)
            QVERIFY(
                TestSupport::writeFile(p + "/s/f" + QString::number(i), "small \xe4\xb8\xad " + QByteArray::number(i)));
        QVERIFY(TestSupport::writeFile(p + "/s/g-bad", "x\xff"));

        QList<QByteArray> parts;
        // blocks hands each part to the sink, and a true return asks for the next one.
        FolderContents::blocks(p, QStringLiteral("LBL"), escaped, partBytes, [&parts](QByteArray part) {
            parts.append(part);
            return true;
        });
        QVERIFY(parts.size() > 3);
        QString whole;
        for (const QByteArray &part : std::as_const(parts)) {
            if (!escaped) {
                // A fresh stateless decoder for each part makes a character split between two
                // parts show as an error.
                QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                whole += decoder(part);
                QVERIFY(!decoder.hasError());
                continue;
            }
            QJsonParseError error;
            // Quotes and brackets around a part make it one JSON string, which fails to parse if
            // the part ends inside an escape.
            const QJsonDocument doc = QJsonDocument::fromJson("[\"" + part + "\"]", &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            whole += doc.array().at(0).toString();
        }
        QCOMPARE(whole, FolderContents::text(p, QStringLiteral("LBL")));
        // big.txt sorts first, and its block arrives whole across the parts.
        QVERIFY(whole.startsWith(block(p + "/big.txt", QString::fromUtf8(big))));

        // A sink that wants no more ends the walk.
        int taken = 0;
        // The sink returns false on its second call, so exactly two parts are taken.
        FolderContents::blocks(p, QStringLiteral("LBL"), escaped, partBytes,
                               [&taken](QByteArray) { return ++taken < 2; });
        QCOMPARE(taken, 2);
    }
};

QTEST_GUILESS_MAIN(TestFolderTexts)
#include "tst_foldertexts.moc"
