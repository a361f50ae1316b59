// Helpers of the window tests: answering the modal boxes a step opens,
// the two database sides made through the class registry, and waiting for
// the event loop with a bound.
#pragma once

#include "db/UDBObjectFactory.h"
#include "ui/UDBFacade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// While alive, answers every modal widget that opens: a handler may take
// it (returns true); otherwise a message box is recorded and answered with
// Answer (or closed), any other dialog is rejected.
class TModalWatcher {
public:
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    std::function<bool(QWidget*)> Handler;
    std::vector<std::string> Texts;
    std::vector<std::string> Names;

    TModalWatcher() {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }
    std::string Last() const { return Texts.empty() ? "" : Texts.back(); }
    // Called by a Handler that closed a dialog which will open again (the
    // same object): its next showing is then handled as a new one.
    void Forget() { FLast = nullptr; }

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == FLast) return;
        FLast = w;
        Names.push_back(w->objectName().toStdString());
        if (Handler && Handler(w)) return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Texts.push_back(box->text().toStdString());
            if (QAbstractButton* b = box->button(Answer)) b->click();
            else box->reject();
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            d->reject();
        }
        QTimer::singleShot(0, &FTimer, [this] { FLast = nullptr; });
    }
    QTimer FTimer;
    // A guarded pointer: a dialog made where a handled one was freed is a
    // new dialog, not the same one again.
    QPointer<QWidget> FLast;
};

// Processes events until the condition holds or the time (ms) is up.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The source (DBF) and target (Oracle) sides as the program makes them.
struct TSides {
    std::unique_ptr<TDBObjectFactory> SourceObjects;
    std::unique_ptr<TDBObjectFactory> DestObjects;
    TDBFacade Source;
    TDBFacade Dest;
    TSides();
    ~TSides();
};

TDBFacade FacadeOf(TDBObjectFactory& objects);

// A loopback TCP port that accepts connections and never answers.
class TSilentServer {
public:
    TSilentServer();
    ~TSilentServer();
    int Port() const { return FPort; }

private:
    int FFd = -1;
    int FPort = 0;
};

}  // namespace uitest
