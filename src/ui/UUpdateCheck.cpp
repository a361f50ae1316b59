/*
 * Fetches the update address once per Start and reports through OnResult whether the first line of
 * the answer names a newer version than the running one. Start ignores a call while a request is
 * in flight (FRunning) and checks that the address has a scheme before issuing an asynchronous GET
 * with a transfer timeout. The finished handler clears FRunning before it reports, so OnResult may
 * start another check. Versions are compared part by part with CompareVersions.
 */
#include "ui/UUpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <sstream>
#include <vector>

TUpdateCheck::TUpdateCheck(std::string url, std::string currentVersion, QObject* parent)
    : QObject(parent),
      FUrl(std::move(url)),
      FCurrent(std::move(currentVersion)),
      FNet(new QNetworkAccessManager(this)) {}

// Each dot-separated part is read as a number, and a part with no leading digits counts as 0. The
// shorter list is padded with zeros, so "1.2" equals "1.2.0", and "1.10" is newer than "1.9"
// because 10 > 9.
int TUpdateCheck::CompareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& v) {
        std::vector<long> p;
        std::stringstream s(v);
        std::string item;
        while (std::getline(s, item, '.')) {
            try {
                p.push_back(std::stol(item));
            } catch (...) {
                p.push_back(0);
            }
        }
        return p;
    };
    std::vector<long> x = parts(a), y = parts(b);
    const size_t n = std::max(x.size(), y.size());
    x.resize(n, 0);
    y.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

void TUpdateCheck::Start() {
    if (FRunning) return;
    const QUrl url(QString::fromStdString(FUrl));
    if (!url.isValid() || url.scheme().isEmpty()) {
        if (OnResult) OnResult(ucFailed, "The update address " + FUrl + " is not a URL.");
        return;
    }
    FRunning = true;
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = FNet->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        FRunning = false;
        if (reply->error() != QNetworkReply::NoError) {
            if (OnResult) OnResult(ucFailed, reply->errorString().toStdString());
            return;
        }
        // Only the first 4096 bytes are read. The trimmed first line must be digits and dots only,
        // so an HTML page or an error text is reported as a failure instead of being compared.
        const QString body = QString::fromUtf8(reply->read(4096));
        const std::string newest = body.section('\n', 0, 0).trimmed().toStdString();
        if (newest.empty() || newest.find_first_not_of("0123456789.") != std::string::npos) {
            if (OnResult) OnResult(ucFailed, "The update address did not answer with a version number.");
            return;
        }
        if (OnResult) OnResult(CompareVersions(newest, FCurrent) > 0 ? ucNewer : ucCurrent, newest);
    });
}
