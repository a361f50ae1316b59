// The product's session object factory: the four convert types with their
// session file settings, the source and destination class tables, the
// tables-to-tables item map classes and the product's wizard dialogs.
#pragma once

#include "session/UConvertSessionObjectFactory.h"

class TDEViDISessionObjectFactory : public TConvertSessionObjectFactory {
public:
    BM_CLASS_NAME(TDEViDISessionObjectFactory)

    TDEViDISessionObjectFactory();

    std::unique_ptr<TObject> NewWizardDialog(const std::string& itemType, const std::string& dlgType) override;
    std::unique_ptr<TDataConvertModel> NewItemMapSourceColumnOptions(const std::string& sourceType) override;
    std::unique_ptr<TDataConvertModel> NewItemMapDestColumnOptions(const std::string& destType) override;
    std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string& sourceType) override;
    std::unique_ptr<TObject> NewItemMapDestColumnController(const std::string& destType) override;
    std::unique_ptr<TObject> NewItemMapFiledsConfigColumnController(const std::string& destType) override;
    bool ShowNullIfColumn() const override { return false; }

protected:
    void InitExtensions() override;
    void InitFileSettings() override;
    void InitForms() override;
    void InitTypeClasses() override;
};
