#pragma once

#include "common/JsonFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Readers for the fields of our stored objects: a missing or null field gives the default, a
// field of another JSON type throws JsonFieldError, which makes the whole file unreadable.
class JsonFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace JsonFields {

// True when the field is missing or null.
bool isAbsent(const OrderedJson &object, const char *key);
// The object itself must be a JSON object.
void requireObject(const OrderedJson &value, const char *what);

QString text(const OrderedJson &object, const char *key);
// The same text as the UTF-8 it is stored in.
QByteArray utf8(const OrderedJson &object, const char *key);
bool boolean(const OrderedJson &object, const char *key);
qint64 integer(const OrderedJson &object, const char *key, qint64 fallback);
// The array at `key`; an empty one when the field is missing or null.
const OrderedJson &array(const OrderedJson &object, const char *key);
QStringList textList(const OrderedJson &object, const char *key);
QList<qint64> integerList(const OrderedJson &object, const char *key);

QString textValue(const OrderedJson &value, const char *what);
qint64 integerValue(const OrderedJson &value, const char *what);

OrderedJson fromTextList(const QStringList &list);
OrderedJson fromIntegerList(const QList<qint64> &list);

} // namespace JsonFields
