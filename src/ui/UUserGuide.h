// The user guide kept with the program (HTML pages) and opening its pages
// in the desktop's viewer. The guide folder is, in this order: the
// environment variable BRINDLEMOOR_GUIDE_DIR, "guide" beside the program,
// "../share/brindlemoor/guide" beside the program, the source tree's
// docs/guide. Nothing is fetched from the network.
#pragma once

#include <string>

class QWidget;

std::string UserGuideFolder();
// The file URL of a page ("index.html", "logon.html#oracle_logon"); "" when
// the guide is not found.
std::string UserGuidePageUrl(const std::string& page);
// Opens the page; says so in a message box when the guide is missing or
// the desktop cannot open it. Tests replace the opener.
void OpenUserGuidePage(QWidget* parent, const std::string& page);
// Opens any URL with the desktop (files, web pages, mail); a hook for tests.
bool OpenDesktopUrl(const std::string& url);
void SetDesktopUrlOpener(bool (*opener)(const std::string& url));
