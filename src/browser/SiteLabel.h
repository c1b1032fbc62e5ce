#pragma once

#include <QString>
#include <QtGlobal>

// How an address is named when it has no picture of its own: its host without "www.", and a
// letter with a colour for the avatar.
namespace SiteLabel {

// The host without one leading "www."; the address itself when it cannot be parsed; "" without a host.
QString hostLabel(const QString &address);
// The first character of that host, upper-cased; "?" when there is none.
QString hostInitial(const QString &address);
// An opaque ARGB colour picked by the initial.
quint32 avatarColourFor(const QString &address);

} // namespace SiteLabel
