// Base of the logon forms, one per database kind, made through the class
// registry (role "LogonForm") and owned by the side's logon driver. The form
// object exists without a window system (the command line makes one too); its
// widget is built on first use and lives inside the combined logon dialog.
// Invariants: the connection is opened off the main thread while the window
// stays responsive and the user may cancel; a failed or cancelled connect
// leaves the connection and the SSH tunnel closed and nothing written to the
// settings store; passwords are only ever shown masked.
#pragma once

#include "core/UObject.h"
#include "ui/UFormUseMode.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QComboBox;
class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

class TDBLogonForm : public TObject {
public:
    BM_CLASS_NAME(TDBLogonForm)
    TDBLogonForm() = default;
    ~TDBLogonForm() override;

    enum TConnectState { csNotConnected, csConnecting, csConnected, csFailed };

    // The form's widget, built on first call (needs the window system).
    QWidget* Widget();
    // The widget when it was built and still exists, else nullptr.
    QWidget* ExistingWidget() const { return FWidget.data(); }
    // Frees the widget while the window system still runs.
    void ReleaseWidget();

    TFormUseMode GetFormUseMode() const { return FFormUseMode; }
    void SetFormUseMode(TFormUseMode mode);
    TUniConnection* GetConnection() const { return FConnection; }
    // Stores the connection and runs InitForm (alias list, recent databases).
    void SetConnection(TUniConnection* connection);
    TSSHConnection* SSHConnection = nullptr;
    TDBLogonOption* DBLogonOption = nullptr;
    // "Source" or "Dest": whose last server the recent list preselects.
    std::string Side;
    // The provider name shown in page captions and help topics.
    std::string ProviderName;

    // Runs a connect as the connect button does; true when connected.
    bool ConnectDatabase();
    // Asks a running connect to stop: its result is thrown away and the
    // connection closed as soon as the attempt returns.
    void CancelConnect();
    bool IsConnecting() const { return FConnecting; }
    void UpdateConnectState();
    // The message of the last failed connect, as the form shows it.
    std::string LastError() const { return FLastError; }
    void ShowHelp();

    // Asked on the main thread before an unknown SSH host key is accepted;
    // the default shows the host-key question dialog.
    std::function<bool(const std::string& host, const std::string& question)> OnConfirmHostKey;

    // Finds a control of the form by object name; raises "Can not find
    // 'name' in 'form'" when it is missing.
    template <class T>
    T* Control(const char* name) {
        T* c = Widget()->findChild<T*>(name);
        if (!c) RaiseMissing(name);
        return c;
    }

protected:
    virtual QWidget* CreateWidget() = 0;
    virtual void InitForm() = 0;
    // Opens the connection, through the SSH tunnel when asked; runs off the
    // main thread and touches no widget.
    virtual void DoConnect();
    virtual bool ValidateInput() = 0;
    virtual void BeforeConnect() {}
    virtual std::string GetConnectErrorHint() { return ""; }
    virtual void ShowOption(TDBLogonOption& option) = 0;
    virtual void StoreOption(TDBLogonOption& option) = 0;

    // The row under every form: Connect, Cancel (shown while connecting), the
    // connection state and Help, then the red line of a failed connect.
    static void AddConnectRow(QWidget* w, QVBoxLayout* top);
    void LoadRecentDatabases();
    void RecentDatabaseChange();
    void SetState(TConnectState state);
    // A plain message box; the control gets the focus afterwards.
    void Refuse(QWidget* control, const std::string& message);
    bool AskHostKey(const std::string& host, const std::string& question);

private:
    void BindControls();
    [[noreturn]] void RaiseMissing(const char* name);
    void SetBusy(bool busy);

    QPointer<QWidget> FWidget;
    TUniConnection* FConnection = nullptr;
    TFormUseMode FFormUseMode = fumConfig;
    bool FBound = false;
    bool FRecentBound = false;
    bool FConnecting = false;
    std::atomic<bool> FCancelled{false};
    std::string FLastError;
};

// Shows a modal message box (object name "msgBox") over the parent.
void ShowMessageBox(QWidget* parent, const QString& title, const QString& text, bool warning = false);
// An OK/Cancel question; true on OK.
bool ConfirmBox(QWidget* parent, const QString& title, const QString& text);
