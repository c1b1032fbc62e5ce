// window-ping: how long a running program's window takes to answer, as a click would wait. The
// window manager's _NET_WM_PING is sent every few ms and timed until the window's UI thread
// answers, whatever the program is doing.
#include "BenchCommands.h"
#include "Report.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {
struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

bool classMatches(xcb_connection_t *c, xcb_window_t w, const QByteArray &wanted)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply)
        return false;
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> names = value.split('\0');
    return std::any_of(names.cbegin(), names.cend(), [&](const QByteArray &name) { return name == wanted; });
}

bool answersPings(xcb_connection_t *c, xcb_window_t w, xcb_atom_t protocols, xcb_atom_t ping)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + n, ping) != atoms + n;
}

bool viewable(xcb_connection_t *c, xcb_window_t w)
{
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The topmost shown window of that class that answers pings (under a window manager's frame too).
xcb_window_t findWindow(xcb_connection_t *c, xcb_window_t under, const QByteArray &wanted, xcb_atom_t protocols,
                        xcb_atom_t ping, int depth = 0)
{
    if (depth > 0 && classMatches(c, under, wanted) && answersPings(c, under, protocols, ping) && viewable(c, under))
        return under;
    if (depth >= 3)
        return XCB_WINDOW_NONE;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, under), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        if (const xcb_window_t found = findWindow(c, children[i], wanted, protocols, ping, depth + 1))
            return found;
    }
    return XCB_WINDOW_NONE;
}
} // namespace

int BenchCommands::windowPing(Args &args)
{
    Report report(QStringLiteral("window-ping"));
    const double seconds = args.option(QStringLiteral("--seconds")).value_or(QStringLiteral("30")).toDouble();
    const int intervalMs = args.option(QStringLiteral("--interval-ms")).value_or(QStringLiteral("10")).toInt();
    const QStringList rest = args.positional();
    if (!args.error().isEmpty() || rest.size() != 1 || seconds <= 0 || intervalMs < 0)
        return report.fail(QStringLiteral("usage: window-ping CLASS [--seconds 30] [--interval-ms 10]"));
    const QByteArray wanted = rest.constFirst().toUtf8();
    report.text("window_class", rest.constFirst());

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(c, xcb_disconnect);
    if (xcb_connection_has_error(c))
        return report.fail(QStringLiteral("no X display"));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer goes to the root for StructureNotify and SubstructureRedirect; the window
    // manager holds the latter, the former is open to anyone.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    QElapsedTimer clock;
    clock.start();
    const auto nowMs = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    xcb_window_t window = XCB_WINDOW_NONE;
    uint32_t serial = 0;
    uint32_t waitingFor = 0;
    double sentAt = 0;
    double nextAt = 0;
    int windowsFound = 0;
    int unanswered = 0;
    std::vector<double> waits;
    std::vector<std::pair<double, double>> slow; // (when sent, wait)
    while (nowMs() < seconds * 1000) {
        if (window == XCB_WINDOW_NONE) {
            window = findWindow(c, root, wanted, protocols, ping);
            if (window == XCB_WINDOW_NONE) {
                ::poll(nullptr, 0, 20);
                continue;
            }
            ++windowsFound;
            report.note(QStringLiteral("window 0x%1 at %2 ms").arg(window, 0, 16).arg(nowMs(), 0, 'f', 0));
        }
        if (waitingFor == 0 && nowMs() >= nextAt) {
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = ++serial;
            event.data.data32[2] = window;
            const Reply<xcb_generic_error_t> error(xcb_request_check(
                c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event))));
            if (error) {
                // The window went (a program may make its window again): find it again.
                window = XCB_WINDOW_NONE;
                continue;
            }
            sentAt = nowMs();
            waitingFor = serial;
        }
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, 5);
        while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
            const Reply<xcb_generic_event_t> event(raw);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
            if (message->type != protocols || message->data.data32[0] != ping ||
                message->data.data32[1] != waitingFor || waitingFor == 0)
                continue;
            const double wait = nowMs() - sentAt;
            waits.push_back(wait);
            if (wait > 50) {
                slow.emplace_back(sentAt, wait);
                report.note(QStringLiteral("  waited %1 ms at %2 ms").arg(wait, 0, 'f', 1).arg(sentAt, 0, 'f', 0));
            }
            waitingFor = 0;
            nextAt = nowMs() + intervalMs;
        }
        if (xcb_connection_has_error(c))
            return report.fail(QStringLiteral("the X connection broke"));
        // A window made again never answers the old one's ping.
        if (waitingFor != 0 && nowMs() - sentAt > 10000) {
            ++unanswered;
            waitingFor = 0;
            window = XCB_WINDOW_NONE;
        }
    }
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    report.count("windows_found", windowsFound);
    report.count("pings", qint64(waits.size()));
    report.number("max_wait_ms", sorted.empty() ? 0 : sorted.back(), QStringLiteral("ms"));
    report.number("p99_wait_ms", sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100], QStringLiteral("ms"));
    report.count("waits_over_50ms", qint64(slow.size()));
    report.count("waits_over_100ms",
                 std::count_if(slow.cbegin(), slow.cend(), [](const auto &s) { return s.second > 100; }));
    report.count("unanswered_10s", unanswered);
    return report.finish(!waits.empty());
}
