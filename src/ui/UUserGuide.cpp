/*
 * Finds the user guide folder by trying candidate folders in order and taking the first one that
 * holds index.html. It turns a page name into a file URL and opens it through a replaceable
 * opener. GOpener starts as the desktop service, and SetDesktopUrlOpener restores that default
 * when given null, so OpenDesktopUrl always has a function to call.
 */
#include "ui/UUserGuide.h"

#include "ui/UDBLogonForm.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdlib>

namespace {

bool DefaultOpener(const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

bool (*GOpener)(const std::string&) = DefaultOpener;

}  // namespace

std::string UserGuideFolder() {
    QStringList candidates;
    if (const char* env = std::getenv("BRINDLEMOOR_GUIDE_DIR")) candidates << QString::fromLocal8Bit(env);
    // Without an application object there is no program folder, so only the environment variable
    // and the compiled-in folder are tried.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!exeDir.isEmpty()) candidates << exeDir + "/guide" << exeDir + "/../share/brindlemoor/guide";
#ifdef BM_GUIDE_DIR
    candidates << QString(BM_GUIDE_DIR);
#endif
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + "/index.html")) return QDir(c).absolutePath().toStdString();
    return "";
}

std::string UserGuidePageUrl(const std::string& page) {
    const std::string folder = UserGuideFolder();
    if (folder.empty()) return "";
    // A "#" part becomes the URL fragment, not part of the file path: "logon.html#oracle_logon"
    // opens logon.html at oracle_logon.
    const size_t hash = page.find('#');
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder + "/" + page.substr(0, hash)));
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    return url.toString().toStdString();
}

void OpenUserGuidePage(QWidget* parent, const std::string& page) {
    const std::string url = UserGuidePageUrl(page);
    if (url.empty()) {
        ShowMessageBox(parent, "Help", "The user guide was not found beside the program.", true);
        return;
    }
    if (!OpenDesktopUrl(url))
        ShowMessageBox(parent, "Help", "The desktop could not open " + QString::fromStdString(url), true);
}

bool OpenDesktopUrl(const std::string& url) { return GOpener(url); }

void SetDesktopUrlOpener(bool (*opener)(const std::string& url)) { GOpener = opener ? opener : DefaultOpener; }
