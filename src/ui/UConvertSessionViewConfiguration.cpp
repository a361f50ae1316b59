/*
 * Wires the controllers of one convert wizard. The form mapper calls load, save or validate on
 * each controller in the order they were added. The save/load agent combines the mapper with the
 * session and the session manager to load a file, save from the wizard and decide whether the
 * wizard may close. The view configuration forwards change notices between controllers and passes
 * run, stop and after-run calls to the execute and item-map controllers.
 */
#include "ui/UConvertSessionViewConfiguration.h"

#include "core/ULogger.h"
#include "session/UConvertSession.h"
#include "session/USessionManager.h"
#include "ui/UConvertSessionExecuteController.h"

void TConvertSessionFormMapper::LoadAll() {
    for (TDataConvertController* c : FControllers) c->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveAll() {
    for (TDataConvertController* c : FControllers) c->SaveSessionOptions();
}

bool TConvertSessionFormMapper::ValidateAll() {
    // Stops at the first controller that fails, so later ones are not validated.
    for (TDataConvertController* c : FControllers)
        if (!c->Validate()) return false;
    return true;
}

bool TConvertSessionSaveLoadAgent::CanClose() {
    bool result = true;
    try {
        // The form is first copied into the session so the change check sees the current values.
        FMapper.SaveAll();
        // The wizard may close without asking when there is no manager, nothing changed, no
        // question callback exists, or the user declines to save.
        if (!FManager || !TSessionManager::IsChanged(FSession) || !FManager->AskYesNo ||
            !FManager->AskYesNo(TSessionManager::SaveQuestion(FSession)))
            return true;
        // A failed check returns false, keeping the wizard open, and nothing is saved.
        result = FMapper.ValidateAll();
        if (result) FManager->SaveWithDialog(FSession);
    } catch (const std::exception& e) {
        TLog::Global().Error(std::string("TConvertSessionSaveLoadAgent.CanClose, ") + e.what());
    }
    return result;
}

void TConvertSessionSaveLoadAgent::SaveFromWizard() {
    // Unlike CanClose, validation comes before the copy, so an invalid form leaves the session
    // unchanged.
    if (!FMapper.ValidateAll()) return;
    FMapper.SaveAll();
    if (FManager) FManager->SaveWithDialog(FSession);
}

void TConvertSessionSaveLoadAgent::LoadSessionFile(const std::string& fileName) {
    // The file is read first, then every controller refreshes its widgets from the session.
    FSession.LoadFromFile(fileName);
    FMapper.LoadAll();
}

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session, TControllers controllers,
                                                                   TSessionManager* manager)
    : FSession(session), FC(std::move(controllers)), FAgent(session, FMapper, manager) {
    if (FC.SourceSet) FC.SourceSet->OnChange = [this] { SourceChanged(); };
    if (FC.DestSet) FC.DestSet->OnChange = [this] { DestChanged(); };
    if (FC.FieldMap) FC.FieldMap->OnChange = [this] { MappingChanged(); };
    // The order from All() fixes the order of loading, saving and validating.
    for (TDataConvertController* c : All()) FMapper.Add(c);
    if (FC.Execute) FC.Execute->SetSession(&session);
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

std::vector<TDataConvertController*> TConvertSessionViewConfiguration::All() const {
    std::vector<TDataConvertController*> all;
    // The static_cast gives the braced list a single element type, because the execute controller
    // is held as its own class.
    for (TDataConvertController* c :
         {FC.SourceSet.get(), FC.DestSet.get(), FC.ItemMap.get(), FC.FieldMap.get(), FC.Preview.get(),
          FC.RowsSelect.get(), static_cast<TDataConvertController*>(FC.Execute.get()), FC.Misc.get()})
        if (c) all.push_back(c);
    return all;
}

void TConvertSessionViewConfiguration::SourceChanged() {
    for (TDataConvertController* c : {FC.DestSet.get(), FC.ItemMap.get(), FC.FieldMap.get(), FC.Preview.get()})
        if (c) c->SourceChanged();
}

void TConvertSessionViewConfiguration::DestChanged() {
    for (TDataConvertController* c : {FC.ItemMap.get(), FC.FieldMap.get()})
        if (c) c->DestChanged();
}

void TConvertSessionViewConfiguration::MappingChanged() {
    if (FC.Preview) FC.Preview->MappingChanged();
}

bool TConvertSessionViewConfiguration::Execute() { return FC.Execute && FC.Execute->Execute(); }

void TConvertSessionViewConfiguration::Stop() {
    if (FC.Execute) FC.Execute->Stop();
}

void TConvertSessionViewConfiguration::AfterRun() {
    if (FC.ItemMap) FC.ItemMap->AfterRun();
}
