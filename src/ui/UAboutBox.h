// "About Brindlemoor": the program's version and the libraries it uses with
// their versions and licences.
#pragma once

#include <QDialog>

#include <string>

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(const std::string& version, QWidget* parent = nullptr);
    // One line per library: name, version, licence.
    static QStringList LibraryLines();
};
