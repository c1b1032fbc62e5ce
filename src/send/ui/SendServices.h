#pragma once

class QObject;

// Installs the send side at start-up: the senders behind SendActions, the clipboard and the X11
// runner (owned by `owner`).
void installSendServices(QObject *owner);
