// The base of every wizard page: a resizable window with the step strip
// (wimg1) on the left, a work area, and a bottom bar of buttons. Back raises
// OnBack, Next raises OnNext, Cancel and the close box close the page, and
// closing a page by any means raises OnClose once. Enter presses Next and
// Escape presses Cancel (or closes the page) wherever they exist. All pages of
// the wizards share one remembered size.
// Invariant: controls are found by object name (Control), and a missing one
// raises "Can not find '<name>' in '<page>'".
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

using TStepCaptions = std::vector<std::pair<std::string, std::string>>;

// The strip of steps: each caption with its comment, the current one bold.
class TStepStrip : public QWidget {
public:
    explicit TStepStrip(QWidget* parent = nullptr);
    void SetSteps(const TStepCaptions& steps, int current);
    const TStepCaptions& Steps() const { return FSteps; }
    int Current() const { return FCurrent; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TStepCaptions FSteps;
    int FCurrent = 0;
};

class TWizardDlg : public QDialog {
public:
    TWizardDlg(const char* name, QWidget* parent = nullptr);
    ~TWizardDlg() override;

    std::function<void(TWizardDlg*)> OnBack;
    std::function<void(TWizardDlg*)> OnNext;
    std::function<void(TWizardDlg*)> OnClose;
    // Asked before the page closes; the page stays open when it answers false.
    std::function<bool(TWizardDlg*)> OnCloseQuery;

    TStepStrip* StepImage() const { return FStepImage; }
    // Replaces the strip's steps, makes `index` current and titles the window
    // with the step's name.
    void SetSteps(const TStepCaptions& steps, int index);
    void HideBackButton();

    // Takes the place and size of another page (the one it follows).
    void PlaceLike(const QWidget* other);
    // Closes without raising OnClose (the wizard closing its other pages).
    void CloseQuietly();

    template <class T>
    T* Control(const char* name) const {
        T* c = findChild<T*>(name);
        if (!c) RaiseMissing(name);
        return c;
    }
    template <class T>
    T* LenientControl(const char* name) const {
        return findChild<T*>(name);
    }

protected:
    QVBoxLayout* Work() const { return FWork; }
    QPushButton* AddButton(const char* name, const QString& text);
    // Back, Next and Cancel with their usual roles.
    void AddNavigationButtons();
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    [[noreturn]] void RaiseMissing(const char* name) const;

    TStepStrip* FStepImage = nullptr;
    QVBoxLayout* FWork = nullptr;
    QHBoxLayout* FButtons = nullptr;
    bool FQuiet = false;
    bool FPlaced = false;
};
