/*
 * Builds the about dialog: a title, the version passed in, one line on what the program does, a
 * read-only list of linked libraries with their versions and licences, and a Close button. The
 * library versions are asked of each library at run time.
 */
#include "ui/UAboutBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gnu/libc-version.h>
#include <libssh/libssh.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
// The PCRE2 header requires a code unit width before it is included; 8 selects the 8-bit functions
// that pcre2_config maps to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

QStringList TAboutBox::LibraryLines() {
    // The buffer is zero-filled so it holds a terminated string even before pcre2_config writes
    // the version text into it.
    char pcre[64] = {0};
    pcre2_config(PCRE2_CONFIG_VERSION, pcre);
    // Each version comes from the library's own run-time call, so the list shows the library
    // actually loaded rather than the headers built against.
    return {
        QString("Qt %1 (Widgets, Network) - GNU LGPL version 3").arg(qVersion()),
        QString("SQLite %1 - public domain").arg(sqlite3_libversion()),
        QString("%1 - Apache License 2.0").arg(OpenSSL_version(OPENSSL_VERSION)),
        QString("libssh %1 - GNU LGPL version 2.1").arg(ssh_version(0)),
        QString("PCRE2 %1 - BSD licence (3-clause) with the PCRE2 exception").arg(pcre),
        QString("GNU C Library %1 (iconv, locales) - GNU LGPL version 2.1 or later").arg(gnu_get_libc_version()),
    };
}

TAboutBox::TAboutBox(const std::string& version, QWidget* parent) : QDialog(parent) {
    setObjectName("dlgAbout");
    setWindowTitle("About Brindlemoor");
    auto* top = new QVBoxLayout(this);
    auto* title = new QLabel("<h2>Brindlemoor</h2>", this);
    title->setObjectName("lblProduct");
    top->addWidget(title);
    auto* ver = new QLabel("Version " + QString::fromStdString(version), this);
    ver->setObjectName("lblVersion");
    top->addWidget(ver);
    auto* what = new QLabel("Copies dBase-family tables (DBF with memo and index files) into Oracle databases.", this);
    what->setWordWrap(true);
    top->addWidget(what);
    top->addWidget(new QLabel("Libraries used and their licences:", this));
    auto* libs = new QPlainTextEdit(this);
    libs->setObjectName("memLibraries");
    libs->setReadOnly(true);
    libs->setLineWrapMode(QPlainTextEdit::NoWrap);
    libs->setPlainText(LibraryLines().join("\n"));
    // Stretch factor 1 gives the library list all extra height when the dialog is resized.
    top->addWidget(libs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName("btnClose");
    // The Close button has the reject role, so clicking it rejects the dialog just as Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    resize(560, 340);
}
