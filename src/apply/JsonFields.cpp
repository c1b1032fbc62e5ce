#include "apply/JsonFields.h"

#include "apply/JsonText.h"

namespace JsonFields {

namespace {
[[noreturn]] void fail(const char *what, const char *expected)
{
    throw JsonFieldError(std::string("\"") + what + "\" is not " + expected);
}
} // namespace

bool isAbsent(const OrderedJson &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

void requireObject(const OrderedJson &value, const char *what)
{
    if (!value.is_object())
        fail(what, "an object");
}

QString textValue(const OrderedJson &value, const char *what)
{
    if (!value.is_string())
        fail(what, "a string");
    return textFromJson(value.get_ref<const std::string &>());
}

qint64 integerValue(const OrderedJson &value, const char *what)
{
    if (!value.is_number_integer())
        fail(what, "an integer");
    return value.get<qint64>();
}

QString text(const OrderedJson &object, const char *key)
{
    return isAbsent(object, key) ? QString() : textValue(object.at(key), key);
}

QByteArray utf8(const OrderedJson &object, const char *key)
{
    if (isAbsent(object, key))
        return {};
    const OrderedJson &value = object.at(key);
    if (!value.is_string())
        fail(key, "a string");
    const std::string &text = value.get_ref<const std::string &>();
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool boolean(const OrderedJson &object, const char *key)
{
    if (isAbsent(object, key))
        return false;
    const OrderedJson &value = object.at(key);
    if (!value.is_boolean())
        fail(key, "a boolean");
    return value.get<bool>();
}

qint64 integer(const OrderedJson &object, const char *key, qint64 fallback)
{
    return isAbsent(object, key) ? fallback : integerValue(object.at(key), key);
}

const OrderedJson &array(const OrderedJson &object, const char *key)
{
    static const OrderedJson s_empty = OrderedJson::array();
    if (isAbsent(object, key))
        return s_empty;
    const OrderedJson &value = object.at(key);
    if (!value.is_array())
        fail(key, "an array");
    return value;
}

QStringList textList(const OrderedJson &object, const char *key)
{
    QStringList list;
    for (const OrderedJson &element : array(object, key))
        list.append(textValue(element, key));
    return list;
}

QList<qint64> integerList(const OrderedJson &object, const char *key)
{
    QList<qint64> list;
    for (const OrderedJson &element : array(object, key))
        list.append(integerValue(element, key));
    return list;
}

OrderedJson fromTextList(const QStringList &list)
{
    OrderedJson array = OrderedJson::array();
    for (const QString &item : list)
        array.push_back(stdstr(item));
    return array;
}

OrderedJson fromIntegerList(const QList<qint64> &list)
{
    OrderedJson array = OrderedJson::array();
    for (qint64 item : list)
        array.push_back(item);
    return array;
}

} // namespace JsonFields
