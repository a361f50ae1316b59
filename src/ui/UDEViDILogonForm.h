// The combined logon dialog: one page per side, each holding that side's
// logon form (owned by the side's logon driver; the dialog only hosts its
// widget). "Ok" closes only when both sides are connected; the dialog does
// not close while a connect is running (Cancel first stops the connect).
#pragma once

#include <QDialog>

class TDBFacade;
class TDBLogonForm;
class QTabWidget;

class TDEViDILogonForm : public QDialog {
public:
    TDEViDILogonForm(TDBFacade& source, TDBFacade& dest, QWidget* parent = nullptr);
    ~TDEViDILogonForm() override;

    // Shows the dialog modally; true when both sides are connected after it
    // closed, whatever closed it.
    bool ShowLogon();
    TDBLogonForm* SourceForm() const { return FSourceForm; }
    TDBLogonForm* DestForm() const { return FDestForm; }
    // The Ok button's check; closes the dialog when both sides are connected.
    void btConnectClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    void done(int r) override;

private:
    TDBLogonForm* Embed(TDBFacade& side, const char* sideName, const char* page, const QString& caption);
    TDBFacade& FSource;
    TDBFacade& FDest;
    TDBLogonForm* FSourceForm = nullptr;
    TDBLogonForm* FDestForm = nullptr;
    QTabWidget* FPages = nullptr;
};
