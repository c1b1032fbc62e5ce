#include "PageProbe.h"
#include "BenchSupport.h"
#include "DemoChatRoutes.h"
#include "StandinServer.h"
#include "TickProbe.h"
#include "browser/BrowserTabModel.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PageScript.h"
#include "browser/PageScriptInjector.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/TabPage.h"
#include "browser/ui/TabStrip.h"
#include "browser/ui/WebProfile.h"
#include "browser/ui/WebViewPage.h"
#include "common/AppConfig.h"
#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "page/AnswerHandlers.h"
#include "page/ScriptTarget.h"
#include "send/ClipboardAccess.h"
#include "send/ContentSender.h"
#include "send/FolderContents.h"
#include "send/NativeChannel.h"
#include "send/ui/InsertedEntityBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {
// The probe's own script world: it watches the chat box without touching the page script's.
constexpr quint32 kProbeWorld = QWebEngineScript::UserWorld + 7;
constexpr int kKeys = 20;
constexpr int kKeyTimeoutMs = 15000;
constexpr int kChipsTimeoutMs = 120000;
constexpr int kIdleTimeoutMs = 60000;
constexpr int kIdleWindowMs = 500;
constexpr double kIdleShare = 0.10; // of one processor

// The one tab of the probe, as the browser area's target finds the active tab.
class OneTab : public ScriptTarget
{
public:
    explicit OneTab(WebViewPage *&page) : m_page(page) {}
    bool hasActiveWebView() const override { return m_page != nullptr; }
    void evaluateInActiveTab(const QString &script) override
    {
        if (m_page)
            m_page->evaluate(script);
    }
    bool evaluateInTab(int, const QString &script) override
    {
        evaluateInActiveTab(script);
        return m_page != nullptr;
    }
    int activeTabId() const override { return m_page ? m_page->tabId() : 0; }
    void evaluateInTabThen(int, const QString &script, std::function<void(bool)> taken) override
    {
        if (m_page)
            m_page->evaluateThen(script, std::move(taken));
        else
            taken(false);
    }

private:
    WebViewPage *&m_page;
};

// Runs the event loop until `done` holds or the time is up; false on time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// A script's result in `world`, or an invalid value when the page does not answer in time.
QVariant evaluated(QWebEnginePage *page, const QString &script, quint32 world, int timeoutMs)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, world, [result](const QVariant &v) { *result = v; });
    waitUntil([&] { return result->has_value(); }, timeoutMs);
    return result->value_or(QVariant());
}

// CPU time of a process in milliseconds, from /proc.
qint64 processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / std::max(1L, ticks);
}

qint64 processStatusKb(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The stand-in's demo chat page in a web view with its page script injected, as one tab of the
// browser area; `error` says why it did not load.
struct DemoChat
{
    StandinServer standin;
    FavouritesStore favourites;
    std::unique_ptr<WebViewPage> page;
    QString error;

    DemoChat(OneTab &tab, AnswerHandlers &handlers)
    {
        if (!standin.listen(0)) {
            error = QStringLiteral("cannot start the stand-in service");
            return;
        }
        for (const auto &[name, value] : standin.programSettings())
            AppConfig::setOverride(name, value);
        PageScript::setGenericJSForTesting(QString::fromUtf8(DemoChatRoutes::pageScript()));
        BrowserAreaServices services{favourites};
        services.answerHandlers = &handlers;
        services.insertedEntityBar = [&tab](int, WebViewPage *p) -> QWidget * {
            auto *bar = new InsertedEntityBar(tab, p);
            bar->followPage(p->page());
            return bar;
        };
        page.reset(new WebViewPage(1, QUrl(standin.baseUrl() + QStringLiteral("/demo/chat")), {}, services));
        page->resize(1280, 800);
        page->show();
        page->activateWindow();
        WebViewPage *p = page.get();
        const bool ready =
            waitUntil([p] { return PageBridge::of(p)->injector()->injected(); }, 60000) &&
            evaluated(p->page(), QStringLiteral("!!document.getElementById('prompt')"), kProbeWorld, 10000).toBool();
        if (!ready)
            error = QStringLiteral("the demo chat page did not load");
    }
};

// Counts the chat box's input events, and the frames drawn after them, in the probe's world.
const QString kWatchScript = QStringLiteral(
    "if (!window.__probe) { window.__probe = {typed: 0, framed: 0};"
    " document.addEventListener('input', function () { var n = ++window.__probe.typed;"
    " requestAnimationFrame(function () { window.__probe.framed = Math.max(window.__probe.framed, n); }); }, true); }"
    " 1");
const QString kReadCounters = QStringLiteral("[window.__probe.typed, window.__probe.framed]");
} // namespace

int PageProbe::probeSendToPage(Report &report, const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() && !info.isFile())
        return report.fail(QStringLiteral("not a file or folder: ") + path);
    const BenchSupport::TreeSize input =
        info.isDir() ? BenchSupport::treeSize(path) : BenchSupport::TreeSize{1, info.size()};
    report.text("while", QStringLiteral("the contents of ") + path +
                             QStringLiteral(" are sent into the demo chat page in a web view; then keys are typed "
                                            "into its chat box and one chip is removed"));
    report.count("input_files", input.files);
    report.count("input_bytes", input.bytes, QStringLiteral("bytes"));

    WebViewPage *page = nullptr;
    OneTab tab(page);
    AnswerHandlers noFiles;
    DemoChat chat(tab, noFiles);
    if (!chat.error.isEmpty())
        return report.fail(chat.error);
    page = chat.page.get();
    auto *bar = qobject_cast<InsertedEntityBar *>(page->insertedEntityBar());
    QWebEnginePage *web = page->page();
    evaluated(web, kWatchScript, kProbeWorld, 5000);
    const qint64 pid = web->renderProcessPid();

    bool listed = true;
    const qsizetype expectedChips =
        info.isDir() ? FolderContents::regularFilesUnder(path, &listed).size() : qsizetype(1);
    ClipboardAccess noClipboard;
    NativeChannel noRunner;
    ContentSender sender(tab, noClipboard, noRunner.app());

    TickProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    bool sent = false;
    if (info.isDir())
        sender.sendFolderFilesToChat(path, [&sent] { sent = true; });
    else
        sender.sendFileToChat(path, PressedShortCutKeyPurpose::all, [&sent] { sent = true; });
    waitUntil([&] { return sent; }, kChipsTimeoutMs);
    const double sentMs = double(clock.nsecsElapsed()) / 1e6;
    const bool chipsShown = waitUntil(
        [&] { return bar->model()->entities().size() == expectedChips && bar->allPlaced() && bar->isVisible(); },
        kChipsTimeoutMs);
    const double chipsMs = double(clock.nsecsElapsed()) / 1e6;

    // The page's process is idle once a whole window of time used under a tenth of a processor.
    QElapsedTimer sinceChips;
    sinceChips.start();
    double idleMs = -1;
    qint64 windowStartCpu = processCpuMs(pid);
    qint64 windowStart = 0;
    while (sinceChips.elapsed() < kIdleTimeoutMs) {
        waitUntil([&] { return sinceChips.elapsed() - windowStart >= kIdleWindowMs; }, kIdleWindowMs * 2);
        const qint64 cpu = processCpuMs(pid);
        if (cpu - windowStartCpu < kIdleWindowMs * kIdleShare) {
            idleMs = double(windowStart);
            break;
        }
        windowStartCpu = cpu;
        windowStart = sinceChips.elapsed();
    }

    // Keys typed into the chat box, one at a time: each is timed until a frame after its input.
    QWidget *keys = page->view()->focusProxy();
    evaluated(web, QStringLiteral("document.getElementById('prompt').focus(); 1"), kProbeWorld, kKeyTimeoutMs);
    keys->setFocus();
    std::vector<double> keyMs;
    bool keysTimedOut = false;
    // The page's counters, asked again as soon as each answer comes; `asked` is when the latest
    // answer's question went out.
    struct Counters
    {
        int typed = -1, framed = -1;
        qint64 asked = -1;
        bool pending = false;
    };
    auto latest = std::make_shared<Counters>();
    QElapsedTimer pollClock;
    pollClock.start();
    auto stopped = std::make_shared<bool>(false);
    auto ask = std::make_shared<std::function<void()>>();
    *ask = [web, latest, stopped, ask = std::weak_ptr(ask), clock = &pollClock] {
        if (*stopped || latest->pending)
            return;
        latest->pending = true;
        const qint64 at = clock->nsecsElapsed();
        web->runJavaScript(kReadCounters, kProbeWorld, [web, latest, stopped, ask, at](const QVariant &v) {
            if (*stopped)
                return;
            const QVariantList c = v.toList();
            *latest = Counters{c.value(0).toInt(), c.value(1).toInt(), at, false};
            QTimer::singleShot(1, web, [ask] {
                if (const auto again = ask.lock())
                    (*again)();
            });
        });
    };
    (*ask)();
    // The counters as the page had them after `since` (pollClock time).
    const auto countersAfter = [&](qint64 since, const std::function<bool(const Counters &)> &done, int timeoutMs) {
        return waitUntil([&] { return latest->asked > since && done(*latest); }, timeoutMs);
    };
    const auto counters = [&] {
        const qint64 now = pollClock.nsecsElapsed();
        countersAfter(
            now, [](const Counters &) { return true; }, kKeyTimeoutMs);
        return std::pair<int, int>(latest->typed, latest->framed);
    };
    for (int i = 0; i < kKeys && !keysTimedOut; ++i) {
        const int before = counters().first;
        QElapsedTimer key;
        key.start();
        const qint64 sent = pollClock.nsecsElapsed();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(keys, &press);
        QCoreApplication::sendEvent(keys, &release);
        keysTimedOut = !countersAfter(
            sent, [before](const Counters &c) { return c.framed > before; }, kKeyTimeoutMs);
        keyMs.push_back(double(key.nsecsElapsed()) / 1e6);
        waitUntil([] { return false; }, 30); // a typist's pace, not a burst
    }

    // One chip removed: timed until the chat box has changed and a frame shows it.
    double removeMs = -1;
    bool removed = false;
    if (!bar->model()->entities().isEmpty()) {
        const QString gone = bar->model()->entities().constFirst().path;
        const int before = counters().first;
        QElapsedTimer remove;
        remove.start();
        const qint64 sent = pollClock.nsecsElapsed();
        bar->model()->removeEntity(0);
        if (countersAfter(
                sent, [before](const Counters &c) { return c.framed > before; }, kKeyTimeoutMs))
            removeMs = double(remove.nsecsElapsed()) / 1e6;
        const QString literal = QString::fromUtf8(
            QJsonDocument(QJsonArray{QJsonValue(QStringLiteral("[[") + gone + QStringLiteral("]] is a file."))})
                .toJson(QJsonDocument::Compact));
        removed = evaluated(web,
                            QStringLiteral("(function () { var t = Array.prototype.map.call("
                                           "document.querySelectorAll('#attachments .attachment-text'), "
                                           "function (e) { return e.textContent; });"
                                           " t.push(document.getElementById('prompt').value);"
                                           " return t.join('\\n').indexOf(") +
                                literal.mid(1, literal.size() - 2) + QStringLiteral(") < 0; })()"),
                            kProbeWorld, kKeyTimeoutMs)
                      .toBool();
    }
    probe.stop();
    *stopped = true;

    report.number("sent_ms", sentMs, QStringLiteral("ms"));
    report.flag("chips_shown", chipsShown);
    report.number("chips_shown_ms", chipsMs, QStringLiteral("ms"));
    report.count("chip_count", bar->model()->entities().size() + (removed ? 1 : 0));
    report.number("page_idle_after_chips_ms", idleMs, QStringLiteral("ms"));
    report.number("key_shown_median_ms", median(keyMs), QStringLiteral("ms"));
    report.number("key_shown_max_ms", keyMs.empty() ? -1 : *std::max_element(keyMs.cbegin(), keyMs.cend()),
                  QStringLiteral("ms"));
    report.flag("keys_timed_out", keysTimedOut);
    report.number("chip_removed_ms", removeMs, QStringLiteral("ms"));
    report.flag("chip_removed_from_chat_box", removed);
    report.count("page_rss_kb", processStatusKb(pid, "VmRSS"), QStringLiteral("KiB"));
    report.count("page_peak_rss_kb", processStatusKb(pid, "VmHWM"), QStringLiteral("KiB"));
    probe.report(report);
    return report.finish(chipsShown && !keysTimedOut && removed);
}

int PageProbe::probeAnswerOnPage(Report &report, qint64 files, qint64 fileKb)
{
    report.text("while", QStringLiteral("the demo chat page in a web view posts one finished answer of ") +
                             QString::number(files) + QStringLiteral(" code blocks of ") + QString::number(fileKb) +
                             QStringLiteral(" KB through the page bridge"));
    report.count("files", files);
    report.count("file_kb", fileKb);
    // Takes the answer as the program's applying side would, without writing anything.
    struct Received : AnswerHandlers
    {
        qint64 blocks = -1;
        qint64 chars = 0;
        QFuture<void> autoApplyAnsweredBlocks(const AnswerTab &, const AnswerEvent &event) override
        {
            chars = 0;
            for (const AnswerCodeBlock &block : event.blocks)
                chars += block.targetString.size();
            blocks = event.blocks.size();
            return QtFuture::makeReadyFuture();
        }
    } received;
    WebViewPage *page = nullptr;
    OneTab tab(page);
    DemoChat chat(tab, received);
    if (!chat.error.isEmpty())
        return report.fail(chat.error);
    page = chat.page.get();
    QWebEnginePage *web = page->page();

    // The assistant's answer, made in the page itself as a chat site renders one; the blocks are
    // not laid out, so the page's own drawing does not count.
    const QString answer =
        QStringLiteral(
            "(function (files, lines) {"
            " var body = ('abcdefghij'.repeat(9) + 'klmnopqrs\\n').repeat(lines);"
            " var messages = document.getElementById('messages');"
            " var user = document.createElement('div'); user.className = 'message user';"
            " user.textContent = 'probe'; messages.appendChild(user);"
            " var reply = document.createElement('div'); reply.className = 'message assistant';"
            " for (var i = 0; i < files; i++) {"
            "  var pre = document.createElement('pre'); pre.style.display = 'none';"
            "  var code = document.createElement('code');"
            "  code.textContent = '// [[/probe/file_' + i + '.txt]]\\n' + body + '\\n\\n// [[tavrelune.app]]';"
            "  pre.appendChild(code); reply.appendChild(pre); }"
            " messages.appendChild(reply); reply.className = 'message assistant done'; return 1; })(") +
        QString::number(files) + QLatin1Char(',') + QString::number(std::max<qint64>(1, fileKb * 1024 / 100)) +
        QLatin1Char(')');
    TickProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    web->runJavaScript(answer, QWebEngineScript::MainWorld);
    const bool arrived = waitUntil([&] { return received.blocks >= 0; }, kChipsTimeoutMs);
    const double arrivedMs = double(clock.nsecsElapsed()) / 1e6;
    waitUntil([] { return false; }, 500); // what the receipt sets off
    probe.stop();

    report.flag("answer_arrived", arrived);
    report.number("arrived_ms", arrivedMs, QStringLiteral("ms"));
    report.count("blocks_arrived", received.blocks);
    report.count("chars_arrived", received.chars);
    report.count("page_peak_rss_kb", processStatusKb(web->renderProcessPid(), "VmHWM"), QStringLiteral("KiB"));
    probe.report(report);
    return report.finish(arrived && received.blocks == files);
}

namespace {
// The resident memory of the processes the engine started for pages (this one's descendants: the
// renderers come from the engine's zygote), each counted by its proportional share so shared pages
// are not counted twice.
qint64 childProcessesPssKb()
{
    QHash<qint64, qint64> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 2)
            parentOf.insert(pid, fields[1].toLongLong());
    }
    const qint64 self = ::getpid();
    qint64 total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 up = it.value();
        for (int depth = 0; depth < 16 && up > 1 && up != self; ++depth)
            up = parentOf.value(up, 0);
        if (up != self || it.key() == self)
            continue;
        QFile rollup(QStringLiteral("/proc/") + QString::number(it.key()) + QStringLiteral("/smaps_rollup"));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &row : rollup.readAll().split('\n')) {
            if (row.startsWith("Pss:"))
                total += row.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

// The stand-in service with its demo chat page and the page script it serves, as the program's
// settings name them.
bool serveDemoChat(StandinServer &standin)
{
    if (!standin.listen(0))
        return false;
    for (const auto &[name, value] : standin.programSettings())
        AppConfig::setOverride(name, value);
    PageScript::setGenericJSForTesting(QString::fromUtf8(DemoChatRoutes::pageScript()));
    return true;
}

// A window of the program's size, shown, for the tab area to go in; null when it never shows.
QVBoxLayout *showTabWindow(QWidget &window)
{
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 800);
    window.show();
    if (!waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000))
        return nullptr;
    return column;
}

WebViewPage *webViewOfTab(const BrowserTabManager &manager, int id)
{
    auto *page = qobject_cast<TabPage *>(manager.pageOfTab(id));
    return page ? page->webViewPage() : nullptr;
}
} // namespace

int PageProbe::probePinnedStart(Report &report, qint64 count)
{
    report.text("while", QStringLiteral("a start with ") + QString::number(count) +
                             QStringLiteral(" pinned tabs in real web views, each loading a page the probe serves, "
                                            "until every tab's page has loaded"));
    report.count("tabs", count);
    StandinServer standin;
    if (!serveDemoChat(standin))
        return report.fail(QStringLiteral("cannot start the stand-in service"));
    QByteArray records;
    for (qint64 i = 1; i <= count; ++i) {
        if (!records.isEmpty())
            records += ',';
        records += "{\"id\":" + QByteArray::number(i) + ",\"url\":\"" + standin.baseUrl().toUtf8() +
                   "/demo/chat?tab=" + QByteArray::number(i) + "\",\"label\":\"L" + QByteArray::number(i) +
                   "\",\"pinned\":true}";
    }
    if (!JsonFile::writeBytes(DataFolder::file(QStringLiteral("pinned_tabs.json")),
                              "{\"pinnedTabs\":[" + records + "]}")
             .succeeded(nullptr))
        return report.fail(QStringLiteral("cannot write the pinned tabs"));

    // As the program does, the engine starts before the window shows.
    QElapsedTimer engineStart;
    engineStart.start();
    WebProfile::shared();
    PageBridge::prepare();
    report.number("engine_start_before_window_ms", double(engineStart.nsecsElapsed()) / 1e6, QStringLiteral("ms"));
    const qint64 mainBeforeKb = processStatusKb(::getpid(), "VmRSS");
    const qint64 childrenBeforeKb = childProcessesPssKb();

    FavouritesStore favourites;
    AnswerHandlers handlers;
    BrowserAreaServices services{favourites};
    services.answerHandlers = &handlers;
    std::unique_ptr<BrowserTabManager> manager;
    TickProbe probe;
    QElapsedTimer clock;
    double firstTabMs = -1;
    double firstPageLoadedMs = -1;
    double allTabsMs = -1;
    double allPagesBuiltMs = -1;
    double engineStartBusyMs = -1;
    double buildBusyMs = -1;
    // The engine starts with the first tab's page: what comes after it is what the tabs add.
    qint64 mainAtFirstKb = -1;
    qint64 pagesAtFirst = 0;
    // As in the program, the window is up (the account page showed) when the home's tabs come.
    QWidget window;
    QVBoxLayout *column = showTabWindow(window);
    if (!column)
        return report.fail(QStringLiteral("the window was never shown"));
    waitUntil([] { return false; }, 200); // its first paint
    probe.start();
    clock.start();
    manager = std::make_unique<BrowserTabManager>(services);
    column->addWidget(manager.get());
    BrowserTabModel *model = manager->model();
    const auto webViewOf = [&](int id) { return webViewOfTab(*manager, id); };
    const auto loadedTabs = [&] {
        qint64 loaded = 0;
        for (const BrowserTab &tab : model->tabs()) {
            auto *page = qobject_cast<TabPage *>(manager->pageOfTab(tab.id));
            WebViewPage *web = page ? page->webViewPage() : nullptr;
            if (web && web->progress() >= 1.0 && !web->currentUrl().isEmpty())
                ++loaded;
        }
        return loaded;
    };
    const bool started = waitUntil(
        [&] {
            if (firstTabMs < 0 && !model->tabs().isEmpty()) {
                firstTabMs = double(clock.nsecsElapsed()) / 1e6;
                // The tab area made and shown, before any tab: the program does that as its home is built.
                buildBusyMs = probe.takeStepBusyMs();
            }
            // The engine starts with the first page: its first load ends what that start holds.
            WebViewPage *first =
                firstPageLoadedMs < 0 && !model->tabs().isEmpty() ? webViewOf(model->tabs().constFirst().id) : nullptr;
            if (first && first->progress() >= 1.0) {
                firstPageLoadedMs = double(clock.nsecsElapsed()) / 1e6;
                engineStartBusyMs = probe.takeStepBusyMs();
                mainAtFirstKb = processStatusKb(::getpid(), "VmRSS");
                pagesAtFirst = std::count_if(model->tabs().cbegin(), model->tabs().cend(),
                                             [&](const BrowserTab &tab) { return manager->pageOfTab(tab.id); });
            }
            const bool all = !model->isLoading() && model->tabs().size() == count + 1 && model->spareTab().has_value();
            if (all && allTabsMs < 0)
                allTabsMs = double(clock.nsecsElapsed()) / 1e6;
            if (all && allPagesBuiltMs < 0 &&
                std::none_of(model->tabs().cbegin(), model->tabs().cend(),
                             [&](const BrowserTab &tab) { return manager->isWaitingForPage(tab.id); }))
                allPagesBuiltMs = double(clock.nsecsElapsed()) / 1e6;
            return all && loadedTabs() >= count;
        },
        300000);
    const double loadedMs = double(clock.nsecsElapsed()) / 1e6;
    waitUntil([] { return false; }, 500); // what the last load sets off
    probe.stop();
    waitUntil([] { return false; }, 2000);
    const qint64 mainAfterKb = processStatusKb(::getpid(), "VmRSS");
    const qint64 childrenAfterKb = childProcessesPssKb();

    const double afterStartBusyMs = probe.takeStepBusyMs();
    report.number("first_tab_after_ms", firstTabMs, QStringLiteral("ms"));
    report.number("first_page_loaded_after_ms", firstPageLoadedMs, QStringLiteral("ms"));
    report.number("all_tabs_after_ms", allTabsMs, QStringLiteral("ms"));
    report.number("all_pages_made_after_ms", allPagesBuiltMs, QStringLiteral("ms"));
    report.number("all_pages_loaded_after_ms", loadedMs, QStringLiteral("ms"));
    report.count("pages_loaded", loadedTabs());
    report.count("main_rss_before_kb", mainBeforeKb, QStringLiteral("KiB"));
    report.count("main_rss_after_kb", mainAfterKb, QStringLiteral("KiB"));
    report.count("main_rss_first_page_kb", mainAtFirstKb, QStringLiteral("KiB"));
    report.count("main_kb_per_tab",
                 count > pagesAtFirst && mainAtFirstKb >= 0 ? (mainAfterKb - mainAtFirstKb) / (count - pagesAtFirst)
                                                            : 0,
                 QStringLiteral("KiB"));
    report.count("page_processes_pss_kb", childrenAfterKb, QStringLiteral("KiB"));
    report.count("page_processes_kb_per_tab", count > 0 ? (childrenAfterKb - childrenBeforeKb) / count : 0,
                 QStringLiteral("KiB"));
    probe.report(report);
    // The tab area's own making, the engine's first page, and the longest stretch of the rest.
    report.number("tab_area_built_max_busy_ms", buildBusyMs, QStringLiteral("ms"));
    report.number("engine_start_max_busy_ms", engineStartBusyMs, QStringLiteral("ms"));
    report.number("after_first_page_max_busy_ms", afterStartBusyMs, QStringLiteral("ms"));
    const bool whole = started && model->tabs().size() == count + 1;
    manager.reset();
    return report.finish(whole);
}

namespace {
double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

qint64 mainRssKb()
{
    return processStatusKb(::getpid(), "VmRSS");
}
} // namespace

int PageProbe::probeTabPages(Report &report, qint64 count)
{
    report.text("while", QStringLiteral("\"+\" opens ") + QString::number(count) +
                             QStringLiteral(" tabs, each showing the demo chat page in a real web view; then every tab "
                                            "is shown again by Ctrl+Tab; then the opened tabs are closed"));
    report.count("tabs", count);
    StandinServer standin;
    if (!serveDemoChat(standin))
        return report.fail(QStringLiteral("cannot start the stand-in service"));
    // New tabs open the chat page, as for a user who set it as the default address.
    if (!DefaultUrlStore::setDefaultUrl(standin.baseUrl() + QStringLiteral("/demo/chat")))
        return report.fail(QStringLiteral("cannot set the default address"));
    WebProfile::shared();
    PageBridge::prepare();

    FavouritesStore favourites;
    AnswerHandlers handlers;
    BrowserAreaServices services{favourites};
    services.answerHandlers = &handlers;
    QWidget window;
    QVBoxLayout *column = showTabWindow(window);
    if (!column)
        return report.fail(QStringLiteral("the window was never shown"));
    auto manager = std::make_unique<BrowserTabManager>(services);
    column->addWidget(manager.get());
    BrowserTabModel *model = manager->model();
    const auto webViewOf = [&](int id) { return webViewOfTab(*manager, id); };
    // The spare's page has loaded: the next "+" takes a page that is ready, as a user's does.
    const auto spareReady = [&] {
        if (model->isLoading() || !model->spareTab())
            return false;
        WebViewPage *web = webViewOf(model->spareTab()->id);
        return web && web->progress() >= 1.0;
    };
    if (!waitUntil(spareReady, 60000))
        return report.fail(QStringLiteral("the first tabs did not come"));
    waitUntil([] { return false; }, 1000);
    const QList<int> startIds = model->tabIds();
    const qint64 beforeKb = mainRssKb();

    TickProbe probe;
    probe.start();
    QElapsedTimer clock;
    std::vector<double> openBusy, openGap, openShownMs, spareBusy, switchBusy, switchGap;
    bool opened = true;
    for (qint64 i = 0; i < count && opened; ++i) {
        probe.takeStepBusyMs();
        probe.takeStepGapMs();
        clock.start();
        manager->tabStrip()->addButton()->click();
        const int id = model->tabs().constLast().id;
        opened = waitUntil(
            [&] {
                WebViewPage *web = webViewOf(id);
                return model->currentTabId() == id && manager->shownPage() == manager->pageOfTab(id) && web &&
                       web->progress() >= 1.0 && web->view()->isVisible();
            },
            30000);
        openShownMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        waitUntil([] { return false; }, 300); // the page's first frames on screen
        openBusy.push_back(probe.takeStepBusyMs());
        openGap.push_back(probe.takeStepGapMs());
        // The next spare is built a moment later: its own cost, apart from the click's.
        opened = opened && waitUntil(spareReady, 30000);
        waitUntil([] { return false; }, 200);
        spareBusy.push_back(probe.takeStepBusyMs());
    }
    const qint64 openedKb = mainRssKb();
    // Every tab is shown once more, as Ctrl+Tab does.
    for (qsizetype i = 0; i < model->tabs().size() && opened; ++i) {
        probe.takeStepBusyMs();
        probe.takeStepGapMs();
        manager->selectNeighbourTab(1);
        waitUntil([] { return false; }, 250);
        switchBusy.push_back(probe.takeStepBusyMs());
        switchGap.push_back(probe.takeStepGapMs());
    }
    const qint64 shownKb = mainRssKb();
    // What the tabs keep once they have stayed hidden a while.
    waitUntil([] { return false; }, 15000);
    const qint64 hiddenKb = mainRssKb();
    probe.takeStepBusyMs();
    for (const int id : model->tabIds()) {
        if (!startIds.contains(id))
            model->closeTab(id);
    }
    waitUntil([] { return false; }, 3000);
    const double closeBusy = probe.takeStepBusyMs();
    probe.stop();
    const qint64 closedKb = mainRssKb();

    const qint64 n = std::max<qint64>(1, qint64(openBusy.size()));
    report.number("open_max_busy_ms", largest(openBusy), QStringLiteral("ms"));
    report.number("open_median_busy_ms", median(openBusy), QStringLiteral("ms"));
    report.number("open_max_gap_ms", largest(openGap), QStringLiteral("ms"));
    report.number("open_median_gap_ms", median(openGap), QStringLiteral("ms"));
    report.number("open_shown_median_ms", median(openShownMs), QStringLiteral("ms"));
    report.number("spare_max_busy_ms", largest(spareBusy), QStringLiteral("ms"));
    report.number("switch_max_busy_ms", largest(switchBusy), QStringLiteral("ms"));
    report.number("switch_median_busy_ms", median(switchBusy), QStringLiteral("ms"));
    report.number("switch_max_gap_ms", largest(switchGap), QStringLiteral("ms"));
    report.number("close_max_busy_ms", closeBusy, QStringLiteral("ms"));
    report.count("main_rss_before_kb", beforeKb, QStringLiteral("KiB"));
    report.count("main_rss_opened_kb", openedKb, QStringLiteral("KiB"));
    report.count("main_rss_all_shown_kb", shownKb, QStringLiteral("KiB"));
    report.count("main_rss_hidden_kb", hiddenKb, QStringLiteral("KiB"));
    report.count("main_rss_closed_kb", closedKb, QStringLiteral("KiB"));
    report.count("main_kb_per_shown_tab", (shownKb - beforeKb) / n, QStringLiteral("KiB"));
    report.count("main_kb_per_hidden_tab", (hiddenKb - beforeKb) / n, QStringLiteral("KiB"));
    report.count("main_kb_given_back_per_closed_tab", (hiddenKb - closedKb) / n, QStringLiteral("KiB"));
    probe.report(report);
    const bool whole = opened && qint64(openBusy.size()) == count;
    manager.reset();
    return report.finish(whole);
}
