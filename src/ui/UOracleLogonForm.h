// The Oracle kind's logon form: a TNS alias from tnsnames.ora ("OCI
// Connect") or host, port and SID or service name ("TCP/IP Connect"), user,
// password and connect mode; TLS (tcps) with CA file, client certificate and
// key and the server's certificate name; the connect and call timeouts; and
// the SSH tunnel. Texts typed are stored into the Oracle logon option as
// they stand; the password edits never show their text.
#pragma once

#include "ui/UDBLogonForm.h"

class TOracleLogonForm : public TDBLogonForm {
public:
    BM_CLASS_NAME(TOracleLogonForm)

    static constexpr const char* TlsPrefix = "tcps://";

protected:
    QWidget* CreateWidget() override;
    void InitForm() override;
    void BeforeConnect() override;
    bool ValidateInput() override;
    std::string GetConnectErrorHint() override;
    void ShowOption(TDBLogonOption& option) override;
    void StoreOption(TDBLogonOption& option) override;

private:
    void ProtocolChanged();
    void SSHChanged();
    void FillAliases();
    bool IsTCP();
};
