// The background check for a newer version: one GET of the configured
// update address, answered with a text whose first line is the newest
// version ("1.2.3"). The request runs on the window system's event loop (the
// window never waits for it) and gives up after the timeout; the result
// arrives through OnResult.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QNetworkAccessManager;

class TUpdateCheck : public QObject {
public:
    enum TOutcome { ucNewer, ucCurrent, ucFailed };
    TUpdateCheck(std::string url, std::string currentVersion, QObject* parent = nullptr);
    int TimeoutMs = 10000;
    // outcome, the newest version (when known) or the failure's text.
    std::function<void(TOutcome outcome, const std::string& text)> OnResult;
    void Start();
    bool Running() const { return FRunning; }
    // -1, 0, 1 as a is older, equal or newer than b (numeric parts).
    static int CompareVersions(const std::string& a, const std::string& b);

private:
    std::string FUrl;
    std::string FCurrent;
    QNetworkAccessManager* FNet;
    bool FRunning = false;
};
