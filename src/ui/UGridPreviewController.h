// The preview of the summary page: the source's sample rows under the
// destination field names, the columns that are not converted hidden.
#pragma once

#include "ui/UDataConvertController.h"

class QTableView;
class TGridModel;
class TSourceOptions;
class TDestOptions;

class TGridPreviewController : public TDataConvertController {
public:
    TGridPreviewController(TWizardDlg* page, TGridModel* grid, TSourceOptions* source, TDestOptions* dest);
    const char* ClassName() const override { return "TGridPreviewController"; }
    void LoadFromOptions() override { Refresh(); }
    void SourceChanged() override { Refresh(); }
    void MappingChanged() override { Refresh(); }
    // Data, header and hidden columns from the options as they are.
    void Refresh();

private:
    QTableView* FView;
    TGridModel* FGrid;
    TSourceOptions* FSource;
    TDestOptions* FDest;
};
