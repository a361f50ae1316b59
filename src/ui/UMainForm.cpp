#include "ui/UMainForm.h"

#include "core/UDebugLog.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <cstdlib>
#include <exception>

namespace {

class TGuiApplication : public QApplication {
public:
    TGuiApplication(int& argc, char** argv, TExceptionHook hook) : QApplication(argc, argv), FHook(std::move(hook)) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(e.what());
        } catch (...) {
            Report("Unknown exception");
        }
        return false;
    }

private:
    void Report(const std::string& message) {
        if (FHook) FHook(message);
    }
    TExceptionHook FHook;
};

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(const QString& title) {
        setWindowTitle(title);
        setCentralWidget(new QMdiArea(this));
        menuBar()->addMenu("&File")->addAction("E&xit", this, &QWidget::close);
        statusBar()->showMessage("Ready");
        resize(900, 600);
    }
};

}  // namespace

int RunMainWindow(const std::string& title, TExceptionHook onException) {
    static int argc = 1;
    static char name[] = "brindlemoor";
    static char* argv[] = {name, nullptr};
    TGuiApplication app(argc, argv, std::move(onException));
    app.setApplicationName(QString::fromStdString(title));

    SetErrorReportHandler([](const std::string& message, const std::string& details) {
        QMessageBox box(QMessageBox::Critical, "Error", QString::fromStdString(message));
        if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
        box.exec();
    });

    TMainForm form(QString::fromStdString(title));
    form.show();
    if (const char* ms = std::getenv("BRINDLEMOOR_QUIT_AFTER_MS"))
        QTimer::singleShot(std::atoi(ms), &form, &QWidget::close);
    const int rc = app.exec();
    SetErrorReportHandler(nullptr);
    return rc;
}
