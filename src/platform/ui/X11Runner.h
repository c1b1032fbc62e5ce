#pragma once

#include "platform/ui/ClipboardSnapshot.h"
#include "send/ChannelEndpoint.h"
#include "send/ShortcutKeySettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

struct _XDisplay;
class QSocketNotifier;

// The native window runner on X11: holds the global shortcut keys on its own X connection, makes
// the focused editor copy (XTest) and hands the request to the app over the channel, keeping the
// user's whole clipboard aside (read on a connection of its own, off the UI thread) until the app
// asks for it back. A key another program holds is
// reported to the user. One request at a time, so a second
// key cannot take the first request's copy for the user's clipboard. Off outside X11.
class X11Runner : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSelectedAndAllRestoreMs = 2500;
    static constexpr int kCopyWaitMs = 1000;
    static constexpr int kModifierWaitMs = 600;
    static constexpr int kRegrabWaitMs = 20;
    // How long the clipboard's owner may take over each answer while the user's clipboard is put
    // aside, and how much of it is kept.
    static constexpr int kClipboardAnswerMs = 1000;
    static constexpr qint64 kClipboardKeptBytes = qint64(512) * 1024 * 1024;

    // Where the runner learns the five keys no channel call carries.
    using EntityKeySource = std::function<std::optional<ShortcutKeySettings>()>;

    explicit X11Runner(ChannelEndpoint &endpoint, EntityKeySource entityKeys, QObject *parent = nullptr);
    ~X11Runner() override;

    bool isActive() const { return m_display != nullptr; }
    // Tests on a busy machine give the editor's copy and the clipboard's owner longer to answer.
    void setWaitsForTesting(int copyWaitMs, int clipboardAnswerMs)
    {
        m_copyWaitMs = copyWaitMs;
        m_clipboardAnswerMs = clipboardAnswerMs;
    }
    // The key texts now held, for the log and tests.
    QStringList grabbedKeys() const;

signals:
    void requestFinished();

private:
    enum class Role {
        fileContent,
        folderContent,
        filePath,
        folderPath,
        folderStructure,
        snippet,
        allCode,
        selectedAndAll
    };
    enum class Stage {
        idle,
        awaitingRelease,
        awaitingModifiers,
        awaitingBackup,
        awaitingCopy,
        awaitingReply,
        awaitingRestore
    };

    struct Combo
    {
        unsigned int keycode = 0;
        unsigned int modifiers = 0;
        bool operator==(const Combo &other) const = default;
    };
    struct Binding
    {
        Combo combo;
        Role role;
        QString text;
    };

    void handleCall(const QString &method, const QVariant &arguments, const ChannelEndpoint::Responder &respond);
    void scheduleRegrab();
    void regrab();
    std::optional<Combo> comboFor(const QString &text, bool forGrab) const;

    void readEvents();
    void onKeyPress(unsigned int keycode, unsigned int state);
    void onKeyRelease(unsigned int keycode);
    void waitForModifiers();
    void takeMaterial();
    void copyMaterial();
    void restoreClipboard(const QString &text);
    void sendRequest();
    void onReply(const ChannelReply &reply);
    void setClipboardText(const QString &text);
    void finish();

    bool pressCombo(const Combo &combo);
    QList<unsigned int> heldModifierKeys() const;

    ChannelEndpoint &m_endpoint;
    EntityKeySource m_entityKeys;
    _XDisplay *m_display = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    unsigned int m_numLockMask = 0;

    // Keys handed over by the app.
    QString m_editorFileKey, m_editorFolderKey, m_snippetKey, m_allCodeKey, m_selectedAndAllKey;
    QList<Binding> m_bindings;
    QTimer m_regrabTimer;

    Stage m_stage = Stage::idle;
    Role m_role = Role::fileContent;
    Combo m_pressed;
    qint64 m_timestamp = 0;
    QString m_backup;
    std::optional<ClipboardSnapshot> m_snapshot; // the user's whole clipboard, while a request runs
    quint64 m_request = 0;
    QTimer m_stageTimer;
    QTimer m_modifierPoll;
    int m_modifierPolls = 0;
    QMetaObject::Connection m_copyWatch;
    int m_copyWaitMs = kCopyWaitMs;
    int m_clipboardAnswerMs = kClipboardAnswerMs;
};
