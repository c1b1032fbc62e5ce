#include "platform/ui/X11Runner.h"

#include "common/LogCategories.h"
#include "send/ShortcutPicker.h"
#include "shell/Translate.h"
#include "shell/ui/SnackBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QtConcurrent>
#include <chrono>

// Xlib last: its macros (None, Bool, KeyPress, ...) would clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
// Xlib's default error handler ends the process; our own requests are checked while this trap is
// set, and other connections' errors go to whoever handled them before.
XErrorHandler s_previousHandler = nullptr;
Display *s_trapDisplay = nullptr;
int s_trappedError = 0;

int trapErrors(Display *display, XErrorEvent *error)
{
    if (display == s_trapDisplay) {
        if (!s_trappedError)
            s_trappedError = error->error_code;
        return 0;
    }
    return s_previousHandler ? s_previousHandler(display, error) : 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display)
    {
        s_trapDisplay = display;
        s_trappedError = 0;
        s_previousHandler = XSetErrorHandler(trapErrors);
    }
    // The error code of the first failed request since the trap was set, 0 when none failed.
    int finish()
    {
        XSync(s_trapDisplay, False);
        XSetErrorHandler(s_previousHandler);
        s_trapDisplay = nullptr;
        return s_trappedError;
    }
};

const QString kSelectionCopyKey = QStringLiteral("Ctrl + C");
constexpr unsigned int kChosenModifiers = ControlMask | Mod1Mask | ShiftMask;

KeySym keysymOf(const QString &key)
{
    if (key.size() == 1) {
        const char16_t c = key.at(0).toLower().unicode();
        if (c >= u'a' && c <= u'z')
            return XK_a + (c - u'a');
        if (c >= u'0' && c <= u'9')
            return XK_0 + (c - u'0');
        static const QHash<char16_t, KeySym> symbols{
            {u'`', XK_grave},        {u'-', XK_minus},      {u'=', XK_equal},     {u'[', XK_bracketleft},
            {u']', XK_bracketright}, {u'\\', XK_backslash}, {u';', XK_semicolon}, {u'\'', XK_apostrophe},
            {u',', XK_comma},        {u'.', XK_period},     {u'/', XK_slash},
        };
        return symbols.value(c, NoSymbol);
    }
    const int index = ShortcutPicker::functionKeys().indexOf(key);
    return index >= 0 ? KeySym(XK_F1 + index) : KeySym(NoSymbol);
}

qint64 nowNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

X11Runner::X11Runner(ChannelEndpoint &endpoint, EntityKeySource entityKeys, QObject *parent)
    : QObject(parent), m_endpoint(endpoint), m_entityKeys(std::move(entityKeys))
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        qCWarning(lcPlatform).noquote() << QStringLiteral(
                                               "Global shortcut keys are off: they need an X11 session (platform ") +
                                               QGuiApplication::platformName() + QLatin1Char(')');
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    m_display = XOpenDisplay(nullptr);
    if (!m_display || !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        qCWarning(lcPlatform).noquote() << QStringLiteral(
            "Global shortcut keys are off: no X display with the XTest extension");
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
        return;
    }
    // Without detectable auto-repeat a held key would look like many presses.
    XkbSetDetectableAutoRepeat(m_display, True, nullptr);

    if (XModifierKeymap *map = XGetModifierMapping(m_display)) {
        const KeyCode numLock = XKeysymToKeycode(m_display, XK_Num_Lock);
        for (int mod = 0; mod < 8; ++mod) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (numLock && map->modifiermap[mod * map->max_keypermod + k] == numLock)
                    m_numLockMask = 1u << mod;
            }
        }
        XFreeModifiermap(map);
    }

    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Runner::readEvents);

    m_stageTimer.setSingleShot(true);
    connect(&m_stageTimer, &QTimer::timeout, this, [this] {
        switch (m_stage) {
        case Stage::awaitingRelease:
            waitForModifiers();
            break;
        case Stage::awaitingCopy:
            sendRequest();
            break;
        case Stage::awaitingRestore:
            // The app never matched a saved file: the user's clipboard goes back all the same.
            restoreClipboard(m_backup);
            finish();
            break;
        default:
            break;
        }
    });
    m_regrabTimer.setSingleShot(true);
    connect(&m_regrabTimer, &QTimer::timeout, this, &X11Runner::regrab);
    m_modifierPoll.setInterval(15);
    connect(&m_modifierPoll, &QTimer::timeout, this, &X11Runner::waitForModifiers);

    m_endpoint.setMethodCallHandler(
        [this](const QString &method, const QVariant &arguments, const ChannelEndpoint::Responder &respond) {
            handleCall(method, arguments, respond);
        });
}

X11Runner::~X11Runner()
{
    if (!m_display)
        return;
    m_endpoint.setMethodCallHandler({});
    ErrorTrap trap(m_display);
    XUngrabKey(m_display, AnyKey, AnyModifier, DefaultRootWindow(m_display));
    trap.finish();
    XCloseDisplay(m_display);
}

QStringList X11Runner::grabbedKeys() const
{
    QStringList keys;
    for (const Binding &binding : m_bindings)
        keys.append(binding.text);
    return keys;
}

void X11Runner::handleCall(const QString &method, const QVariant &arguments, const ChannelEndpoint::Responder &respond)
{
    const QVariantMap map = arguments.toMap();
    if (method == QLatin1String("restoreClipboard")) {
        const QVariant content = map.value(QStringLiteral("content"));
        if (content.typeId() != QMetaType::QString) {
            respond(ChannelReply::failure(QStringLiteral("invalid-arguments"), QStringLiteral("content must be text")));
            return;
        }
        restoreClipboard(content.toString());
        respond(ChannelReply::ok());
        if (m_stage == Stage::awaitingRestore)
            finish();
        return;
    }

    QString *key = nullptr;
    if (method == QLatin1String("updateFileShortcut"))
        key = &m_editorFileKey;
    else if (method == QLatin1String("updateFolderShortcut"))
        key = &m_editorFolderKey;
    else if (method == QLatin1String("updateSnippetShortcut"))
        key = &m_snippetKey;
    else if (method == QLatin1String("updateAllCodeShortcut"))
        key = &m_allCodeKey;
    else if (method == QLatin1String("updateSelectedAndAllCodeShortcut"))
        key = &m_selectedAndAllKey;
    if (!key) {
        respond(ChannelReply::missing());
        return;
    }
    const QVariant shortcut = map.value(QStringLiteral("shortcut"));
    if (shortcut.typeId() != QMetaType::QString) {
        respond(ChannelReply::failure(QStringLiteral("invalid-arguments"), QStringLiteral("shortcut must be text")));
        return;
    }
    *key = shortcut.toString();
    scheduleRegrab();
    respond(ChannelReply::ok());
}

void X11Runner::scheduleRegrab()
{
    // The five updates come one after another; grab once they are in, so a key another program
    // holds is reported once.
    m_regrabTimer.start(kRegrabWaitMs);
}

std::optional<X11Runner::Combo> X11Runner::comboFor(const QString &text, bool forGrab) const
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    ShortcutPicker picker;
    picker.parseShortcutText(text);
    const QString key = picker.functionKey ? *picker.functionKey : picker.symbolKey.value_or(QString());
    Combo combo;
    if (picker.ctrl)
        combo.modifiers |= ControlMask;
    if (picker.alt)
        combo.modifiers |= Mod1Mask;
    if (picker.shift)
        combo.modifiers |= ShiftMask;
    // A key without Ctrl, Alt or Shift would be taken from every program; only F1 to F12 may be.
    if (forGrab && !combo.modifiers && !ShortcutPicker::functionKeys().contains(key)) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("Refused to hold a key without Ctrl, Alt or Shift: ") + text;
        return std::nullopt;
    }
    const KeySym sym = keysymOf(key);
    combo.keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
    if (!combo.keycode) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("No key on this keyboard for: ") + text;
        return std::nullopt;
    }
    return combo;
}

void X11Runner::regrab()
{
    const Window root = DefaultRootWindow(m_display);
    ErrorTrap ungrab(m_display);
    for (const Binding &binding : std::as_const(m_bindings))
        XUngrabKey(m_display, int(binding.combo.keycode), AnyModifier, root);
    ungrab.finish();
    m_bindings.clear();

    const std::optional<ShortcutKeySettings> keys = m_entityKeys ? m_entityKeys() : std::nullopt;
    QList<QPair<Role, QString>> wanted;
    if (keys) {
        wanted = {{Role::fileContent, keys->preferredFileContentShortcut},
                  {Role::folderContent, keys->preferredFolderContentShortcut},
                  {Role::filePath, keys->preferredFilePathShortcut},
                  {Role::folderPath, keys->preferredFolderPathShortcut},
                  {Role::folderStructure, keys->preferredFolderStructureShortcut}};
    }
    wanted.append(
        {{Role::snippet, m_snippetKey}, {Role::allCode, m_allCodeKey}, {Role::selectedAndAll, m_selectedAndAllKey}});

    QStringList refused;
    // Caps Lock and Num Lock must not stop a key from working.
    const unsigned int locks[] = {0, LockMask, m_numLockMask, LockMask | m_numLockMask};
    for (const auto &[role, text] : wanted) {
        const std::optional<Combo> combo = comboFor(text, true);
        if (!combo)
            continue;
        const bool taken = std::any_of(m_bindings.cbegin(), m_bindings.cend(),
                                       [&combo](const Binding &b) { return b.combo == *combo; });
        if (taken)
            continue; // the first role with a key keeps it
        ErrorTrap grab(m_display);
        for (unsigned int lock : locks)
            XGrabKey(m_display, int(combo->keycode), combo->modifiers | lock, root, False, GrabModeAsync,
                     GrabModeAsync);
        if (const int error = grab.finish()) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("Another program holds the key ") + text;
            if (error == BadAccess && !refused.contains(text))
                refused.append(text);
            ErrorTrap undo(m_display);
            for (unsigned int lock : locks)
                XUngrabKey(m_display, int(combo->keycode), combo->modifiers | lock, root);
            undo.finish();
            continue;
        }
        m_bindings.append({*combo, role, text});
    }
    if (!refused.isEmpty())
        showErrorSnackBar(translateWith(
            QStringLiteral("Another program already uses the shortcut key %s. Please choose another key."),
            {{QStringLiteral("%s"), refused.join(QStringLiteral(", "))}}));
    readEvents();
}

void X11Runner::readEvents()
{
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress)
            onKeyPress(event.xkey.keycode, event.xkey.state);
        else if (event.type == KeyRelease)
            onKeyRelease(event.xkey.keycode);
    }
}

void X11Runner::onKeyPress(unsigned int keycode, unsigned int state)
{
    const Combo combo{keycode, state & kChosenModifiers};
    const auto binding =
        std::find_if(m_bindings.cbegin(), m_bindings.cend(), [&combo](const Binding &b) { return b.combo == combo; });
    if (binding == m_bindings.cend())
        return;
    if (m_stage != Stage::idle) {
        qCDebug(lcPlatform).noquote() << QStringLiteral("Shortcut key ignored while a request runs: ") + binding->text;
        return;
    }
    m_role = binding->role;
    m_pressed = combo;
    m_timestamp = nowNanoseconds();
    m_stage = Stage::awaitingRelease;
    // The release ends the key's grab; should it never come, go on anyway.
    m_stageTimer.start(kModifierWaitMs);
}

void X11Runner::onKeyRelease(unsigned int keycode)
{
    if (m_stage == Stage::awaitingRelease && keycode == m_pressed.keycode) {
        m_stageTimer.stop();
        waitForModifiers();
    }
}

QList<unsigned int> X11Runner::heldModifierKeys() const
{
    QList<unsigned int> held;
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    if (XModifierKeymap *map = XGetModifierMapping(m_display)) {
        for (int mod : {ShiftMapIndex, ControlMapIndex, Mod1MapIndex}) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
                if (code && (keys[code / 8] & (1 << (code % 8))) && !held.contains(code))
                    held.append(code);
            }
        }
        XFreeModifiermap(map);
    }
    return held;
}

void X11Runner::waitForModifiers()
{
    if (m_stage == Stage::awaitingRelease) {
        m_stage = Stage::awaitingModifiers;
        m_modifierPolls = 0;
        m_modifierPoll.start();
    }
    if (m_stage != Stage::awaitingModifiers)
        return;
    const QList<unsigned int> held = heldModifierKeys();
    // The editor must see only the copy keys, not the user's Alt or Ctrl still down.
    if (!held.isEmpty() && ++m_modifierPolls * m_modifierPoll.interval() < kModifierWaitMs)
        return;
    m_modifierPoll.stop();
    if (!held.isEmpty()) {
        ErrorTrap trap(m_display);
        for (unsigned int code : held)
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        trap.finish();
    }
    takeMaterial();
}

void X11Runner::takeMaterial()
{
    m_stage = Stage::awaitingBackup;
    const quint64 request = ++m_request;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard()) {
        // Ours: no owner to ask.
        m_snapshot = ClipboardSnapshot::of(clipboard->mimeData(QClipboard::Clipboard));
        m_backup = m_snapshot->text();
        copyMaterial();
        return;
    }
    // Another program's: asking it on the UI thread would freeze the window for as long as it
    // takes to answer, or for ever.
    QtConcurrent::run([answerMs = m_clipboardAnswerMs] {
        return ClipboardSnapshot::readX11(answerMs, kClipboardKeptBytes);
    }).then(this, [this, request](const ClipboardSnapshot &snapshot) {
        if (m_stage != Stage::awaitingBackup || request != m_request)
            return;
        if (!snapshot.complete)
            qCWarning(lcPlatform).noquote() << QStringLiteral(
                "The clipboard could not be kept whole: its owner did not answer in time, or it was too big");
        m_snapshot = snapshot;
        m_backup = snapshot.text();
        copyMaterial();
    });
}

void X11Runner::copyMaterial()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    QString copyKey;
    switch (m_role) {
    case Role::fileContent:
    case Role::filePath:
        copyKey = m_editorFileKey;
        break;
    case Role::folderContent:
    case Role::folderPath:
    case Role::folderStructure:
        copyKey = m_editorFolderKey;
        break;
    case Role::snippet:
    case Role::selectedAndAll:
        copyKey = kSelectionCopyKey;
        break;
    case Role::allCode:
        break; // the material is the file saved next
    }
    const std::optional<Combo> combo = comboFor(copyKey, false);
    if (!combo) {
        sendRequest();
        return;
    }
    // Cleared first, so whatever appears next is the editor's copy.
    clipboard->clear(QClipboard::Clipboard);
    m_stage = Stage::awaitingCopy;
    const quint64 request = m_request;
    m_copyWatch = connect(clipboard, &QClipboard::dataChanged, this, [this, request] {
        // The owner's change to nobody after the clear is reported too; wait for the copy itself.
        if (QGuiApplication::clipboard()->ownsClipboard())
            return;
        // Asked off the UI thread: an editor that never answers must not freeze the window. Without
        // an answer the copy wait runs out and the request goes all the same.
        QtConcurrent::run([copyWaitMs = m_copyWaitMs] {
            return ClipboardSnapshot::readX11Text(copyWaitMs, kClipboardKeptBytes);
        }).then(this, [this, request](const ClipboardSnapshot &copy) {
            if (m_stage == Stage::awaitingCopy && request == m_request && !copy.text().isEmpty())
                sendRequest();
        });
    });
    m_stageTimer.start(m_copyWaitMs);
    if (!pressCombo(*combo))
        sendRequest();
}

bool X11Runner::pressCombo(const Combo &combo)
{
    QList<unsigned int> modifiers;
    if (combo.modifiers & ControlMask)
        modifiers.append(XKeysymToKeycode(m_display, XK_Control_L));
    if (combo.modifiers & Mod1Mask)
        modifiers.append(XKeysymToKeycode(m_display, XK_Alt_L));
    if (combo.modifiers & ShiftMask)
        modifiers.append(XKeysymToKeycode(m_display, XK_Shift_L));
    ErrorTrap trap(m_display);
    for (unsigned int code : modifiers)
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, combo.keycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, combo.keycode, False, CurrentTime);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    const bool ok = trap.finish() == 0;
    if (!ok)
        qCWarning(lcPlatform).noquote() << QStringLiteral("Could not press the editor's copy keys");
    return ok;
}

void X11Runner::sendRequest()
{
    if (m_stage == Stage::awaitingReply)
        return;
    disconnect(m_copyWatch);
    m_stageTimer.stop();
    m_stage = Stage::awaitingReply;

    QString method;
    QVariantMap arguments{{QStringLiteral("backupContent"), m_backup}};
    switch (m_role) {
    case Role::fileContent:
    case Role::folderContent:
        method = QStringLiteral("userWannaSendEntityContent");
        break;
    case Role::filePath:
    case Role::folderPath:
        method = QStringLiteral("userWannaSendEntityPath");
        break;
    case Role::folderStructure:
        method = QStringLiteral("userWannaSendFolderStructure");
        break;
    case Role::snippet:
        method = QStringLiteral("sendSnippetsCode");
        break;
    case Role::allCode:
        method = QStringLiteral("sendAllCode");
        break;
    case Role::selectedAndAll:
        method = QStringLiteral("sendSelectedAndAllCode");
        break;
    }
    if (m_role == Role::snippet || m_role == Role::allCode || m_role == Role::selectedAndAll)
        arguments.insert(QStringLiteral("timestamp"), m_timestamp);
    m_endpoint.invokeMethod(method, arguments, [this](const ChannelReply &reply) { onReply(reply); });
}

void X11Runner::onReply(const ChannelReply &reply)
{
    if (m_stage != Stage::awaitingReply)
        return;
    if (!reply.isSuccess()) {
        // The app will not give the text back; the runner does.
        qCWarning(lcPlatform).noquote() << QStringLiteral("The app refused a shortcut request: ") + reply.errorMessage;
        restoreClipboard(m_backup);
        finish();
        return;
    }
    if (m_role == Role::selectedAndAll) {
        m_stage = Stage::awaitingRestore;
        m_stageTimer.start(kSelectedAndAllRestoreMs);
        return;
    }
    finish();
}

void X11Runner::restoreClipboard(const QString &text)
{
    // The app gives back the text it was handed; what goes back is everything that was put aside
    // with it. Setting data only takes the clipboard over: nothing waits on another program.
    if (m_snapshot && (text.constData() == m_backup.constData() || text == m_backup))
        QGuiApplication::clipboard()->setMimeData(m_snapshot->toMimeData(), QClipboard::Clipboard);
    else
        setClipboardText(text);
}

void X11Runner::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void X11Runner::finish()
{
    m_stageTimer.stop();
    m_modifierPoll.stop();
    disconnect(m_copyWatch);
    m_stage = Stage::idle;
    m_backup.clear();
    m_snapshot.reset();
    emit requestFinished();
}
