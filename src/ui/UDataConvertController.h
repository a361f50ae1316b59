// The base of the wizard's controllers: a controller copies values between
// the controls of its page and one options object of the session, checks
// them, and announces a change (OnChange) after the user changed a control.
// While a controller loads values into its controls (LoadSessionOptions) its
// change handlers announce nothing, so loading a session does not look like
// an edit. Errors while loading or saving are logged and replaced by "Can not
// load session" / "Can not save session".
#pragma once

#include "ui/UDBFacade.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;
class TWizardDlg;

// The two database sides a wizard works on.
struct TWizardSides {
    TDBFacade Source;
    TDBFacade Dest;
};

class TDataConvertController {
public:
    virtual ~TDataConvertController() = default;
    virtual const char* ClassName() const = 0;

    std::function<void()> OnChange;

    virtual void SaveToOptions() {}
    virtual void LoadFromOptions() {}
    // Checks the page; shows its own message and focuses the control.
    virtual bool Validate() { return true; }
    virtual void SourceChanged() {}
    virtual void DestChanged() {}
    virtual void MappingChanged() {}
    // After every run of the session (also a failed one).
    virtual void AfterRun() {}

    void LoadSessionOptions();
    void SaveSessionOptions();
    // Saves, then announces the change.
    void SaveAndNotify();
    bool IsLoading() const { return FLoading; }

protected:
    // A control changed by the user: save and announce (not while loading).
    void ViewChanged();
    void DoChange();
    // Shows a validation or error message over the page.
    void Message(QWidget* page, const std::string& text) const;

    bool FLoading = false;
};

// Ignores letter case: the index of `text` in the items, or -1.
class QComboBox;
int FindItemNoCase(const QComboBox* box, const std::string& text);
std::string TextOf(const QComboBox* box);
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
