// The controllers of one wizard's session, in the fixed order source set,
// destination set, item map, field map, preview, rows selection, execute and
// error budget (any of the middle ones may be absent for a shape), with the
// wiring of their change announcements: a source change reaches the
// destination, the field map and the preview; a destination change reaches
// the field map; a mapping change reaches the preview. Also the form mapper
// (load, save and check every controller in order) and the save/load agent
// (loading a session file, saving from the wizard, asking before closing).
#pragma once

#include "ui/UDataConvertController.h"

#include <memory>
#include <vector>

class TConvertSession;
class TSessionManager;
class TConvertSessionExecuteController;

class TConvertSessionFormMapper {
public:
    void Add(TDataConvertController* controller) { FControllers.push_back(controller); }
    void LoadAll();
    void SaveAll();
    bool ValidateAll();

private:
    std::vector<TDataConvertController*> FControllers;
};

class TConvertSessionSaveLoadAgent {
public:
    TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper, TSessionManager* manager)
        : FSession(session), FMapper(mapper), FManager(manager) {}
    // True when the wizard may close: an unchanged session, or the user did
    // not want it saved, or it was checked (and offered for saving).
    bool CanClose();
    void SaveFromWizard();
    void LoadSessionFile(const std::string& fileName);

private:
    TConvertSession& FSession;
    TConvertSessionFormMapper& FMapper;
    TSessionManager* FManager;
};

class TConvertSessionViewConfiguration {
public:
    struct TControllers {
        std::unique_ptr<TDataConvertController> SourceSet, DestSet, ItemMap, FieldMap, Preview, RowsSelect;
        std::unique_ptr<TConvertSessionExecuteController> Execute;
        std::unique_ptr<TDataConvertController> Misc;
    };

    TConvertSessionViewConfiguration(TConvertSession& session, TControllers controllers, TSessionManager* manager);
    ~TConvertSessionViewConfiguration();

    TDataConvertController* SourceSetController() const { return FC.SourceSet.get(); }
    TDataConvertController* DestSetController() const { return FC.DestSet.get(); }
    TDataConvertController* ItemMapController() const { return FC.ItemMap.get(); }
    TDataConvertController* FieldMapController() const { return FC.FieldMap.get(); }
    TDataConvertController* PreviewController() const { return FC.Preview.get(); }
    TConvertSessionExecuteController* ExecuteController() const { return FC.Execute.get(); }
    TConvertSessionFormMapper& FormMapper() { return FMapper; }
    TConvertSessionSaveLoadAgent& Agent() { return FAgent; }

    void LoadSessionFile(const std::string& fileName) { FAgent.LoadSessionFile(fileName); }
    void SaveAllControllers() { FMapper.SaveAll(); }
    bool Execute();
    void Stop();
    // The item map's part after a run.
    void AfterRun();
    bool CanClose() { return FAgent.CanClose(); }
    void SaveFromWizard() { FAgent.SaveFromWizard(); }

private:
    void SourceChanged();
    void DestChanged();
    void MappingChanged();
    std::vector<TDataConvertController*> All() const;

    TConvertSession& FSession;
    TControllers FC;
    TConvertSessionFormMapper FMapper;
    TConvertSessionSaveLoadAgent FAgent;
};
