/*
 * Takes a copy of every clipboard format, either from Qt mime data this program holds or by
 * reading the X CLIPBOARD selection over an xcb connection of its own, and turns such a copy back
 * into QMimeData. For X, readX11 and readX11Text each build a Reader. The Reader opens a
 * connection and an input-only window, asks the owner for its target list, then converts targets
 * one by one into a property on that window and reads it back, following INCR transfers piece by
 * piece. Every wait is bounded by answerMs and the kept bytes by maxBytes. textOf then decodes the
 * preferred text format into plainText.
 */
#include "platform/ui/ClipboardSnapshot.h"

#include "common/LogCategories.h"

#include <QDeadlineTimer>
#include <QMimeData>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <poll.h>
#include <xcb/xcb.h>

namespace {
// Targets that are questions about the selection or ask the owner to act, not its content.
const QSet<QByteArray> kNotContent = {"TARGETS",         "MULTIPLE",      "TIMESTAMP",
                                      "SAVE_TARGETS",    "DELETE",        "INSERT_SELECTION",
                                      "INSERT_PROPERTY", "_QT_SELECTION", "CLIPBOARD_MANAGER"};
// Preference order: readText asks for these in this order, and textOf decodes the first one
// present, STRING as Latin-1 and every other one as UTF-8.
const QList<QByteArray> kTextTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"};

bool isText(const QByteArray &name)
{
    return kTextTargets.contains(name) || name == "COMPOUND_TEXT";
}

// One X connection with a window of its own to receive the clipboard on.
class Reader
{
public:
    // On any failure below, m_ok stays false and both reads return an empty, complete snapshot. A
    // null display name means the environment's display, whose default screen number lands in
    // screenNumber.
    Reader(int answerMs, qint64 maxBytes) : m_answerMs(answerMs), m_maxBytes(maxBytes)
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // An input-only 1x1 window that listens for property changes: each conversion lands in
        // m_property on it, and INCR pieces are announced by PropertyNotify events.
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, it.data->root_visual, XCB_CW_EVENT_MASK, &events);
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        m_property = atom("TAVRELUNE_CLIPBOARD");
        m_ok = m_clipboard && m_targets && m_incr && m_property;
    }
    ~Reader()
    {
        if (m_window)
            xcb_destroy_window(m_c, m_window);
        xcb_disconnect(m_c);
    }

    ClipboardSnapshot read()
    {
        ClipboardSnapshot snapshot;
        if (!m_ok)
            return snapshot;
        if (!owned())
            return snapshot;
        QByteArray list;
        // Without the owner's target list nothing can be asked for, so the snapshot is marked
        // incomplete.
        if (!convert(m_targets, list)) {
            snapshot.complete = false;
            return snapshot;
        }
        qint64 kept = 0;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list.constData());
        const qsizetype count = list.size() / qsizetype(sizeof(xcb_atom_t));
        QSet<xcb_atom_t> seen;
        for (qsizetype i = 0; i < count; ++i) {
            const xcb_atom_t target = atoms[i];
            if (seen.contains(target))
                continue;
            seen.insert(target);
            const QByteArray name = nameOf(target);
            if (name.isEmpty() || kNotContent.contains(name))
                continue;
            QByteArray data;
            // The room shrinks with what is kept, so all formats together stay within m_maxBytes.
            // With 1000 allowed and 600 kept, a 500-byte target fails and marks the snapshot
            // incomplete, while a later 300-byte one still fits.
            if (!convert(target, data, m_maxBytes - kept)) {
                snapshot.complete = false;
                if (m_silent)
                    break; // an owner that does not answer will not answer the next either
                continue;
            }
            if (m_lastFormat != 8)
                continue; // ids and numbers mean nothing once the owner is gone
            kept += data.size();
            snapshot.formats.append({name, std::move(data)});
        }
        return snapshot;
    }

    // Only the plain text: the first text target the owner gives.
    ClipboardSnapshot readText()
    {
        ClipboardSnapshot snapshot;
        if (!m_ok || !owned())
            return snapshot;
        // Stops at the first target the owner converts into 8-bit data; a refusal or an answer in
        // another format moves on to the next name.
        for (const QByteArray &name : kTextTargets) {
            const xcb_atom_t target = atom(name.constData());
            QByteArray data;
            if (target && convert(target, data, m_maxBytes) && m_lastFormat == 8) {
                snapshot.formats.append({name, std::move(data)});
                return snapshot;
            }
            // A timeout means the owner is silent, so the remaining names are not tried.
            if (m_silent) {
                snapshot.complete = false;
                return snapshot;
            }
        }
        return snapshot;
    }

private:
    bool owned()
    {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr);
        const bool result = owner && owner->owner != XCB_NONE;
        std::free(owner);
        return result;
    }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return a;
    }

    QByteArray nameOf(xcb_atom_t a)
    {
        xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        QByteArray name;
        if (reply)
            name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
        return name;
    }

    // The next event of `type` (with the response type's top bit cleared), or null when none came in time.
    xcb_generic_event_t *waitFor(uint8_t type, const QDeadlineTimer &deadline)
    {
        for (;;) {
            // Events of other types are freed and dropped, and the caller must free the one
            // returned.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                if ((event->response_type & 0x7f) == type)
                    return event;
                std::free(event);
            }
            if (xcb_connection_has_error(m_c) || deadline.hasExpired())
                return nullptr;
            // Sleeps on the connection's socket until data arrives or the deadline passes, waiting
            // at least 1 ms each round.
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // Reads and deletes the property; false when it cannot be read.
    bool take(QByteArray &out, xcb_atom_t *type)
    {
        // The delete flag is 1, so reading removes the property; in an INCR transfer that removal
        // is what asks the owner for the next piece. The length is counted in 32-bit units and
        // covers any property size.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr);
        if (!reply)
            return false;
        *type = reply->type;
        m_lastFormat = reply->format;
        out =
            QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return true;
    }

    bool convert(xcb_atom_t target, QByteArray &out, qint64 room = std::numeric_limits<qint64>::max())
    {
        // Set only on a timeout, so callers can tell a silent owner from a refusal or an oversize
        // answer.
        m_silent = false;
        xcb_convert_selection(m_c, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        QDeadlineTimer deadline(m_answerMs);
        xcb_generic_event_t *event = waitFor(XCB_SELECTION_NOTIFY, deadline);
        if (!event) {
            m_silent = true;
            return false;
        }
        const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
        const bool refused = notify->property == XCB_NONE;
        std::free(event);
        if (refused)
            return false;
        xcb_atom_t type = XCB_NONE;
        if (!take(out, &type))
            return false;
        if (type != m_incr)
            return out.size() <= room;
        // Big data comes in pieces: each deletion of the property asks for the next.
        out.clear();
        xcb_flush(m_c);
        for (;;) {
            // Each piece gets its own deadline, so only a stall between pieces ends the transfer.
            QDeadlineTimer pieceDeadline(m_answerMs);
            bool arrived = false;
            while (!arrived) {
                xcb_generic_event_t *e = waitFor(XCB_PROPERTY_NOTIFY, pieceDeadline);
                if (!e) {
                    m_silent = true;
                    return false;
                }
                const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(e);
                // Only a new value on this reader's property counts as a piece; other property
                // changes are skipped.
                arrived = change->atom == m_property && change->state == XCB_PROPERTY_NEW_VALUE;
                std::free(e);
            }
            QByteArray piece;
            if (!take(piece, &type))
                return false;
            xcb_flush(m_c);
            if (piece.isEmpty())
                return true;
            // Past the room the transfer is dropped while the owner is still sending; m_silent
            // stays false, so read() goes on to the next target.
            if (out.size() + piece.size() > room)
                return false;
            out += piece;
        }
    }

    int m_answerMs;
    qint64 m_maxBytes;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_NONE, m_targets = XCB_NONE, m_incr = XCB_NONE, m_property = XCB_NONE;
    bool m_ok = false;
    bool m_silent = false;
    uint8_t m_lastFormat = 0;
};

// The choice follows the order of kTextTargets, not the order of the formats, so a snapshot
// holding both STRING and UTF8_STRING decodes the UTF8_STRING bytes.
QString textOf(const QList<ClipboardSnapshot::Format> &formats)
{
    for (const QByteArray &target : kTextTargets) {
        for (const ClipboardSnapshot::Format &format : formats) {
            if (format.name == target)
                return target == "STRING" ? QString::fromLatin1(format.data) : QString::fromUtf8(format.data);
        }
    }
    return QString();
}
} // namespace

QMimeData *ClipboardSnapshot::toMimeData() const
{
    auto *mime = new QMimeData;
    bool hasText = false;
    // Text targets are not copied byte for byte, because plainText stands for all of them. Every
    // other format is set under its own name, read as Latin-1.
    for (const Format &format : formats) {
        if (isText(format.name)) {
            hasText = true;
            continue;
        }
        mime->setData(QString::fromLatin1(format.name), format.data);
    }
    // Qt offers every text target of its own from the one text.
    if (hasText)
        mime->setText(plainText);
    if (image.isValid())
        mime->setImageData(image);
    return mime;
}

ClipboardSnapshot ClipboardSnapshot::of(const QMimeData *data)
{
    ClipboardSnapshot snapshot;
    if (!data)
        return snapshot;
    for (const QString &format : data->formats()) {
        if (format == QLatin1String("application/x-qt-image"))
            continue; // held as an image, not as bytes
        // Qt's text/plain is renamed to the X target UTF8_STRING, which textOf tries first and
        // isText recognises; every other format keeps its own name.
        snapshot.formats.append({format == QLatin1String("text/plain") ? QByteArray("UTF8_STRING") : format.toLatin1(),
                                 data->data(format)});
    }
    if (data->hasImage())
        snapshot.image = data->imageData();
    snapshot.plainText = data->text();
    return snapshot;
}

ClipboardSnapshot ClipboardSnapshot::readX11(int answerMs, qint64 maxBytes)
{
    // A Reader lives for one call only: its connection and window are opened and closed each time.
    Reader reader(answerMs, maxBytes);
    ClipboardSnapshot snapshot = reader.read();
    snapshot.plainText = textOf(snapshot.formats);
    return snapshot;
}

ClipboardSnapshot ClipboardSnapshot::readX11Text(int answerMs, qint64 maxBytes)
{
    Reader reader(answerMs, maxBytes);
    // The result holds at most one format, so textOf decodes exactly that one.
    ClipboardSnapshot snapshot = reader.readText();
    snapshot.plainText = textOf(snapshot.formats);
    return snapshot;
}
