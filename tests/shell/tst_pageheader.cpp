#include "apply/ui/AllowedPathsEditorDialog.h"
#include "backup/ui/BackupPathEditorDialog.h"
#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// A page header in the narrowest window the program allows: every part inside the window, none
// over another, in either direction; in a wide window they share one row.
class TestPageHeader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }
    void cleanup()
    {
        UserPreferences::language = LocaleCode::en;
        LiveAppearance::applyLayoutDirection();
        LiveAppearance::setScaleFactor(1.0);
    }

    void partsFitTheWindow_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<int>("width");
        for (const char *page : {"allowed paths", "backup path"}) {
            QTest::addRow("%s, English, 400", page) << page << false << 400;
            QTest::addRow("%s, Arabic, 400", page) << page << true << 400;
            QTest::addRow("%s, English, 1000", page) << page << false << 1000;
        }
    }
    void partsFitTheWindow()
    {
        QFETCH(QString, page);
        QFETCH(bool, arabic);
        QFETCH(int, width);
        UserPreferences::language = arabic ? LocaleCode::ar : LocaleCode::en;
        LiveAppearance::applyLayoutDirection();

        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        if (page == QLatin1String("allowed paths"))
            column->addWidget(new AllowedPathsEditorDialog(std::nullopt, {}, {}));
        else
            column->addWidget(new BackupPathEditorDialog(std::nullopt, {}, {}));
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *header = window.findChild<QWidget *>(QStringLiteral("pageHeader"));
        QVERIFY(header);
        QTRY_COMPARE(header->width(), width);
        const QRect headerRect(header->mapTo(&window, QPoint(0, 0)), header->size());
        QList<QRect> parts;
        for (QWidget *part : header->findChildren<QWidget *>()) {
            if (!part->isVisible() || !(qobject_cast<QToolButton *>(part) || qobject_cast<QLabel *>(part)))
                continue;
            const QRect r(part->mapTo(&window, QPoint(0, 0)), part->size());
            QVERIFY2(window.rect().contains(r) && headerRect.contains(r), qPrintable(part->objectName()));
            for (const QRect &other : std::as_const(parts))
                QVERIFY2(!r.intersects(other), qPrintable(part->objectName()));
            parts.append(r);
        }
        QCOMPARE(parts.size(), 5); // back, title, Add Folder, Add File, Save Changes

        // The actions end the row they are in, at the side the text reads from.
        auto *save = header->findChild<QToolButton *>(QStringLiteral("saveChanges"));
        QVERIFY(save && save->isVisible());
        const int end = arabic ? save->geometry().left() : width - save->geometry().right() - 1;
        QCOMPARE(end, header->layout()->contentsMargins().right());
        if (width > 400)
            for (const QRect &r : std::as_const(parts))
                QVERIFY(qAbs(r.center().y() - parts.constFirst().center().y()) <= 1);
    }

    // The header's insets follow a live scale change, as the parts inside it do.
    void insetsFollowTheScale()
    {
        AllowedPathsEditorDialog page(std::nullopt, {}, {});
        auto *header = page.findChild<QWidget *>(QStringLiteral("pageHeader"));
        QVERIFY(header);
        const int before = header->layout()->contentsMargins().left();
        LiveAppearance::setScaleFactor(1.5);
        QCOMPARE(header->layout()->contentsMargins().left(), UiMetrics::px(16));
        QVERIFY(header->layout()->contentsMargins().left() > before);
        QCOMPARE(header->layout()->spacing(), UiMetrics::px(8));
    }

    // A cut name ends with its ellipsis in its own reading direction, whatever the page's: a
    // Latin name in an Arabic page reads "New Wo…", an Arabic one in an English page "…" last.
    void elidedTextEndsInItsOwnDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("latin") << QStringLiteral("New Workspace");
        QTest::newRow("arabic") << QStringLiteral("مساحة عمل جديدة");
    }
    void elidedTextEndsInItsOwnDirection()
    {
        QFETCH(QString, text);
        UiKit::TextOptions options;
        options.elide = true;
        options.color = QColor(Qt::black);
        options.alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
        QList<QImage> drawn;
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QGuiApplication::setLayoutDirection(direction);
            QLabel *label = UiKit::themedText(text, options);
            label->resize(label->fontMetrics().horizontalAdvance(text) / 2, label->sizeHint().height());
            drawn.append(label->grab().toImage());
            delete label;
        }
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QVERIFY(drawn[0] != QImage(drawn[0].size(), drawn[0].format())); // something is drawn
        QCOMPARE(drawn[0], drawn[1]);
    }
};

QTEST_MAIN(TestPageHeader)
#include "tst_pageheader.moc"
