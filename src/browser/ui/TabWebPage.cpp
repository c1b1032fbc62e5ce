#include "browser/ui/TabWebPage.h"

#include "browser/NavigationPolicy.h"
#include "browser/PermissionPolicy.h"
#include "common/LogCategories.h"
#include "common/ShownText.h"
#include "shell/Translate.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {
PermissionPolicy::Kind kindOf(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioVideoCapture:
        return ::PermissionPolicy::Kind::cameraOrMicrophone;
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
        return ::PermissionPolicy::Kind::screenCapture;
    default:
        return ::PermissionPolicy::Kind::other;
    }
}

QString questionFor(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
        return translate(QStringLiteral("%s wants to use your microphone."));
    case QWebEnginePage::MediaVideoCapture:
        return translate(QStringLiteral("%s wants to use your camera."));
    case QWebEnginePage::MediaAudioVideoCapture:
        return translate(QStringLiteral("%s wants to use your camera and microphone."));
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
        return translate(QStringLiteral("%s wants to share your screen."));
    case QWebEnginePage::Geolocation:
        return translate(QStringLiteral("%s wants to know your location."));
    case QWebEnginePage::Notifications:
        return translate(QStringLiteral("%s wants to show notifications."));
    case QWebEnginePage::MouseLock:
        return translate(QStringLiteral("%s wants to lock the mouse pointer."));
    }
    return translate(QStringLiteral("%s asks for a permission."));
}

// A non-blocking question with two answers; `answered` gets true for the first one.
QMessageBox *ask(QWidget *parent, const QString &title, const QString &text, const QString &yes, const QString &no,
                 std::function<void(bool)> answered)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, shownText(text), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("browserQuestion"));
    QPushButton *yesButton = box->addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box->addButton(no, QMessageBox::RejectRole);
    // Nothing is opened or granted by just pressing Enter.
    box->setDefaultButton(noButton);
    box->setEscapeButton(noButton);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, yesButton, answered] { answered(box->clickedButton() == yesButton); });
    box->open();
    return box;
}
} // namespace

TabWebPage::TabWebPage(QWebEngineProfile *profile, QWidget *dialogParent)
    : ContainedDialogsPage(profile, dialogParent), m_dialogParent(dialogParent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &TabWebPage::onFeaturePermissionRequested);
}

int TabWebPage::openQuestionCount() const
{
    return m_dialogParent ? int(m_dialogParent->findChildren<QMessageBox *>(QStringLiteral("browserQuestion")).size())
                          : 0;
}

bool TabWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    switch (NavigationPolicy::decide(url)) {
    case NavigationPolicy::Decision::allow:
        return true;
    case NavigationPolicy::Decision::notifier:
        qCDebug(lcBrowser).noquote() << NavigationPolicy::notifierLogText(url);
        return false;
    case NavigationPolicy::Decision::askBeforeOpening:
        // Frames the user did not click in are refused without a question.
        if (isMainFrame || type == NavigationTypeLinkClicked)
            askToOpenExternally(url);
        return false;
    case NavigationPolicy::Decision::cancel:
        break;
    }
    return false;
}

void TabWebPage::noteUserGesture()
{
    m_lastGesture.start();
}

void TabWebPage::askToOpenExternally(const QUrl &url)
{
    // While a question is open, further requests are dropped; without the user's own click or key
    // press just before, a page asks nothing at all. Each gesture raises at most one question.
    if (!m_dialogParent || m_externalQuestion)
        return;
    if (!m_lastGesture.isValid() || m_lastGesture.hasExpired(kGestureLifetimeMs)) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("refused to open another program without a user gesture");
        return;
    }
    m_lastGesture.invalidate();
    m_externalQuestion =
        ask(m_dialogParent, translate(QStringLiteral("Open in another program?")),
            fillPlaceholder(translate(QStringLiteral("This page wants to open %s with another program.")),
                            QStringLiteral("%s"), url.toDisplayString()),
            translate(QStringLiteral("Open")), translate(QStringLiteral("Cancel")), [url](bool yes) {
                if (yes)
                    QDesktopServices::openUrl(url);
            });
}

void TabWebPage::onFeaturePermissionRequested(const QUrl &origin, Feature feature)
{
    switch (::PermissionPolicy::decide(origin, kindOf(feature))) {
    case ::PermissionPolicy::Decision::grant:
        setFeaturePermission(origin, feature, PermissionGrantedByUser);
        return;
    case ::PermissionPolicy::Decision::askOnce:
        if (const std::optional<bool> answer = ::PermissionPolicy::rememberedAnswer(origin, feature)) {
            setFeaturePermission(origin, feature, *answer ? PermissionGrantedByUser : PermissionDeniedByUser);
            return;
        }
        askForPermission(origin, feature, true);
        return;
    case ::PermissionPolicy::Decision::askEveryTime:
        askForPermission(origin, feature, false);
        return;
    }
}

void TabWebPage::askForPermission(const QUrl &origin, Feature feature, bool remember)
{
    if (!m_dialogParent) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
        return;
    }
    QPointer<TabWebPage> self(this);
    ask(m_dialogParent, translate(QStringLiteral("Permission request")),
        fillPlaceholder(questionFor(feature), QStringLiteral("%s"), origin.toDisplayString()),
        translate(QStringLiteral("Allow")), translate(QStringLiteral("Block")),
        [self, origin, feature, remember](bool yes) {
            if (remember)
                ::PermissionPolicy::rememberAnswer(origin, feature, yes);
            if (self)
                self->setFeaturePermission(origin, feature, yes ? PermissionGrantedByUser : PermissionDeniedByUser);
        });
}
