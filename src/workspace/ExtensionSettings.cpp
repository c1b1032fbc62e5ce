#include "workspace/ExtensionSettings.h"

#include <stdexcept>

namespace {

QStringList readList(const OrderedJson &json, const char *key)
{
    QStringList list;
    const auto it = json.find(key);
    if (it == json.end())
        return list;
    if (!it->is_array())
        throw std::runtime_error(std::string("\"") + key + "\" must be a list of texts");
    for (const OrderedJson &element : *it) {
        if (!element.is_string())
            throw std::runtime_error(std::string("\"") + key + "\" must be a list of texts");
        list.append(qstr(element.get<std::string>()));
    }
    return list;
}

OrderedJson writeList(const QStringList &list)
{
    OrderedJson out = OrderedJson::array();
    for (const QString &entry : list)
        out.push_back(stdstr(entry));
    return out;
}

} // namespace

const QStringList &ExtensionSettings::defaultAllowedExtensions()
{
    static const QStringList s_allowed =
        QStringLiteral(
            "ada adb ads applescript asm asp aspx astro awk bash bat build c cfg cl clj cljs cmake cmd cob cobol conf "
            "cpp cpy cs css csv dart dockerfile docx el env erl ex exs f f90 f95 fish fortran go gql gradle graphql "
            "groovy h hpp hs htm html ini java js json jsonl jsp jsx kt kts less liquid lisp lock lua m makefile "
            "markdown md mm mojo nim pas pdf perl php pl plsql pm pp properties ps1 py r rb rs s sass scala scm scss "
            "sh sql ss svelte svg swift tcl toml ts tsv tsx txt v vbs vue wasm xhtml xlsx xml yaml yml zig zsh")
            .split(QLatin1Char(' '));
    return s_allowed;
}

const QStringList &ExtensionSettings::defaultBannedExtensions()
{
    static const QStringList s_banned = {QStringLiteral("exe"), QStringLiteral("dll"), QStringLiteral("sys"),
                                         QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("so"),
                                         QStringLiteral("bin"), QStringLiteral("elf"), QStringLiteral("deb"),
                                         QStringLiteral("rpm"), QStringLiteral("tmp"), QStringLiteral("bak"),
                                         QStringLiteral("#")};
    return s_banned;
}

ExtensionSettings ExtensionSettings::defaults()
{
    return {defaultAllowedExtensions(), defaultBannedExtensions(), ScrollToFileExtensionMode::onlyAllow};
}

ExtensionSettings ExtensionSettings::fromJson(const OrderedJson &json)
{
    if (!json.is_object())
        throw std::runtime_error("the extension settings must be an object");
    ExtensionSettings s;
    s.allowedExtensions = readList(json, "allowedExtensions");
    s.bannedExtensions = readList(json, "bannedExtensions");
    const auto mode = json.find("mode");
    if (mode != json.end() && mode->is_string() &&
        qstr(mode->get<std::string>()) == modeName(ScrollToFileExtensionMode::onlyBan))
        s.mode = ScrollToFileExtensionMode::onlyBan;
    return s;
}

OrderedJson ExtensionSettings::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["allowedExtensions"] = writeList(allowedExtensions);
    json["bannedExtensions"] = writeList(bannedExtensions);
    json["mode"] = stdstr(modeName(mode));
    return json;
}

QString ExtensionSettings::modeName(ScrollToFileExtensionMode mode)
{
    return mode == ScrollToFileExtensionMode::onlyBan ? QStringLiteral("onlyBan") : QStringLiteral("onlyAllow");
}
