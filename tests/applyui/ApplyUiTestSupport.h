#pragma once

#include "../backupui/BackupUiTestSupport.h"
#include "TestSupport.h"
#include "apply/ActionBlock.h"
#include "common/LocalTime.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QtTest>

// A window with the app's navigator (pages are pushed on it), a clock the test sets, and small
// builders of history entries.
namespace ApplyUiTestSupport {

using BackupUiTestSupport::dialogTitled;

// The app's background behind the pages, so screenshots look as on screen.
inline void appBackground(QWidget *window)
{
    const Rgb end = UserPreferences::gradientEnd;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(end.r, end.g, end.b));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

struct Host
{
    QWidget window;
    Navigator *navigator = new Navigator;
    explicit Host(QSize size = {1000, 700})
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(navigator);
        navigator->push(new QWidget); // the page beneath, as the home page is
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        appBackground(&window);
        window.resize(size);
        window.show();
    }
};

template <typename T> T *top(const Host &host)
{
    return qobject_cast<T *>(host.navigator->top());
}

// The clock reads `local` (a local date and time) until the next call or reset.
inline void setClock(const QDateTime &local)
{
    const qint64 usecs = local.toMSecsSinceEpoch() * 1000;
    LocalTime::setClockForTesting([usecs] { return usecs; });
}

inline LocalTime at(const QDateTime &local)
{
    return LocalTime::fromUsecsSinceEpoch(local.toMSecsSinceEpoch() * 1000);
}

inline CodeBlockInfoPtr change(const QString &path, ButtonOption option = ButtonOption::updated,
                               QList<int> diffNumber = {1, 1})
{
    auto c = std::make_shared<CodeBlockInfo>();
    c->filePath = path;
    c->targetString = QStringLiteral("new");
    c->oldContent = QStringLiteral("old");
    c->entityPathExist = true;
    c->buttonOption = option;
    c->diffInfo.diffNumber = diffNumber;
    c->diffInfo.diffs = {{-1, QStringLiteral("old")}, {1, QStringLiteral("new")}};
    return c;
}

inline ActionBlock entry(const QString &prompt, const LocalTime &time, QList<CodeBlockInfoPtr> changes)
{
    ActionBlock block;
    block.prompt = prompt;
    block.url = QStringLiteral("https://chat.example/c/1");
    block.time = time;
    block.codeBlockInfos = std::move(changes);
    return block;
}

inline void closeDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->close();
    }
}

// The first visible button below `in` with this object name.
template <typename T = QAbstractButton> T *named(QWidget *in, const QString &name)
{
    for (T *b : in->findChildren<T *>(name)) {
        if (b->isVisibleTo(in))
            return b;
    }
    return nullptr;
}

} // namespace ApplyUiTestSupport
