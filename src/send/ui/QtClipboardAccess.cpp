#include "send/ui/QtClipboardAccess.h"

#include "common/LogCategories.h"
#include "platform/ui/ClipboardSnapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent>

std::optional<QString> QtClipboardAccess::text()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboardAccess::readText(QObject *context, TextHandler then)
{
    // Ours, or a platform without another program to wait on: nothing can hold up the read.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QGuiApplication::clipboard()->ownsClipboard()) {
        then(text());
        return;
    }
    QtConcurrent::run([] {
        return ClipboardSnapshot::readX11Text(kAnswerMs, kMaxBytes);
    }).then(context, [then = std::move(then)](const ClipboardSnapshot &read) {
        if (!read.complete)
            qCWarning(lcSend).noquote() << QStringLiteral(
                "The clipboard could not be read: its owner did not answer in time");
        if (read.formats.isEmpty())
            then(std::nullopt);
        else
            then(read.text());
    });
}
