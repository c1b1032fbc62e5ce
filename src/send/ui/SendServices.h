#pragma once

class QObject;

// Installs the send side at start-up: the start-up steps (runner channel, shortcut keys), the
// senders behind SendActions, the clipboard, the X11 runner (owned by `owner`) and the shortcut loads of the home's
// start.
void installSendServices(QObject *owner);
