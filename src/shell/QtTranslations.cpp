#include "shell/QtTranslations.h"

#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

// Installed once and never removed: installing or removing a translator posts a language change
// to every window, which the program already sends itself. The catalogue behind it is swapped.
class SwappableTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        return m_catalogue ? m_catalogue->translate(context, sourceText, disambiguation, n) : QString();
    }
    bool isEmpty() const override { return !m_catalogue || m_catalogue->isEmpty(); }
    void setCatalogue(std::unique_ptr<QTranslator> catalogue) { m_catalogue = std::move(catalogue); }

private:
    std::unique_ptr<QTranslator> m_catalogue;
};

SwappableTranslator *installed()
{
    static SwappableTranslator *s_translator = nullptr;
    if (!s_translator && QCoreApplication::instance()) {
        s_translator = new SwappableTranslator;
        s_translator->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(s_translator);
    }
    return s_translator;
}

} // namespace

namespace QtTranslations {

QString catalogueName(LocaleCode code)
{
    switch (code) {
    case LocaleCode::tw:
        return QStringLiteral("qtbase_zh_TW");
    case LocaleCode::cn:
        return QStringLiteral("qtbase_zh_CN");
    case LocaleCode::es:
        return QStringLiteral("qtbase_es");
    case LocaleCode::ar:
        return QStringLiteral("qtbase_ar");
    case LocaleCode::en:
    case LocaleCode::hi:
        break;
    }
    return {};
}

bool use(LocaleCode code)
{
    const QString name = catalogueName(code);
    SwappableTranslator *translator = installed();
    if (!translator)
        return false;
    std::unique_ptr<QTranslator> catalogue;
    if (!name.isEmpty()) {
        catalogue = std::make_unique<QTranslator>();
        if (!catalogue->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            qCWarning(lcShell).noquote() << QStringLiteral("Qt's own texts stay English: no catalogue ") + name +
                                                QStringLiteral(" in ") +
                                                QLibraryInfo::path(QLibraryInfo::TranslationsPath);
            catalogue.reset();
        }
    }
    const bool inUse = catalogue != nullptr;
    translator->setCatalogue(std::move(catalogue));
    return inUse;
}

} // namespace QtTranslations
