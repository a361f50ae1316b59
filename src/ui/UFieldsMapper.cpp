#include "ui/UFieldsMapper.h"

#include "platform/UNameValueList.h"
#include "ui/UMapFieldsDlg.h"
#include "ui/UTableFieldMapController.h"

TFieldsMapper::TFieldsMapper(TSourceOptions* source, TTableDestOptions* dest, TNameValueList* fieldsMaps,
                             TDBDictionary* destReader)
    // A window of its own (centred on the screen), not a child of the page:
    // the page's controls are found by name and must stay unique there.
    : FDialog(std::make_unique<TMapFieldsDlg>()), FFieldsMaps(fieldsMaps) {
    FController =
        std::make_unique<TTableFieldMapController>(FDialog.get(), FDialog->FieldModel(), source, dest, destReader);
    FController->Detach();
}

TFieldsMapper::~TFieldsMapper() {
    FController.reset();
    FDialog.reset();
}

void TFieldsMapper::FreshMapping() { FController->DestChanged(); }

bool TFieldsMapper::Show(const std::string& sourceName) {
    FSourceName = sourceName;
    const std::string stored = FFieldsMaps->Value(sourceName);
    if (!stored.empty()) FController->FromText(stored);
    else FreshMapping();
    if (OnShow) OnShow(*FDialog);
    return FDialog->Execute();
}

std::string TFieldsMapper::GetMapText() const { return FController->ToText(); }
