#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class QMimeData;

// Everything the clipboard offered at one moment, format by format, so a hotkey request can put
// the user's clipboard back whole (an image as much as a text) once it has used the clipboard.
struct ClipboardSnapshot
{
    struct Format
    {
        QByteArray name; // the X target (a MIME type, UTF8_STRING, STRING, ...)
        QByteArray data;
    };
    QList<Format> formats;
    QVariant image;    // an image this program put on the clipboard itself, kept as Qt holds it
    QString plainText; // the plain text among the formats, decoded where the snapshot was taken
    // False when the owner did not answer in time, or the clipboard was too big to keep.
    bool complete = true;

    // The plain text among the formats; "" when none.
    QString text() const { return plainText; }
    // The formats as Qt offers them again; the caller owns the result.
    QMimeData *toMimeData() const;

    // The formats of mime data this program holds itself.
    static ClipboardSnapshot of(const QMimeData *data);

    // Reads the clipboard on an X connection of its own, so a slow or silent owner never holds
    // up the caller's thread: each answer is waited for at most `answerMs`, and no more than
    // `maxBytes` are kept. Meant to run off the UI thread. An empty snapshot when nobody owns the
    // clipboard or there is no X display.
    static ClipboardSnapshot readX11(int answerMs, qint64 maxBytes);
    // As readX11, but only the plain text: the one format a caller that only reads text needs.
    static ClipboardSnapshot readX11Text(int answerMs, qint64 maxBytes);
};
