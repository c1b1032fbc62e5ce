#include "workspace/ui/FileTypeIcons.h"

#include "common/LogCategories.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

const QString kLanguageFolder = QStringLiteral("assets/file_icons/languages/");
const QString kDocumentFolder = QStringLiteral("assets/file_icons/documents/");

const QHash<QString, QString> &documentGlyphs()
{
    static const QHash<QString, QString> s_glyphs = [] {
        const QList<QPair<QString, QString>> groups = {
            {QStringLiteral("text"), QStringLiteral(".txt .rtf .odt .log")},
            {QStringLiteral("word"), QStringLiteral(".doc .docx")},
            {QStringLiteral("pdf"), QStringLiteral(".pdf")},
            {QStringLiteral("image"), QStringLiteral(".jpg .jpeg .png .gif .bmp .tiff .webp .svg")},
            {QStringLiteral("audio"), QStringLiteral(".mp3 .wav .ogg .flac .aac")},
            {QStringLiteral("video"), QStringLiteral(".mp4 .avi .mkv .mov .wmv")},
            {QStringLiteral("archive"), QStringLiteral(".zip .rar .7z .tar .gz")},
            {QStringLiteral("program"), QStringLiteral(".exe .bat .cmd .dll .app .ini .cfg .conf .bin")},
            {QStringLiteral("spreadsheet"), QStringLiteral(".xls .xlsx")},
            {QStringLiteral("csv"), QStringLiteral(".csv")},
            {QStringLiteral("presentation"), QStringLiteral(".ppt .pptx")},
            {QStringLiteral("database"), QStringLiteral(".db .sqlite .mdb")},
            {QStringLiteral("plain"), QStringLiteral(".bak .tmp")},
            {QStringLiteral("disc"), QStringLiteral(".iso")},
        };
        QHash<QString, QString> glyphs;
        for (const auto &[glyph, extensions] : groups) {
            for (const QString &e : extensions.split(QLatin1Char(' ')))
                glyphs.insert(e, kDocumentFolder + glyph + QStringLiteral(".svg"));
        }
        return glyphs;
    }();
    return s_glyphs;
}

QPixmap renderSvg(const QByteArray &svg, int size, std::optional<QColor> tint)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaled to fit inside the square, centred.
    QSizeF box = renderer.defaultSize();
    box.scale(size, size, Qt::KeepAspectRatio);
    renderer.render(&p, QRectF((size - box.width()) / 2, (size - box.height()) / 2, box.width(), box.height()));
    if (tint) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRect(0, 0, size, size), *tint);
    }
    return pm;
}

struct CachedIcon
{
    int size = 0;
    QRgb color = 0;
    QPixmap pixmap;
};

} // namespace

const QList<FileTypeIcons::LanguageIconEntry> &FileTypeIcons::languageIconTable()
{
    static const QList<LanguageIconEntry> s_table = {
        {{QStringLiteral(".apl"), QStringLiteral(".dyalog")}, QStringLiteral("apl/apl-original")},
        {{QStringLiteral(".asp"), QStringLiteral(".asax"), QStringLiteral(".ascx"), QStringLiteral(".ashx"),
          QStringLiteral(".asmx"), QStringLiteral(".aspx"), QStringLiteral(".axd")},
         QStringLiteral("dot-net/dot-net-original")},
        {{QStringLiteral(".ino")}, QStringLiteral("arduino/arduino-original")},
        {{QStringLiteral(".awk"), QStringLiteral(".auk"), QStringLiteral(".gawk"), QStringLiteral(".mawk"),
          QStringLiteral(".nawk")},
         QStringLiteral("awk/awk-original-wordmark")},
        {{QStringLiteral(".c"), QStringLiteral(".cats"), QStringLiteral(".h"), QStringLiteral(".idc"),
          QStringLiteral(".w")},
         QStringLiteral("c/c-original")},
        {{QStringLiteral(".cs"), QStringLiteral(".cake"), QStringLiteral(".cshtml"), QStringLiteral(".csx")},
         QStringLiteral("csharp/csharp-original")},
        {{QStringLiteral(".cpp"), QStringLiteral(".c++"), QStringLiteral(".cc"), QStringLiteral(".cp"),
          QStringLiteral(".cxx"), QStringLiteral(".h++"), QStringLiteral(".hh"), QStringLiteral(".hpp"),
          QStringLiteral(".hxx"), QStringLiteral(".inc"), QStringLiteral(".inl"), QStringLiteral(".ipp"),
          QStringLiteral(".tcc"), QStringLiteral(".tpp")},
         QStringLiteral("cplusplus/cplusplus-original")},
        {{QStringLiteral(".cmake")}, QStringLiteral("cmake/cmake-original")},
        {{QStringLiteral(".css")}, QStringLiteral("css3/css3-original")},
        {{QStringLiteral(".ceylon")}, QStringLiteral("ceylon/ceylon-original")},
        {{QStringLiteral(".clj"), QStringLiteral(".boot"), QStringLiteral(".cl2"), QStringLiteral(".cljc"),
          QStringLiteral(".cljs"), QStringLiteral(".cljscm"), QStringLiteral(".cljx"), QStringLiteral(".hic")},
         QStringLiteral("clojure/clojure-original")},
        {{QStringLiteral(".coffee"), QStringLiteral("._coffee"), QStringLiteral(".cjsx"), QStringLiteral(".cson"),
          QStringLiteral(".iced")},
         QStringLiteral("coffeescript/coffeescript-original")},
        {{QStringLiteral(".cr")}, QStringLiteral("crystal/crystal-original")},
        {{QStringLiteral(".dart")}, QStringLiteral("dart/dart-original")},
        {{QStringLiteral(".dockerfile")}, QStringLiteral("docker/docker-original")},
        {{QStringLiteral(".ex"), QStringLiteral(".exs")}, QStringLiteral("elixir/elixir-original")},
        {{QStringLiteral(".elm")}, QStringLiteral("elm/elm-original")},
        {{QStringLiteral(".el"), QStringLiteral(".emacs")}, QStringLiteral("emacs/emacs-original")},
        {{QStringLiteral(".erl"), QStringLiteral(".es"), QStringLiteral(".escript"), QStringLiteral(".hrl"),
          QStringLiteral(".xrl"), QStringLiteral(".yrl")},
         QStringLiteral("erlang/erlang-original")},
        {{QStringLiteral(".fs"), QStringLiteral(".fsi"), QStringLiteral(".fsx")},
         QStringLiteral("fsharp/fsharp-original")},
        {{QStringLiteral(".f90"), QStringLiteral(".f"), QStringLiteral(".f03"), QStringLiteral(".f08"),
          QStringLiteral(".f77"), QStringLiteral(".f95"), QStringLiteral(".for"), QStringLiteral(".fpp")},
         QStringLiteral("fortran/fortran-original")},
        {{QStringLiteral(".go")}, QStringLiteral("go/go-original")},
        {{QStringLiteral(".gd")}, QStringLiteral("godot/godot-original")},
        {{QStringLiteral(".gradle")}, QStringLiteral("gradle/gradle-original")},
        {{QStringLiteral(".graphql")}, QStringLiteral("graphql/graphql-plain-wordmark")},
        {{QStringLiteral(".groovy"), QStringLiteral(".grt"), QStringLiteral(".gtpl"), QStringLiteral(".gvy")},
         QStringLiteral("groovy/groovy-original")},
        {{QStringLiteral(".html"), QStringLiteral(".htm"), QStringLiteral(".st"), QStringLiteral(".xht"),
          QStringLiteral(".xhtml")},
         QStringLiteral("html5/html5-original")},
        {{QStringLiteral(".mustache"), QStringLiteral(".jinja")}, QStringLiteral("django/django-plain-wordmark")},
        {{QStringLiteral(".eex")}, QStringLiteral("elixir/elixir-original")},
        {{QStringLiteral(".erb")}, QStringLiteral("ruby/ruby-original")},
        {{QStringLiteral(".phtml")}, QStringLiteral("php/php-original")},
        {{QStringLiteral(".handlebars"), QStringLiteral(".hbs")}, QStringLiteral("handlebars/handlebars-original")},
        {{QStringLiteral(".hs"), QStringLiteral(".hsc")}, QStringLiteral("haskell/haskell-original")},
        {{QStringLiteral(".hx"), QStringLiteral(".hxsl")}, QStringLiteral("haxe/haxe-original")},
        {{QStringLiteral(".json"), QStringLiteral(".geojson"), QStringLiteral(".lock"), QStringLiteral(".topojson")},
         QStringLiteral("json/json-original")},
        {{QStringLiteral(".jsx")}, QStringLiteral("react/react-original")},
        {{QStringLiteral(".java")}, QStringLiteral("java/java-original")},
        {{QStringLiteral(".js"),
          QStringLiteral("._js"),
          QStringLiteral(".bones"),
          QStringLiteral(".es6"),
          QStringLiteral(".frag"),
          QStringLiteral(".gs"),
          QStringLiteral(".jake"),
          QStringLiteral(".jsb"),
          QStringLiteral(".jscad"),
          QStringLiteral(".jsfl"),
          QStringLiteral(".jsm"),
          QStringLiteral(".jss"),
          QStringLiteral(".njs"),
          QStringLiteral(".pac"),
          QStringLiteral(".sjs"),
          QStringLiteral(".ssjs"),
          QStringLiteral(".sublime-build"),
          QStringLiteral(".sublime-commands"),
          QStringLiteral(".sublime-completions"),
          QStringLiteral(".sublime-keymap"),
          QStringLiteral(".sublime-macro"),
          QStringLiteral(".sublime-menu"),
          QStringLiteral(".sublime-mousemap"),
          QStringLiteral(".sublime-project"),
          QStringLiteral(".sublime-settings"),
          QStringLiteral(".sublime-theme"),
          QStringLiteral(".sublime-workspace"),
          QStringLiteral(".sublime_metrics"),
          QStringLiteral(".sublime_session"),
          QStringLiteral(".xsjs"),
          QStringLiteral(".xsjslib")},
         QStringLiteral("javascript/javascript-original")},
        {{QStringLiteral(".jl")}, QStringLiteral("julia/julia-original")},
        {{QStringLiteral(".ipynb")}, QStringLiteral("jupyter/jupyter-original")},
        {{QStringLiteral(".kt"), QStringLiteral(".ktm"), QStringLiteral(".kts")},
         QStringLiteral("kotlin/kotlin-original")},
        {{QStringLiteral(".ll")}, QStringLiteral("llvm/llvm-original")},
        {{QStringLiteral(".lvproj")}, QStringLiteral("labview/labview-original")},
        {{QStringLiteral(".less")}, QStringLiteral("less/less-plain-wordmark")},
        {{QStringLiteral(".lua"), QStringLiteral(".fcgi"), QStringLiteral(".nse"), QStringLiteral(".pd_lua"),
          QStringLiteral(".rbxs"), QStringLiteral(".wlua")},
         QStringLiteral("lua/lua-original")},
        {{QStringLiteral(".md"), QStringLiteral(".markdown"), QStringLiteral(".mkd"), QStringLiteral(".mkdn"),
          QStringLiteral(".mkdown"), QStringLiteral(".ron")},
         QStringLiteral("markdown/markdown-original")},
        {{QStringLiteral(".matlab"), QStringLiteral(".m")}, QStringLiteral("matlab/matlab-original")},
        {{QStringLiteral(".nginxconf"), QStringLiteral(".vhost")}, QStringLiteral("nginx/nginx-original")},
        {{QStringLiteral(".nim"), QStringLiteral(".nimrod")}, QStringLiteral("nim/nim-original")},
        {{QStringLiteral(".nix")}, QStringLiteral("nixos/nixos-original")},
        {{QStringLiteral(".numpy"), QStringLiteral(".numpyw"), QStringLiteral(".numsc")},
         QStringLiteral("numpy/numpy-original")},
        {{QStringLiteral(".ml"), QStringLiteral(".eliom"), QStringLiteral(".eliomi"), QStringLiteral(".ml4"),
          QStringLiteral(".mli"), QStringLiteral(".mll"), QStringLiteral(".mly")},
         QStringLiteral("ocaml/ocaml-original")},
        {{QStringLiteral(".cl"), QStringLiteral(".opencl")}, QStringLiteral("opencl/opencl-original")},
        {{QStringLiteral(".php"), QStringLiteral(".aw"), QStringLiteral(".ctp"), QStringLiteral(".php3"),
          QStringLiteral(".php4"), QStringLiteral(".php5"), QStringLiteral(".phps"), QStringLiteral(".phpt")},
         QStringLiteral("php/php-original")},
        {{QStringLiteral(".pls"), QStringLiteral(".pck"), QStringLiteral(".pkb"), QStringLiteral(".pks"),
          QStringLiteral(".plb"), QStringLiteral(".plsql")},
         QStringLiteral("oracle/oracle-original")},
        {{QStringLiteral(".pl"), QStringLiteral(".al"), QStringLiteral(".cgi"), QStringLiteral(".perl"),
          QStringLiteral(".ph"), QStringLiteral(".plx"), QStringLiteral(".pm"), QStringLiteral(".pod"),
          QStringLiteral(".psgi"), QStringLiteral(".t")},
         QStringLiteral("perl/perl-original")},
        {{QStringLiteral(".ps1"), QStringLiteral(".psd1"), QStringLiteral(".psm1")},
         QStringLiteral("powershell/powershell-original")},
        {{QStringLiteral(".pde")}, QStringLiteral("processing/processing-original")},
        {{QStringLiteral(".pro"), QStringLiteral(".prolog"), QStringLiteral(".yap")},
         QStringLiteral("prolog/prolog-original")},
        {{QStringLiteral(".purs")}, QStringLiteral("purescript/purescript-original")},
        {{QStringLiteral(".py"), QStringLiteral(".bzl"), QStringLiteral(".gyp"), QStringLiteral(".lmi"),
          QStringLiteral(".pyde"), QStringLiteral(".pyp"), QStringLiteral(".pyt"), QStringLiteral(".pyw"),
          QStringLiteral(".rpy"), QStringLiteral(".tac"), QStringLiteral(".wsgi"), QStringLiteral(".xpy")},
         QStringLiteral("python/python-original")},
        {{QStringLiteral(".r"), QStringLiteral(".rd"), QStringLiteral(".rsx")}, QStringLiteral("r/r-original")},
        {{QStringLiteral(".rb"), QStringLiteral(".builder"), QStringLiteral(".gemspec"), QStringLiteral(".god"),
          QStringLiteral(".irbrc"), QStringLiteral(".jbuilder"), QStringLiteral(".mspec"),
          QStringLiteral(".pluginspec"), QStringLiteral(".podspec"), QStringLiteral(".rabl"), QStringLiteral(".rake"),
          QStringLiteral(".rbuild"), QStringLiteral(".rbw"), QStringLiteral(".rbx"), QStringLiteral(".ru"),
          QStringLiteral(".ruby"), QStringLiteral(".thor"), QStringLiteral(".watchr")},
         QStringLiteral("ruby/ruby-original")},
        {{QStringLiteral(".rs")}, QStringLiteral("rust/rust-original")},
        {{QStringLiteral(".sql"), QStringLiteral(".cql"), QStringLiteral(".ddl"), QStringLiteral(".prc"),
          QStringLiteral(".tab"), QStringLiteral(".udf"), QStringLiteral(".viw")},
         QStringLiteral("mysql/mysql-original")},
        {{QStringLiteral(".sass")}, QStringLiteral("sass/sass-original")},
        {{QStringLiteral(".scala"), QStringLiteral(".sbt"), QStringLiteral(".sc")},
         QStringLiteral("scala/scala-original")},
        {{QStringLiteral(".sh"), QStringLiteral(".bash"), QStringLiteral(".bats"), QStringLiteral(".command"),
          QStringLiteral(".ksh"), QStringLiteral(".tmux"), QStringLiteral(".tool"), QStringLiteral(".zsh")},
         QStringLiteral("bash/bash-original")},
        {{QStringLiteral(".do"), QStringLiteral(".ado"), QStringLiteral(".doh"), QStringLiteral(".ihlp"),
          QStringLiteral(".mata"), QStringLiteral(".matah"), QStringLiteral(".sthlp")},
         QStringLiteral("stata/stata-original-wordmark")},
        {{QStringLiteral(".styl")}, QStringLiteral("stylus/stylus-original")},
        {{QStringLiteral(".swift")}, QStringLiteral("swift/swift-original")},
        {{QStringLiteral(".ts"), QStringLiteral(".tsx")}, QStringLiteral("typescript/typescript-original")},
        {{QStringLiteral(".vala"), QStringLiteral(".vapi")}, QStringLiteral("vala/vala-original")},
        {{QStringLiteral(".vim")}, QStringLiteral("vim/vim-original")},
        {{QStringLiteral(".vb"), QStringLiteral(".bas"), QStringLiteral(".cls"), QStringLiteral(".frm"),
          QStringLiteral(".frx"), QStringLiteral(".vba"), QStringLiteral(".vbhtml"), QStringLiteral(".vbs")},
         QStringLiteral("visualbasic/visualbasic-original")},
        {{QStringLiteral(".vue")}, QStringLiteral("vuejs/vuejs-original")},
        {{QStringLiteral(".xml"),
          QStringLiteral(".ant"),
          QStringLiteral(".axml"),
          QStringLiteral(".ccxml"),
          QStringLiteral(".clixml"),
          QStringLiteral(".cproject"),
          QStringLiteral(".csl"),
          QStringLiteral(".csproj"),
          QStringLiteral(".ct"),
          QStringLiteral(".dita"),
          QStringLiteral(".ditamap"),
          QStringLiteral(".ditaval"),
          QStringLiteral(".dotsettings"),
          QStringLiteral(".filters"),
          QStringLiteral(".fsproj"),
          QStringLiteral(".fxml"),
          QStringLiteral(".glade"),
          QStringLiteral(".grxml"),
          QStringLiteral(".iml"),
          QStringLiteral(".ivy"),
          QStringLiteral(".jelly"),
          QStringLiteral(".jsproj"),
          QStringLiteral(".kml"),
          QStringLiteral(".launch"),
          QStringLiteral(".mdpolicy"),
          QStringLiteral(".mm"),
          QStringLiteral(".mod"),
          QStringLiteral(".mxml"),
          QStringLiteral(".nproj"),
          QStringLiteral(".nuspec"),
          QStringLiteral(".odd"),
          QStringLiteral(".osm"),
          QStringLiteral(".plist"),
          QStringLiteral(".props"),
          QStringLiteral(".ps1xml"),
          QStringLiteral(".psc1"),
          QStringLiteral(".pt"),
          QStringLiteral(".rdf"),
          QStringLiteral(".rss"),
          QStringLiteral(".scxml"),
          QStringLiteral(".srdf"),
          QStringLiteral(".storyboard"),
          QStringLiteral(".stTheme"),
          QStringLiteral(".sublime-snippet"),
          QStringLiteral(".targets"),
          QStringLiteral(".tmCommand"),
          QStringLiteral(".tml"),
          QStringLiteral(".tmLanguage"),
          QStringLiteral(".tmPreferences"),
          QStringLiteral(".tmSnippet"),
          QStringLiteral(".tmTheme"),
          QStringLiteral(".ui"),
          QStringLiteral(".urdf"),
          QStringLiteral(".ux"),
          QStringLiteral(".vbproj"),
          QStringLiteral(".vcxproj"),
          QStringLiteral(".vssettings"),
          QStringLiteral(".vxml"),
          QStringLiteral(".wsdl"),
          QStringLiteral(".wsf"),
          QStringLiteral(".wxi"),
          QStringLiteral(".wxl"),
          QStringLiteral(".wxs"),
          QStringLiteral(".x3d"),
          QStringLiteral(".xacro"),
          QStringLiteral(".xaml"),
          QStringLiteral(".xib"),
          QStringLiteral(".xlf"),
          QStringLiteral(".xliff"),
          QStringLiteral(".xmi"),
          QStringLiteral(".xproj"),
          QStringLiteral(".xsd"),
          QStringLiteral(".xul"),
          QStringLiteral(".zcml")},
         QStringLiteral("xml/xml-original")},
        {{QStringLiteral(".yml"), QStringLiteral(".reek"), QStringLiteral(".rviz"), QStringLiteral(".sublime-syntax"),
          QStringLiteral(".syntax"), QStringLiteral(".yaml"), QStringLiteral(".yaml-tmlanguage")},
         QStringLiteral("yaml/yaml-original")},
    };
    return s_table;
}

QString FileTypeIcons::normalizeIconExtension(const QString &extension)
{
    if (extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension.toLower();
}

QString FileTypeIcons::languageAssetFor(const QString &extension)
{
    const QString key = normalizeIconExtension(extension).toLower();
    for (const LanguageIconEntry &row : languageIconTable()) {
        for (const QString &e : row.extensions) {
            if (e.compare(key, Qt::CaseInsensitive) == 0)
                return kLanguageFolder + row.name + QStringLiteral(".svg");
        }
    }
    return {};
}

QString FileTypeIcons::documentIconFor(const QString &extension)
{
    return documentGlyphs().value(normalizeIconExtension(extension).toLower());
}

std::optional<QString> FileTypeIcons::loadAssetText(const QString &assetPath)
{
    static QHash<QString, QString> s_loaded;
    if (const auto it = s_loaded.constFind(assetPath); it != s_loaded.cend())
        return *it;
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWorkspace).noquote() << QStringLiteral("574398753 Error loading asset ") + assetPath +
                                                QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.readAll());
    s_loaded.insert(assetPath, text);
    return text;
}

std::optional<QString> FileTypeIcons::fileTypeSvg(const QString &extension)
{
    static QHash<QString, QString> s_svgByExtension;
    const QString key = normalizeIconExtension(extension).toLower();
    if (const auto it = s_svgByExtension.constFind(key); it != s_svgByExtension.cend())
        return *it;
    const QString asset = languageAssetFor(key);
    if (asset.isEmpty())
        return std::nullopt;
    const std::optional<QString> text = loadAssetText(asset);
    if (text)
        s_svgByExtension.insert(key, *text);
    return text;
}

QPixmap FileTypeIcons::fileTypeIcon(const QString &extension, int size)
{
    static QHash<QString, CachedIcon> s_icons; // by the extension as passed
    const QColor color = Theme::current().iconColor;
    if (const auto it = s_icons.constFind(extension);
        it != s_icons.cend() && it->size == size && it->color == color.rgba())
        return it->pixmap;

    QPixmap pm;
    if (const std::optional<QString> svg = fileTypeSvg(extension))
        pm = renderSvg(svg->toUtf8(), size, std::nullopt);
    if (pm.isNull()) {
        const QString glyph = documentIconFor(extension);
        if (const std::optional<QString> svg = glyph.isEmpty() ? std::nullopt : loadAssetText(glyph))
            pm = renderSvg(svg->toUtf8(), size, color);
    }
    if (pm.isNull())
        pm = MaterialIcon::pixmap(QString::fromLatin1(kDefaultIconName), size, color,
                                  qApp ? qApp->devicePixelRatio() : 1.0);
    s_icons.insert(extension, {size, color.rgba(), pm});
    return pm;
}
